// SPDX-License-Identifier: MIT
// The two arguments that bound the finite, non-zero results of binary64 e^x
// rounded to nearest: beyond them it rounds to +inf or to +0. The accuracy
// measurements, the campaign's ranges, the argument streams that aim at the
// general reduction and the regimes of the deterministic argument stream
// (argument_stream.h) stop at them.
//
// Header-only and free of MPFR, so that the cross-compiled row programs can
// use it too. The bounds are given by their encodings; accuracy_test checks
// them against MPFR's e^x.
#ifndef MATH_KERNEL_EXP_THRESHOLDS_H
#define MATH_KERNEL_EXP_THRESHOLDS_H

#include <bit>
#include <cstdint>

namespace math_kernel::verification {

// 709.782712893384: the largest argument whose e^x rounded to nearest is
// finite (0x1.fffffffffff2ap+1023). The next encoding up lies above
// ln((2 - 2^-53) 2^1023), where e^x rounds to +inf.
inline constexpr std::uint64_t overflow_threshold_bits = 0x40862E42FEFA39EFu;

// -745.1332191019411: the smallest argument whose e^x rounded to nearest is
// not zero. It lies just above -1075 ln 2, where e^x = 2^-1075 is half the
// least subnormal, so its e^x rounds up to 2^-1074; the next encoding down
// lies below -1075 ln 2 and its e^x rounds to +0. (Rounding toward zero or
// downward, its e^x is +0 as well.)
inline constexpr std::uint64_t underflow_threshold_bits = 0xC0874910D52D3051u;

inline constexpr double overflow_threshold = std::bit_cast<double>(overflow_threshold_bits);
inline constexpr double underflow_threshold = std::bit_cast<double>(underflow_threshold_bits);

// True when e^x rounded to nearest is finite and not zero; false for NaN.
constexpr bool has_finite_nonzero_result(double x) noexcept {
    return x >= underflow_threshold && x <= overflow_threshold;
}

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_EXP_THRESHOLDS_H
