# SPDX-License-Identifier: MIT
# The directed cases of the exponential live in one data file,
# tests/data/exp_directed_cases.csv. Programs read them through a header made
# from it here, at configure time, so that cross-compiled programs run under an
# emulator or as WebAssembly need no file access; editing the data file makes
# CMake configure again.
#
#   math_kernel_use_directed_cases(<target> <PUBLIC|PRIVATE|INTERFACE>)
#     adds the directory of the generated exp_directed_cases.h, and
#     verification/ for the ieee_flags.h it includes, to <target>.
#
# The header declares, in namespace math_kernel::directed:
#   exp_cases[]      {argument, result, flags, reason}, in the file's order
#   exp_arguments[]  the arguments alone, for programs that compute the results
# with the flags in the bits of verification/ieee_flags.h (the library's own,
# not <cfenv>'s macros, whose values differ by platform), which the header
# includes. math_kernel_format_directed_cases below is the one reader of the
# file for every CMake user (this header, tests/constexpr_cases.cmake).
include_guard(GLOBAL)

# The data file and verification/, for the functions below whichever
# directory calls them (the variables of an include_guard(GLOBAL) file reach
# only the directory that first included it).
macro(math_kernel_directed_cases_paths)
    get_filename_component(MATH_KERNEL_DIRECTED_CASES_FILE
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/data/exp_directed_cases.csv" ABSOLUTE)
    get_filename_component(MATH_KERNEL_VERIFICATION_DIR "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../verification" ABSOLUTE)
endmacro()

# The one reader of the file: appends to <out_var> one copy of <template> per
# case, in the file's order, with @argument@ and @result@ (0x and 16
# upper-case hex digits), @flags@ (a C++ expression of the ieee_flags.h bits,
# 0u for none) and @reason@ (escaped for a C++ string literal) replaced, and
# sets <count_var> to the number of cases. A malformed line stops CMake with a
# message that names it.
#
#   math_kernel_format_directed_cases(<template> <out_var> <count_var>)
function(math_kernel_format_directed_cases template out_var count_var)
    math_kernel_directed_cases_paths()
    set(file "${MATH_KERNEL_DIRECTED_CASES_FILE}")
    # Read whole, so that a semicolon in a reason survives CMake's lists.
    file(READ "${file}" content)
    string(ASCII 1 semicolon)
    string(REPLACE ";" "${semicolon}" content "${content}")
    string(REPLACE "\r" "" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(hex16 "0x[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]")
    set(text "")
    set(seen_header FALSE)
    set(count 0)
    foreach(line IN LISTS lines)
        if(line MATCHES "^#" OR line STREQUAL "")
            continue()
        endif()
        if(NOT seen_header)
            if(NOT line STREQUAL "argument,result,flags,reason")
                message(FATAL_ERROR "${file}: the first line that is not a comment must be "
                                    "'argument,result,flags,reason', not '${line}'")
            endif()
            set(seen_header TRUE)
            continue()
        endif()
        if(NOT line MATCHES "^(${hex16}),(${hex16}),([^,]+),(.+)$")
            message(FATAL_ERROR "${file}: not 'argument,result,flags,reason' with 0x and 16 upper-case "
                                "hex digits for argument and result: '${line}'")
        endif()
        set(argument "${CMAKE_MATCH_1}")
        set(result "${CMAKE_MATCH_2}")
        set(flag_text "${CMAKE_MATCH_3}")
        set(reason "${CMAKE_MATCH_4}")
        set(flags "")
        if(NOT flag_text STREQUAL "-")
            string(REPLACE "|" ";" flag_names "${flag_text}")
            foreach(name IN LISTS flag_names)
                # The flags a case can raise: exp never divides by zero.
                if(NOT name MATCHES "^(invalid|overflow|underflow|inexact)$")
                    message(FATAL_ERROR "${file}: unknown flag '${name}' (known: invalid, overflow, "
                                        "underflow, inexact, or - for none) in '${line}'")
                endif()
                list(APPEND flags "math_kernel::verification::flag_${name}")
            endforeach()
        endif()
        if(flags STREQUAL "")
            set(flags "0u")
        else()
            list(JOIN flags " | " flags)
        endif()
        string(REPLACE "\\" "\\\\" reason "${reason}")
        string(REPLACE "\"" "\\\"" reason "${reason}")
        string(CONFIGURE "${template}" row @ONLY)
        string(APPEND text "${row}")
        math(EXPR count "${count} + 1")
    endforeach()
    if(count EQUAL 0)
        message(FATAL_ERROR "${file}: no cases")
    endif()
    string(REPLACE "${semicolon}" ";" text "${text}")
    set(${out_var} "${text}" PARENT_SCOPE)
    set(${count_var} "${count}" PARENT_SCOPE)
endfunction()

function(math_kernel_generate_directed_cases_header output)
    math_kernel_format_directed_cases("    {@argument@u, @result@u, @flags@, \"@reason@\"},\n" cases count)
    math_kernel_format_directed_cases("    @argument@u,\n" arguments count)
    file(CONFIGURE OUTPUT "${output}" @ONLY CONTENT [=[
// Made by CMake (cmake/DirectedCases.cmake) from tests/data/exp_directed_cases.csv:
// edit that file, not this one.
#ifndef MATH_KERNEL_EXP_DIRECTED_CASES_H
#define MATH_KERNEL_EXP_DIRECTED_CASES_H

#include <cstdint>

#include "ieee_flags.h"

namespace math_kernel::directed {

struct exp_case {
    std::uint64_t argument;
    std::uint64_t result;  // under round-to-nearest; for a NaN, any NaN matches
    unsigned flags;        // the IEEE flags raised under round-to-nearest, ieee_flags.h's bits
    const char* reason;
};

inline constexpr exp_case exp_cases[] = {
@cases@};

inline constexpr std::uint64_t exp_arguments[] = {
@arguments@};

}  // namespace math_kernel::directed

#endif  // MATH_KERNEL_EXP_DIRECTED_CASES_H
]=])
endfunction()

function(math_kernel_use_directed_cases target scope)
    math_kernel_directed_cases_paths()
    set(directory "${CMAKE_BINARY_DIR}/math_kernel_generated")
    get_property(generated GLOBAL PROPERTY MATH_KERNEL_DIRECTED_CASES_GENERATED)
    if(NOT generated)
        math_kernel_generate_directed_cases_header("${directory}/exp_directed_cases.h")
        set_property(GLOBAL PROPERTY MATH_KERNEL_DIRECTED_CASES_GENERATED TRUE)
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
            "${MATH_KERNEL_DIRECTED_CASES_FILE}")
    endif()
    target_include_directories(${target} ${scope} "${directory}" "${MATH_KERNEL_VERIFICATION_DIR}")
endfunction()
