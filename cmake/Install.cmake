# SPDX-License-Identifier: MIT
# Installation: the header, the library, CMake package files and a pkg-config
# file, in three components:
#
#   runtime  the shared library (libmath_kernel.so.0 and its real file)
#   dev      the headers (math_kernel.h; math_kernel.hpp and the
#            math_kernel/detail/ headers it includes), the static library,
#            the libmath_kernel.so link, the CMake package files and
#            math_kernel.pc
#   tools    command-line programs (installed by their own directories)
#
# and, when the batch library is built, two more, kept apart so that users of
# the scalar library never get Highway with it:
#
#   batch_runtime  libmath_kernel_batch.so.0 and its real file
#   batch_dev      math_kernel_batch.h, the static library, the .so link,
#                  the batch targets files and math_kernel_batch.pc
#
# One build tree holds either the static or the shared library. Both can be
# installed into the same prefix by configuring and installing twice (once
# with -DBUILD_SHARED_LIBS=ON): each build installs its own exported-targets
# file, and math_kernelConfig.cmake chooses between them (see
# math_kernelConfig.cmake.in).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(MATH_KERNEL_INSTALL "Generate the install rules of the library" ${PROJECT_IS_TOP_LEVEL})
if(NOT MATH_KERNEL_INSTALL)
    return()
endif()

set(MATH_KERNEL_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/math_kernel"
    CACHE STRING "Where the CMake package files go, relative to the prefix")
mark_as_advanced(MATH_KERNEL_INSTALL_CMAKEDIR)

if(BUILD_SHARED_LIBS)
    set(math_kernel_library_type shared)
else()
    set(math_kernel_library_type static)
endif()

install(TARGETS math_kernel
    EXPORT math_kernel_targets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT dev
    INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/include/math_kernel.h" "${PROJECT_SOURCE_DIR}/include/math_kernel.hpp"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT dev)
install(FILES ${MATH_KERNEL_DETAIL_HEADERS}
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/math_kernel/detail" COMPONENT dev)

install(EXPORT math_kernel_targets
    NAMESPACE math_kernel::
    FILE math_kernel-${math_kernel_library_type}-targets.cmake
    DESTINATION "${MATH_KERNEL_INSTALL_CMAKEDIR}"
    COMPONENT dev)
configure_package_config_file(
    "${CMAKE_CURRENT_LIST_DIR}/math_kernelConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/math_kernelConfig.cmake"
    INSTALL_DESTINATION "${MATH_KERNEL_INSTALL_CMAKEDIR}"
    NO_SET_AND_CHECK_MACRO NO_CHECK_REQUIRED_COMPONENTS_MACRO)
write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/math_kernelConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/math_kernelConfig.cmake"
    "${PROJECT_BINARY_DIR}/math_kernelConfigVersion.cmake"
    DESTINATION "${MATH_KERNEL_INSTALL_CMAKEDIR}"
    COMPONENT dev)

# The .pc files are written at install time, so that they name the prefix the
# files actually go to, also with `cmake --install <dir> --prefix <other>`.
# The scalar library needs nothing but itself, static or shared: no Requires,
# no Libs.private.
foreach(dir IN ITEMS LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(math_kernel_pc_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(math_kernel_pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(math_kernel_pc_destination "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
    set(math_kernel_pc_destination "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
function(math_kernel_install_pc name description component extra_cflags)
    install(CODE "
        set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
        set(libdir [[${math_kernel_pc_LIBDIR}]])
        set(includedir [[${math_kernel_pc_INCLUDEDIR}]])
        set(description [[${description}]])
        set(version [[${PROJECT_VERSION}]])
        set(extra_cflags [[${extra_cflags}]])
        set(requires [[${math_kernel_pc_requires}]])
        set(requires_private [[${math_kernel_pc_requires_private}]])
        configure_file([[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.pc.in]] [[${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc]] @ONLY)
        # A build of the other kind may have installed its own .pc here within
        # the same second, which file(INSTALL) would take as up to date.
        file(REMOVE \"\$ENV{DESTDIR}${math_kernel_pc_destination}/${name}.pc\")
        file(INSTALL DESTINATION \"${math_kernel_pc_destination}\"
             TYPE FILE FILES [[${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc]])
        " COMPONENT ${component})
endfunction()
# A Windows DLL's users must see MATH_KERNEL_SHARED, as the CMake target says.
set(math_kernel_pc_cflags "")
if(WIN32 AND BUILD_SHARED_LIBS)
    set(math_kernel_pc_cflags " -DMATH_KERNEL_SHARED")
endif()
math_kernel_install_pc(math_kernel "${PROJECT_DESCRIPTION}" dev "${math_kernel_pc_cflags}")

if(NOT TARGET math_kernel_batch)
    return()
endif()

# The batch library: exported as math_kernel::batch, in targets files of its
# own (math_kernel_batch-<kind>-targets.cmake) that math_kernelConfig.cmake
# loads when they are there, so that the batch_dev component can be left out
# and the scalar package still works without Highway.
set_target_properties(math_kernel_batch PROPERTIES EXPORT_NAME batch)
install(TARGETS math_kernel_batch
    EXPORT math_kernel_batch_targets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT batch_runtime
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT batch_runtime NAMELINK_COMPONENT batch_dev
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT batch_dev
    INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/include/math_kernel_batch.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT batch_dev)
install(EXPORT math_kernel_batch_targets
    NAMESPACE math_kernel::
    FILE math_kernel_batch-${math_kernel_library_type}-targets.cmake
    DESTINATION "${MATH_KERNEL_INSTALL_CMAKEDIR}"
    COMPONENT batch_dev)

# Highway is private to the library: math_kernel_batch.h includes none of its
# headers, and the shared library carries its own DT_NEEDED on libhwy.so.1.
# The static archive leaves Highway's symbols to the final link. A shared
# build (which a static one installed into the same prefix leaves in place
# for the static archive too) names it in Requires.private, which
# pkg-config --static adds; a static build has no shared library for a plain
# `pkg-config --libs` to find, so its consumers link the archive and need
# Highway always, in Requires.
set(math_kernel_pc_requires "math_kernel = ${PROJECT_VERSION}")
if(BUILD_SHARED_LIBS)
    set(math_kernel_pc_requires_private "libhwy")
else()
    string(APPEND math_kernel_pc_requires ", libhwy")
    set(math_kernel_pc_requires_private "")
endif()
set(math_kernel_batch_pc_cflags "")
if(WIN32 AND BUILD_SHARED_LIBS)
    set(math_kernel_batch_pc_cflags " -DMATH_KERNEL_BATCH_SHARED")
endif()
math_kernel_install_pc(math_kernel_batch "e^x over arrays with SIMD, bit-identical to math_kernel"
    batch_dev "${math_kernel_batch_pc_cflags}")
