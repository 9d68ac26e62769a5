// SPDX-License-Identifier: MIT
// The compile-time discipline every file of routine code starts with: the
// refusal of settings under which the bits cannot be guaranteed, and the
// pragmas that keep the compiler from changing binary64 operations. Include
// it first, before any other header, so that the pragmas cover the inline
// code of every header included after it.
#ifndef MATH_KERNEL_FLOATING_POINT_DISCIPLINE_H
#define MATH_KERNEL_FLOATING_POINT_DISCIPLINE_H

#include <cfloat>
#include <cstdint>
#include <limits>

// ---------------------------------------------------------------------------
// Compile-time refusal of settings under which the bits cannot be guaranteed.

#if defined(__FAST_MATH__)
#error "math_kernel: compiled with -ffast-math (or -Ofast). It reorders and fuses binary64 operations and changes the result bits. Compile the library sources without it, or add -fno-fast-math after it for them."
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "math_kernel: compiled with -ffinite-math-only. The routine must handle NaN and infinity arguments. Add -fno-finite-math-only for the library sources."
#endif
#if defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || defined(__NO_SIGNED_ZEROS__)
#error "math_kernel: compiled with -fassociative-math, -freciprocal-math or -fno-signed-zeros (often via -funsafe-math-optimizations). They rewrite binary64 operations. Add -fno-unsafe-math-optimizations for the library sources."
#endif
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "math_kernel: FLT_EVAL_METHOD is not 0, so binary64 expressions may be evaluated in a wider format (x87 excess precision). On 32-bit x86 compile with -msse2 -mfpmath=sse."
#endif

static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::radix == 2 &&
                  std::numeric_limits<double>::digits == 53 &&
                  std::numeric_limits<double>::min_exponent == -1021 &&
                  std::numeric_limits<double>::max_exponent == 1024,
              "math_kernel: double must be IEEE 754 binary64. On targets where double is 32 bits "
              "(for example avr-gcc) this library cannot be built.");
static_assert(sizeof(double) == sizeof(std::uint64_t), "math_kernel: double must be 64 bits wide");

// Contraction of a*b+c into a fused multiply-add is off for the whole file
// where the compiler lets a pragma say so. Clang ignores the pragma under
// -ffp-contract=fast and GCC has none, so the products that feed an addition
// also pass through an unfused() barrier in the code.
//
// FENV_ACCESS tells Clang that the caller may run this code under any
// rounding direction and may read the flags it raises. Without it Clang
// assumes round-to-nearest and rewrites, for example, 1 - (a - b) as
// (b - a) + 1, which gives other bits when rounding upward or downward.
// Clang honours the pragma only on some targets (x86 and s390x among them);
// on aarch64 and riscv64 it ignores it, and -frounding-math too, so the
// subtrahends that it could negate also pass through an exact_negation_barrier()
// in the code. GCC has no such pragma. Its rewrites of that kind also need
// -fno-signed-zeros or -fassociative-math, which are refused above; the
// vendored test builds and the cross-platform matrix check GCC's code in all
// four rounding directions.
//
// float_control(precise, on) comes first: Clang's -fno-signed-zeros,
// -freciprocal-math, -fapprox-func and -funsafe-math-optimizations define no
// macro to refuse them by, and make FENV_ACCESS an error of its own. The
// pragma turns off, for the rest of the file, the reassociation, reciprocals,
// approximations and zero-sign rewrites they allow, so that they keep the bits.
#if defined(__clang__)
#pragma float_control(precise, on)
#pragma STDC FENV_ACCESS ON
#pragma clang fp contract(off)
#pragma clang fp reassociate(off)
#elif defined(_MSC_VER)
#pragma fp_contract(off)
#pragma float_control(precise, on)
#endif

#endif  // MATH_KERNEL_FLOATING_POINT_DISCIPLINE_H
