# SPDX-License-Identifier: MIT
# Compile options that keep every binary64 operation of the routine exactly as
# written: no fused multiply-add contraction, no fast-math rewrites, no
# optimisation that assumes round-to-nearest, no x87 excess precision. They
# are listed, each with its reason, in floating_point_options.txt beside this
# file, which rust/build.rs reads too.
#
# They are target options, so they come after CMAKE_CXX_FLAGS on the command
# line and win over a consumer's -ffp-contract=fast, -ffast-math or -march.
# PRIVATE: they apply to the routine only, never to the code that links it.
#
#   math_kernel_fp_options(<out-var>)
#     the options for this build's compiler and target, as a list.
#   math_kernel_apply_fp_discipline(<target>)
#     adds them to <target>.

function(math_kernel_fp_options out)
    set(file "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/floating_point_options.txt")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set(compiler gcc)
    elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        set(compiler clang)
    elseif(MSVC)
        set(compiler msvc)
    else()
        set(compiler none)
    endif()
    set(architectures any)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86|x86_64|AMD64|amd64)$")
        list(APPEND architectures x86)
        if(CMAKE_SIZEOF_VOID_P EQUAL 4)
            list(APPEND architectures x86-32)
        endif()
    endif()
    file(STRINGS "${file}" lines)
    set(options "")
    set(reason FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^#")
            set(reason TRUE)
            continue()
        elseif(line STREQUAL "")
            set(reason FALSE)
            continue()
        endif()
        if(NOT line MATCHES "^((gcc|clang|msvc)(,(gcc|clang|msvc))*) (any|x86|x86-32) ([^ ]+)$")
            message(FATAL_ERROR "${file}: not '<gcc,clang,msvc> <any|x86|x86-32> <option>': '${line}'")
        endif()
        if(NOT reason)
            message(FATAL_ERROR "${file}: no comment line saying why before '${line}'")
        endif()
        set(reason FALSE)
        string(REPLACE "," ";" compilers "${CMAKE_MATCH_1}")
        if(compiler IN_LIST compilers AND CMAKE_MATCH_5 IN_LIST architectures)
            list(APPEND options "${CMAKE_MATCH_6}")
        endif()
    endforeach()
    set(${out} "${options}" PARENT_SCOPE)
endfunction()

function(math_kernel_apply_fp_discipline target)
    math_kernel_fp_options(options)
    target_compile_options(${target} PRIVATE ${options})
endfunction()
