# SPDX-License-Identifier: MIT
# Highway for a cross-compiled batch row, presented as the CMake package the
# batch library's find_package(hwy) looks for: the host's headers, which are
# the same for every architecture, and the target's runtime library
# libhwy.so.1 (CPU detection and the dispatch state), which Debian ships only
# as a shared library. scripts/install-deps matrix unpacks the target's
# package into the build tree, so the host gets no foreign libraries.
#   ROW_HWY_RUNTIME  the directory that holds the target's libhwy.so.1
# The headers and the runtime must be the same Highway release: the dispatch
# state's layout is shared between them.

find_path(ROW_HWY_HEADERS hwy/highway.h NO_CMAKE_FIND_ROOT_PATH)
if(NOT ROW_HWY_HEADERS)
    message(FATAL_ERROR "batch row: no Highway headers on the host (Debian: apt-get install libhwy-dev)")
endif()
set(runtime ${ROW_HWY_RUNTIME}/libhwy.so.1)
if(NOT EXISTS ${runtime})
    message(FATAL_ERROR "batch row: no ${runtime} (scripts/install-deps matrix unpacks it)")
endif()

# The release of each: the runtime's file name, and the headers' macros.
file(REAL_PATH ${runtime} runtime_file)
get_filename_component(runtime_name ${runtime_file} NAME)
string(REGEX MATCH "^libhwy\\.so\\.([0-9]+\\.[0-9]+\\.[0-9]+)$" matched ${runtime_name})
set(runtime_version ${CMAKE_MATCH_1})
file(STRINGS ${ROW_HWY_HEADERS}/hwy/highway.h release_lines REGEX "^#define HWY_(MAJOR|MINOR|PATCH) [0-9]+")
set(header_version "")
foreach(part MAJOR MINOR PATCH)
    string(REGEX MATCH "#define HWY_${part} ([0-9]+)" matched "${release_lines}")
    list(APPEND header_version ${CMAKE_MATCH_1})
endforeach()
list(JOIN header_version "." header_version)
if(NOT runtime_version OR NOT runtime_version VERSION_EQUAL header_version)
    message(FATAL_ERROR "batch row: the Highway headers are release ${header_version}, the target's runtime "
                        "${runtime_name}; they must be the same release")
endif()

set(package_dir ${CMAKE_BINARY_DIR}/target-highway)
file(MAKE_DIRECTORY ${package_dir}/include)
# Only the hwy/ folder of the host's include directory: the rest of it is the
# host's C library, which must not come before the target's.
file(CREATE_LINK ${ROW_HWY_HEADERS}/hwy ${package_dir}/include/hwy SYMBOLIC)
file(WRITE ${package_dir}/hwyConfig.cmake "\
if(NOT TARGET hwy::hwy)
    add_library(hwy::hwy SHARED IMPORTED)
    set_target_properties(hwy::hwy PROPERTIES
        IMPORTED_LOCATION \"${runtime}\"
        IMPORTED_SONAME libhwy.so.1
        INTERFACE_INCLUDE_DIRECTORIES \"${package_dir}/include\")
endif()
")
file(WRITE ${package_dir}/hwyConfigVersion.cmake "\
set(PACKAGE_VERSION ${runtime_version})
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
    set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
    set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
")
set(hwy_DIR ${package_dir} CACHE PATH "Highway's package configuration" FORCE)
message(STATUS "batch row: Highway ${runtime_version}, headers from ${ROW_HWY_HEADERS}, runtime ${runtime}")
