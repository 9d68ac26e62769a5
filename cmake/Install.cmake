# Installation: the header, the library, CMake package files and a pkg-config
# file, in three components:
#
#   runtime  the shared library (libmath_kernel.so.0 and its real file)
#   dev      the header, the static library, the libmath_kernel.so link,
#            the CMake package files and math_kernel.pc
#   tools    command-line programs (installed by their own directories)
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
install(FILES "${PROJECT_SOURCE_DIR}/include/math_kernel.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT dev)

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

# math_kernel.pc is written at install time, so that it names the prefix the
# files actually go to, also with `cmake --install <dir> --prefix <other>`.
# The library needs nothing but itself, static or shared: no Requires, no
# Libs.private.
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
# A Windows DLL's users must see MATH_KERNEL_SHARED, as the CMake target says.
set(math_kernel_pc_cflags "")
if(WIN32 AND BUILD_SHARED_LIBS)
    set(math_kernel_pc_cflags " -DMATH_KERNEL_SHARED")
endif()
install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(libdir [[${math_kernel_pc_LIBDIR}]])
    set(includedir [[${math_kernel_pc_INCLUDEDIR}]])
    set(description [[${PROJECT_DESCRIPTION}]])
    set(version [[${PROJECT_VERSION}]])
    set(extra_cflags [[${math_kernel_pc_cflags}]])
    configure_file([[${CMAKE_CURRENT_LIST_DIR}/math_kernel.pc.in]] [[${PROJECT_BINARY_DIR}/pkgconfig/math_kernel.pc]] @ONLY)
    file(INSTALL DESTINATION \"${math_kernel_pc_destination}\"
         TYPE FILE FILES [[${PROJECT_BINARY_DIR}/pkgconfig/math_kernel.pc]])
    " COMPONENT dev)
