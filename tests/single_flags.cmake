# SPDX-License-Identifier: MIT
# The single-flag test: the library built once per floating-point-related
# flag of tests/data/single_flags.txt that this compiler takes, two ways,
# each a CTest test (label single_flag) that check_single_flag.cmake runs:
#   single_flag.cmake.<flag>     through the library's own target with the
#                                flag in CMAKE_CXX_FLAGS (built with the
#                                project, single_flag/CMakeLists.txt)
#   single_flag.vendored.<flag>  src/e_exp.cpp compiled by a consumer with
#                                -O2 and the flag, without the library's
#                                options; math_kernel.hpp's constant
#                                evaluation with the flag too
# Each build is linked with single_flag_check.cpp, compiled with the tests'
# own options, which checks the directed cases and writes the stream in the
# four directions for the digests. A build must give the model's bits, or,
# vendored, be refused at compile time with a "math_kernel: ..." message.

if(NOT MATH_KERNEL_FP_FLAGS)
    message(FATAL_ERROR "MATH_KERNEL_SINGLE_FLAGS checks the library's own options: it needs MATH_KERNEL_FP_FLAGS")
endif()
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" OR CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "MATH_KERNEL_SINGLE_FLAGS: tests/data/single_flags.txt lists x86-64's flags, and this "
                        "build is for ${CMAKE_SYSTEM_PROCESSOR}; configure with -DMATH_KERNEL_SINGLE_FLAGS=OFF")
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(single_flag_compiler gcc)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(single_flag_compiler clang)
else()
    message(FATAL_ERROR "MATH_KERNEL_SINGLE_FLAGS: the flags are GCC's and Clang's, not ${CMAKE_CXX_COMPILER_ID}'s")
endif()

add_library(single_flag_driver OBJECT single_flag_check.cpp)
target_include_directories(single_flag_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include
                                                      ${PROJECT_SOURCE_DIR}/verification)
target_compile_features(single_flag_driver PRIVATE cxx_std_20)
target_compile_options(single_flag_driver PRIVATE ${test_fp_options})
math_kernel_use_directed_cases(single_flag_driver PRIVATE)

set(single_flags_file ${CMAKE_CURRENT_SOURCE_DIR}/data/single_flags.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${single_flags_file})
file(STRINGS ${single_flags_file} single_flag_lines REGEX "^[^#]")
set(single_flag_count 0)
foreach(line IN LISTS single_flag_lines)
    if(NOT line MATCHES "^((gcc|clang)(,(gcc|clang))?) (-[^ ]+) [^ ].*$")
        message(FATAL_ERROR "${single_flags_file}: not '<gcc,clang> <flag> <reason>': '${line}'")
    endif()
    set(single_flag "${CMAKE_MATCH_5}")
    string(REPLACE "," ";" compilers "${CMAKE_MATCH_1}")
    if(NOT single_flag_compiler IN_LIST compilers)
        continue()
    endif()
    string(MAKE_C_IDENTIFIER "${single_flag}" single_flag_name)
    add_subdirectory(single_flag ${CMAKE_CURRENT_BINARY_DIR}/single_flag/${single_flag_name})
    add_executable(single_flag_check_${single_flag_name} $<TARGET_OBJECTS:single_flag_driver>)
    target_link_libraries(single_flag_check_${single_flag_name} PRIVATE single_flag_library_${single_flag_name})
    set(common -DFLAG=${single_flag} -DDIGESTS=${PROJECT_SOURCE_DIR}/reproducibility/expected_digests.txt)
    add_test(NAME single_flag.cmake.${single_flag}
        COMMAND ${CMAKE_COMMAND} -DMODE=cmake ${common}
                -DCHECK=$<TARGET_FILE:single_flag_check_${single_flag_name}>
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/single_flag/${single_flag_name}/cmake
                -P ${CMAKE_CURRENT_SOURCE_DIR}/check_single_flag.cmake)
    add_test(NAME single_flag.vendored.${single_flag}
        COMMAND ${CMAKE_COMMAND} -DMODE=vendored ${common} -DCOMPILER=${CMAKE_CXX_COMPILER}
                -DSOURCE_DIR=${PROJECT_SOURCE_DIR} "-DDRIVER=$<TARGET_OBJECTS:single_flag_driver>"
                -DBUILD_INCLUDE=${PROJECT_BINARY_DIR}/include -DGENERATED=${CMAKE_BINARY_DIR}/math_kernel_generated
                -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/single_flag/${single_flag_name}/vendored
                -P ${CMAKE_CURRENT_SOURCE_DIR}/check_single_flag.cmake)
    set_tests_properties(single_flag.cmake.${single_flag} single_flag.vendored.${single_flag}
        PROPERTIES LABELS single_flag TIMEOUT 120)
    math(EXPR single_flag_count "${single_flag_count} + 1")
endforeach()
if(single_flag_count EQUAL 0)
    message(FATAL_ERROR "${single_flags_file}: no flag for ${single_flag_compiler}")
endif()
