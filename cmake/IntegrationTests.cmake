# SPDX-License-Identifier: MIT
# Tests of the ways other projects take the library: from an installed tree
# (find_package, pkg-config), by add_subdirectory and FetchContent under
# hostile parent flags, freestanding, and as Debian packages. Each builds
# projects of its own, so they run in a preset of their own (integration).
option(MATH_KERNEL_BUILD_INTEGRATION_TESTS
    "Test installing and consuming the library (builds several projects; the Debian package test runs apt-get as root)" OFF)
if(MATH_KERNEL_BUILD_INTEGRATION_TESTS)
    enable_testing()
    add_subdirectory(tests/consumers)
endif()
