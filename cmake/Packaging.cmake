# SPDX-License-Identifier: MIT
# Debian packages with CPack, split as Debian splits libraries:
#
#   libmath-kernel0      the shared library (component runtime)
#   libmath-kernel-dev   header, static library, libmath_kernel.so link, CMake
#                        package files, math_kernel.pc (component dev);
#                        depends on libmath-kernel0 of the same version
#   math-kernel-tools    the command-line tools (component tools), when built
#
# and, when the batch library is built, two packages of its own, so that the
# scalar ones stay free of Highway:
#
#   libmath-kernel-batch0     the shared batch library (component
#                             batch_runtime); depends on libmath-kernel0 of
#                             the same version and, through shlibdeps, libhwy1
#   libmath-kernel-batch-dev  math_kernel_batch.h, the static batch library,
#                             the .so link, the batch targets files and
#                             math_kernel_batch.pc (component batch_dev);
#                             depends on libmath-kernel-batch0 and
#                             libmath-kernel-dev of the same version, and on
#                             libhwy-dev, which the static archive and
#                             math_kernel_batch.pc need
#
# A build tree holds one kind of library, so the packages are made from two
# trees: scripts/package configures both and runs cpack with
# CPACK_INSTALL_CMAKE_PROJECTS naming them. Configure with
# -DCMAKE_INSTALL_PREFIX=/usr so that GNUInstallDirs picks Debian's multiarch
# library directory.
if(NOT PROJECT_IS_TOP_LEVEL OR NOT MATH_KERNEL_INSTALL)
    return()
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
else()
    set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_PACKAGE_NAME math-kernel)
set(CPACK_PACKAGE_VENDOR "math_kernel developers")
set(CPACK_PACKAGE_CONTACT "math_kernel developers <math_kernel@invalid>" CACHE STRING
    "Maintainer field of the Debian packages")

set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL runtime dev)
if(TARGET exp64)
    list(APPEND CPACK_COMPONENTS_ALL tools)
endif()
set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "Shared library")
set(CPACK_COMPONENT_DEV_DISPLAY_NAME "Development files")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DISPLAY_NAME "Command-line tools")
if(TARGET math_kernel_batch)
    list(APPEND CPACK_COMPONENTS_ALL batch_runtime batch_dev)
endif()
set(CPACK_COMPONENT_BATCH_RUNTIME_DISPLAY_NAME "Shared batch library")
set(CPACK_COMPONENT_BATCH_RUNTIME_DEPENDS runtime)
set(CPACK_COMPONENT_BATCH_DEV_DISPLAY_NAME "Batch library development files")
set(CPACK_COMPONENT_BATCH_DEV_DEPENDS batch_runtime dev)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A shlibs file for packages with a shared library (CPack also adds the
# ldconfig calls to their maintainer scripts).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# dpkg-shlibdeps runs in each component's staging directory. The batch
# library needs libmath_kernel.so.0, which is in no installed package but
# staged beside it (CPack stages under /usr): found there, it is left to the component dependency on
# libmath-kernel0 (= version) rather than to whatever the system may hold.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "../runtime/usr/${CMAKE_INSTALL_LIBDIR}")

# CPack puts the project description first, as the synopsis.
set(math_kernel_package_about
    "Returns the same bits on every compiler, flag set, CPU and rounding mode:\n"
    "its sequence of binary64 operations is fixed, and the build keeps it so.\n"
    "Under round-to-nearest the result is within one ulp of e^x.\n\n")
string(CONCAT math_kernel_package_about ${math_kernel_package_about})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libmath-kernel${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${math_kernel_package_about}This package contains the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libmath-kernel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "${math_kernel_package_about}This package contains the header, the static library, the CMake package\nfiles and the pkg-config file.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME math-kernel-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "${math_kernel_package_about}This package contains the command-line tools.")

set(CPACK_DEBIAN_BATCH_RUNTIME_PACKAGE_NAME libmath-kernel-batch${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_BATCH_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_BATCH_RUNTIME_DESCRIPTION
    "${math_kernel_package_about}This package contains the shared batch library, which evaluates e^x over\narrays with SIMD, each element with the bits of the scalar routine.")

set(CPACK_DEBIAN_BATCH_DEV_PACKAGE_NAME libmath-kernel-batch-dev)
set(CPACK_DEBIAN_BATCH_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_BATCH_DEV_PACKAGE_DEPENDS "libhwy-dev (>= 1.0)")
set(CPACK_DEBIAN_BATCH_DEV_DESCRIPTION
    "${math_kernel_package_about}This package contains the batch library's header, its static library, its\nCMake targets and its pkg-config file.")

# Each package's /usr/share/doc/<package>/copyright, in Debian's
# machine-readable format, with the MIT licence of LICENSE. It is added to
# the packages' staging folders by cmake/DebianCopyright.cmake, run by CPack
# before it packs them, so that it is in the packages but not among the files
# cmake --install puts in a prefix.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" math_kernel_license)
string(STRIP "${math_kernel_license}" math_kernel_license)
string(REGEX REPLACE "\n\n" "\n.\n" math_kernel_license "${math_kernel_license}")
string(REPLACE "\n" "\n " math_kernel_license "${math_kernel_license}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/debian_copyright.in" "${PROJECT_BINARY_DIR}/debian/copyright" @ONLY)
set(CPACK_MATH_KERNEL_COPYRIGHT "${PROJECT_BINARY_DIR}/debian/copyright")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DebianCopyright.cmake")

include(CPack)
