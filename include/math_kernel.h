// SPDX-License-Identifier: MIT
/*
 * math_kernel: a bit-reproducible binary64 natural exponential.
 *
 * __ieee754_exp(x) returns e^x for every binary64 encoding x. Its sequence of
 * binary64 operations is fixed, so the result bits are the same on every
 * conforming platform under the same rounding mode. Under round-to-nearest the
 * result is within one ulp of e^x (not always correctly rounded).
 *
 * The routine is pure and reentrant: no state, no allocation, no I/O, no
 * errno. Its only side effects are the IEEE exception flags raised by its own
 * arithmetic; it never reads or changes the floating-point environment.
 *
 * Usable from C and C++; the symbol is unmangled.
 */
#ifndef MATH_KERNEL_H
#define MATH_KERNEL_H

#if defined(_WIN32) && defined(MATH_KERNEL_SHARED)
#  if defined(MATH_KERNEL_BUILDING)
#    define MATH_KERNEL_API __declspec(dllexport)
#  else
#    define MATH_KERNEL_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define MATH_KERNEL_API __attribute__((visibility("default")))
#else
#  define MATH_KERNEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* e^x in binary64. NaN -> quiet NaN (invalid for a signaling NaN); +inf -> +inf;
 * -inf -> +0; x > 709.782712893384 -> overflow (+inf under round-to-nearest);
 * x < -745.1332191019411 -> +0 with no flag; subnormal results are rounded
 * once and raise inexact, and underflow only when that rounding is inexact
 * (IEEE 754: tiny and inexact; exp(-708.6450734479179) is subnormal and
 * raises inexact alone). */
MATH_KERNEL_API double __ieee754_exp(double x);

#ifdef __cplusplus
}
#endif

#endif /* MATH_KERNEL_H */
