# Compile options that keep every binary64 operation of the routine exactly as
# written: no fused multiply-add contraction, no fast-math rewrites, no
# optimisation that assumes round-to-nearest, no x87 excess precision.
#
# They are target options, so they come after CMAKE_CXX_FLAGS on the command
# line and win over a consumer's -ffp-contract=fast, -ffast-math or -march.
# PRIVATE: they apply to the routine only, never to the code that links it.

function(math_kernel_apply_fp_discipline target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE
            -ffp-contract=off
            -fno-fast-math
            -fno-unsafe-math-optimizations
            -fno-finite-math-only
            -fsigned-zeros
            -ftrapping-math
            -frounding-math)
        # GCC reads unsuffixed floating literals as float under
        # -fsingle-precision-constant; Clang ignores both forms with a warning.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -fno-single-precision-constant)
        endif()
        # 32-bit x86 defaults to the x87 unit, which keeps intermediates in
        # 80-bit registers. SSE2 does binary64 arithmetic exactly.
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86|x86_64|AMD64|amd64)$" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
            target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
        endif()
    elseif(MSVC)
        target_compile_options(${target} PRIVATE /fp:precise)
    endif()
endfunction()
