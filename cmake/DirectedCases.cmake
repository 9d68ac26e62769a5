# The directed cases of the exponential live in one data file,
# tests/data/exp_directed_cases.csv. Programs read them through a header made
# from it here, at configure time, so that cross-compiled programs run under an
# emulator or as WebAssembly need no file access; editing the data file makes
# CMake configure again.
#
#   math_kernel_use_directed_cases(<target> <PUBLIC|PRIVATE|INTERFACE>)
#     adds the directory of the generated exp_directed_cases.h to <target>.
#
# The header declares, in namespace math_kernel::directed:
#   exp_cases[]      {argument, result, flags, reason}, in the file's order
#   exp_arguments[]  the arguments alone, for programs that compute the results
#   flag             bits of `flags`: invalid, overflow, underflow, inexact
# (the flags are the library's own bits, not <cfenv>'s macros, which a
# freestanding or WebAssembly build may lack).
include_guard(GLOBAL)

get_filename_component(MATH_KERNEL_DIRECTED_CASES_FILE
    "${CMAKE_CURRENT_LIST_DIR}/../tests/data/exp_directed_cases.csv" ABSOLUTE)

function(math_kernel_generate_directed_cases_header output)
    set(file "${MATH_KERNEL_DIRECTED_CASES_FILE}")
    # Read whole, so that a semicolon in a reason survives CMake's lists.
    file(READ "${file}" content)
    string(ASCII 1 semicolon)
    string(REPLACE ";" "${semicolon}" content "${content}")
    string(REPLACE "\r" "" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(cases "")
    set(arguments "")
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
        if(NOT line MATCHES "^(0x[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]),(0x[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]),([^,]+),(.+)$")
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
                if(NOT name MATCHES "^(invalid|overflow|underflow|inexact)$")
                    message(FATAL_ERROR "${file}: unknown flag '${name}' (known: invalid, overflow, "
                                        "underflow, inexact, or - for none) in '${line}'")
                endif()
                list(APPEND flags "flag::${name}")
            endforeach()
        endif()
        if(flags STREQUAL "")
            set(flags "0u")
        else()
            list(JOIN flags " | " flags)
        endif()
        string(REPLACE "${semicolon}" ";" reason "${reason}")
        string(REPLACE "\\" "\\\\" reason "${reason}")
        string(REPLACE "\"" "\\\"" reason "${reason}")
        string(APPEND cases "    {${argument}u, ${result}u, ${flags}, \"${reason}\"},\n")
        string(APPEND arguments "    ${argument}u,\n")
        math(EXPR count "${count} + 1")
    endforeach()
    if(count EQUAL 0)
        message(FATAL_ERROR "${file}: no cases")
    endif()
    file(CONFIGURE OUTPUT "${output}" @ONLY CONTENT [=[
// Made by CMake (cmake/DirectedCases.cmake) from tests/data/exp_directed_cases.csv:
// edit that file, not this one.
#ifndef MATH_KERNEL_EXP_DIRECTED_CASES_H
#define MATH_KERNEL_EXP_DIRECTED_CASES_H

#include <cstdint>

namespace math_kernel::directed {

// The IEEE flags a case raises under round-to-nearest.
enum flag : unsigned { invalid = 1u, overflow = 2u, underflow = 4u, inexact = 8u };

struct exp_case {
    std::uint64_t argument;
    std::uint64_t result;  // under round-to-nearest; for a NaN, any NaN matches
    unsigned flags;        // of `flag`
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
    set(directory "${CMAKE_BINARY_DIR}/math_kernel_generated")
    get_property(generated GLOBAL PROPERTY MATH_KERNEL_DIRECTED_CASES_GENERATED)
    if(NOT generated)
        math_kernel_generate_directed_cases_header("${directory}/exp_directed_cases.h")
        set_property(GLOBAL PROPERTY MATH_KERNEL_DIRECTED_CASES_GENERATED TRUE)
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
            "${MATH_KERNEL_DIRECTED_CASES_FILE}")
    endif()
    target_include_directories(${target} ${scope} "${directory}")
endfunction()
