# SPDX-License-Identifier: MIT
# One case of the single-flag test (single_flags.cmake).
#   -DMODE=cmake     runs CHECK, the checking program linked with the library
#                    built by its own target with FLAG in CMAKE_CXX_FLAGS
#   -DMODE=vendored  compiles src/e_exp.cpp with COMPILER -O2 FLAG alone, as a
#                    consumer who vendors the source, links it with DRIVER (the
#                    checking program's objects) and runs that; a compile
#                    refused with a "math_kernel: ..." message passes. Then
#                    math_kernel.hpp's constant evaluation with FLAG.
# The program checks the directed cases and writes the stream in the four
# directions into WORK_DIR, whose digests must be those of DIGESTS.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(count 1000000)

# The message of a refusal: the first "math_kernel: ..." error, or fail.
function(expect_refusal what log)
    if(log MATCHES "error: [^\n]*(math_kernel: [^\n]*)")
        string(SUBSTRING "${CMAKE_MATCH_1}" 0 160 reason)
        message(STATUS "${FLAG}: ${what} refused at compile time: ${reason}")
    else()
        message(FATAL_ERROR "${FLAG}: ${what} failed to compile, without a math_kernel message:\n${log}")
    endif()
endfunction()

if(MODE STREQUAL "vendored")
    execute_process(COMMAND "${COMPILER}" -std=c++20 -O2 ${FLAG} -I${SOURCE_DIR}/include
                            -c ${SOURCE_DIR}/src/e_exp.cpp -o ${WORK_DIR}/e_exp.o
                    RESULT_VARIABLE status ERROR_VARIABLE log OUTPUT_VARIABLE out)
    # math_kernel.hpp's constant evaluation, as a consumer's file with FLAG.
    execute_process(COMMAND "${COMPILER}" -std=c++20 -O2 ${FLAG} -I${SOURCE_DIR}/include -I${BUILD_INCLUDE}
                            -I${GENERATED} -I${SOURCE_DIR}/verification -fsyntax-only ${SOURCE_DIR}/tests/single_flag/constant_evaluation.cpp
                    RESULT_VARIABLE constexpr_status ERROR_VARIABLE constexpr_log OUTPUT_VARIABLE out)
    if(NOT constexpr_status EQUAL 0)
        expect_refusal("math_kernel.hpp's constant evaluation" "${constexpr_log}")
    else()
        message(STATUS "${FLAG}: math_kernel.hpp's constant evaluation gives the model's bits")
    endif()
    if(NOT status EQUAL 0)
        expect_refusal("the vendored source" "${log}")
        return()
    endif()
    set(CHECK ${WORK_DIR}/single_flag_check)
    execute_process(COMMAND "${COMPILER}" ${DRIVER} ${WORK_DIR}/e_exp.o -o ${CHECK}
                    RESULT_VARIABLE status ERROR_VARIABLE log)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${FLAG}: linking the checking program failed:\n${log}")
    endif()
elseif(NOT MODE STREQUAL "cmake")
    message(FATAL_ERROR "check_single_flag.cmake: MODE is cmake or vendored, not '${MODE}'")
endif()

execute_process(COMMAND ${CHECK} ${WORK_DIR} ${count} RESULT_VARIABLE status ERROR_VARIABLE log)
set(failures "")
if(NOT status EQUAL 0)
    string(APPEND failures "\n${log}")
endif()
foreach(direction nearest up down zero)
    set(stream ${WORK_DIR}/stream.${direction})
    if(NOT EXISTS ${stream})
        string(APPEND failures "\nno stream for ${direction}")
        continue()
    endif()
    file(SHA256 ${stream} digest)
    file(REMOVE ${stream})
    file(STRINGS "${DIGESTS}" expected REGEX "^${direction} ")
    string(REGEX REPLACE "^${direction} +" "" expected "${expected}")
    if(NOT digest STREQUAL expected)
        string(APPEND failures "\nWRONG BITS in ${direction}: the stream's digest is ${digest}, the model's ${expected}")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${FLAG} (${MODE}):${failures}")
endif()
message(STATUS "${FLAG} (${MODE}): the model's bits in every direction, and every directed case's flags")
