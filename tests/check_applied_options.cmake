# SPDX-License-Identifier: MIT
# The compile options of a library target hold every option that
# cmake/floating_point_options.txt gives this compiler and target, read here
# on its own, so that an option the build's reading drops fails this test.
# Usage: cmake -DOPTIONS=<floating_point_options.txt> -DCOMPILER=<gcc|clang|msvc> "-DARCHITECTURES=any;x86..."
#              "-DAPPLIED=<the target's COMPILE_OPTIONS>" -DTARGET=<name> -P check_applied_options.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${OPTIONS}" lines REGEX "^[^#]")
set(missing "")
set(count 0)
foreach(line IN LISTS lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 compilers)
    list(GET fields 1 architecture)
    list(GET fields 2 option)
    string(REPLACE "," ";" compilers "${compilers}")
    if(COMPILER IN_LIST compilers AND architecture IN_LIST ARCHITECTURES)
        math(EXPR count "${count} + 1")
        if(NOT option IN_LIST APPLIED)
            string(APPEND missing " ${option}")
        endif()
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${TARGET} is compiled without${missing} (its options: ${APPLIED})")
endif()
if(count LESS 1)
    message(FATAL_ERROR "${OPTIONS} has no option for ${COMPILER} on ${ARCHITECTURES}")
endif()
message(STATUS "${TARGET}: all ${count} floating-point options of ${COMPILER}")
