// SPDX-License-Identifier: MIT
/*
 * math_kernel_batch: e^x over arrays, with SIMD, bit-identical to
 * __ieee754_exp.
 *
 * __ieee754_exp_batch(x, y, n) sets y[i] to exactly the bits __ieee754_exp(x[i])
 * returns, for every i < n, under every rounding direction. Each SIMD lane
 * performs the scalar routine's own binary64 operations in the scalar
 * routine's order (no fused multiply-add, no approximate reciprocal, no
 * reassociation), so the bits do not depend on the instruction set the CPU
 * offers; the instruction set is chosen once, at run time.
 *
 * x and y may have any alignment and n any value, 0 included (then neither
 * pointer is read). y may equal x (in place); otherwise the two arrays must
 * not overlap.
 *
 * IEEE flags: a call raises exactly the flags that __ieee754_exp(x[i]) for
 * every i would raise together, and no others; it never reads or changes
 * the rounding direction. Like the scalar routine it is pure and reentrant:
 * no allocation, no errno, no state beyond the one-time choice of
 * instruction set.
 *
 * Usable from C and C++; the C symbol is unmangled. This is a separate
 * library (math_kernel_batch); the scalar library does not depend on it.
 */
#ifndef MATH_KERNEL_BATCH_H
#define MATH_KERNEL_BATCH_H

#include <stddef.h>

#include "math_kernel.h"

#if defined(_WIN32) && defined(MATH_KERNEL_BATCH_SHARED)
#  if defined(MATH_KERNEL_BATCH_BUILDING)
#    define MATH_KERNEL_BATCH_API __declspec(dllexport)
#  else
#    define MATH_KERNEL_BATCH_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define MATH_KERNEL_BATCH_API __attribute__((visibility("default")))
#else
#  define MATH_KERNEL_BATCH_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* y[i] = __ieee754_exp(x[i]) for i in [0, n), bit for bit. */
MATH_KERNEL_BATCH_API void __ieee754_exp_batch(const double* x, double* y, size_t n);

#ifdef __cplusplus
}

/* The span overloads need the hosted library (<string>, <stdexcept>); a
 * freestanding build, such as the npm package's WebAssembly module, has the
 * C function only. */
#if __cplusplus >= 202002L && (!defined(__STDC_HOSTED__) || __STDC_HOSTED__)
#include <span>
#include <stdexcept>
#include <string>

/* y[i] = e^x[i]; y must have exactly as many elements as x, and may be the
 * same span (in place). Throws std::length_error when the sizes differ,
 * before anything is written. */
inline void __ieee754_exp_batch(std::span<const double> x, std::span<double> y) {
    if (x.size() != y.size()) {
        throw std::length_error("__ieee754_exp_batch: the output span has " + std::to_string(y.size()) +
                                " elements, the input span " + std::to_string(x.size()));
    }
    __ieee754_exp_batch(x.data(), y.data(), x.size());
}

/* In place: every element v becomes e^v. */
inline void __ieee754_exp_batch(std::span<double> values) {
    __ieee754_exp_batch(values.data(), values.data(), values.size());
}
#endif
#endif

#endif /* MATH_KERNEL_BATCH_H */
