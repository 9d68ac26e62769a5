// SPDX-License-Identifier: MIT
// The exponential's constants, shared by the scalar routine and the batch
// kernels so that both use the same bits. Namespace-scope constexpr gives
// each file its own copy, with internal linkage: no symbol is exported.
#ifndef MATH_KERNEL_EXP_CONSTANTS_H
#define MATH_KERNEL_EXP_CONSTANTS_H

#include <bit>
#include <cstdint>

namespace math_kernel::detail::exp_constants {

// ---------------------------------------------------------------------------
// Constants, as hexadecimal floating literals: each is exactly one binary64,
// so the literal is its encoding and no decimal conversion can move a bit.
// Tables are indexed by the argument's sign bit. proofs/ reads the same
// literals from this file (proofs/exp_error.py) for the error proofs.

constexpr double one = 1.0;
constexpr double two = 2.0;

// 1e300 rounded: squared for the overflow result, added to tiny arguments to raise inexact.
constexpr double big_value = 0x1.7e43c8800759cp+996;

// 2^-1000: final factor for results at or near the subnormal range.
constexpr double two_pow_minus_1000 = 0x1p-1000;

// Largest argument whose e^x is finite (709.782712893384).
constexpr double overflow_threshold = 0x1.62e42fefa39efp+9;
// Smallest argument whose e^x rounds to a non-zero value (-745.1332191019411).
constexpr double underflow_threshold = -0x1.74910d52d3051p+9;

// 1/ln 2 rounded to nearest, to estimate k.
constexpr double log2_e = 0x1.71547652b82fep+0;

// ln 2 = ln2_head + ln2_tail to about 1.2e-26. ln2_head ends in 21 zero bits,
// so k * ln2_head is exact for every |k| <= 1075 that occurs.
constexpr double ln2_head[2] = {0x1.62e42feep-1, -0x1.62e42feep-1};
// The rest of ln 2 beyond ln2_head, rounded to nearest.
constexpr double ln2_tail[2] = {0x1.a39ef35793c76p-33, -0x1.a39ef35793c76p-33};

// Rounding offset: k = trunc(x/ln2 + 0.5*sign(x)).
constexpr double signed_half[2] = {0x1p-1, -0x1p-1};

// s*P(s) ~ r*coth(r/2) - 2 on |r| <= 0.5*ln2, a minimax fit in s = r^2 close
// to, but deliberately not equal to, the Taylor coefficients 1/6, -1/360,
// 1/15120, -1/604800, 1/23950080. proofs/approximation.sollya bounds its error.
constexpr double poly_c1 = 0x1.555555555553ep-3;    // ~ 1/6
constexpr double poly_c2 = -0x1.6c16c16bebd93p-9;   // ~ -1/360
constexpr double poly_c3 = 0x1.1566aaf25de2cp-14;   // ~ 1/15120
constexpr double poly_c4 = -0x1.bbd41c5d26bf1p-20;  // ~ -1/604800
constexpr double poly_c5 = 0x1.6376972bea4d0p-25;   // ~ 1/23950080

// ---------------------------------------------------------------------------
// Each literal above read as the binary64 it denotes. GCC's
// -fsingle-precision-constant reads unsuffixed floating literals as float:
// big_value becomes +inf, 2^-1000 becomes 0 and the coefficients lose 29
// bits, with no error of its own. The library's build options undo it
// (-fno-single-precision-constant); these checks stop a build of the source
// that has it without them, and a constant evaluation of math_kernel.hpp.
constexpr bool is_encoded(double value, std::uint64_t bits) { return std::bit_cast<std::uint64_t>(value) == bits; }
#define MATH_KERNEL_LITERAL_CHECK(value, bits)                                                                    \
    static_assert(is_encoded(value, bits),                                                                      \
                  "math_kernel: a floating-point literal of exp_constants.h was not read as binary64 ("          \
                  #value "). GCC's -fsingle-precision-constant does this: remove it, or add "                   \
                  "-fno-single-precision-constant after it, for the library sources and for code that includes " \
                  "math_kernel.hpp.")
MATH_KERNEL_LITERAL_CHECK(one, 0x3FF0000000000000u);
MATH_KERNEL_LITERAL_CHECK(two, 0x4000000000000000u);
MATH_KERNEL_LITERAL_CHECK(big_value, 0x7E37E43C8800759Cu);
MATH_KERNEL_LITERAL_CHECK(two_pow_minus_1000, 0x0170000000000000u);
MATH_KERNEL_LITERAL_CHECK(overflow_threshold, 0x40862E42FEFA39EFu);
MATH_KERNEL_LITERAL_CHECK(underflow_threshold, 0xC0874910D52D3051u);
MATH_KERNEL_LITERAL_CHECK(log2_e, 0x3FF71547652B82FEu);
MATH_KERNEL_LITERAL_CHECK(ln2_head[0], 0x3FE62E42FEE00000u);
MATH_KERNEL_LITERAL_CHECK(ln2_head[1], 0xBFE62E42FEE00000u);
MATH_KERNEL_LITERAL_CHECK(ln2_tail[0], 0x3DEA39EF35793C76u);
MATH_KERNEL_LITERAL_CHECK(ln2_tail[1], 0xBDEA39EF35793C76u);
MATH_KERNEL_LITERAL_CHECK(signed_half[0], 0x3FE0000000000000u);
MATH_KERNEL_LITERAL_CHECK(signed_half[1], 0xBFE0000000000000u);
MATH_KERNEL_LITERAL_CHECK(poly_c1, 0x3FC555555555553Eu);
MATH_KERNEL_LITERAL_CHECK(poly_c2, 0xBF66C16C16BEBD93u);
MATH_KERNEL_LITERAL_CHECK(poly_c3, 0x3F11566AAF25DE2Cu);
MATH_KERNEL_LITERAL_CHECK(poly_c4, 0xBEBBBD41C5D26BF1u);
MATH_KERNEL_LITERAL_CHECK(poly_c5, 0x3E66376972BEA4D0u);
#undef MATH_KERNEL_LITERAL_CHECK

// High-word limits of the regimes, compared against the magnitude's high word.
constexpr std::uint32_t non_finite_exponent = 0x7FF00000;    // infinities and NaNs
constexpr std::uint32_t large_argument_limit = 0x40862E42;   // high word of overflow_threshold
constexpr std::uint32_t one_step_upper_limit = 0x3FF0A2B2;   // 1.5 * ln2
constexpr std::uint32_t one_step_lower_limit = 0x3FD62E42;   // 0.5 * ln2
constexpr std::uint32_t tiny_limit = 0x3E300000;             // 2^-28
constexpr std::int32_t lowest_direct_k = -1021;              // below: scale through 2^-1000
constexpr std::int32_t subnormal_k_offset = 1000;
// Up to this |x| (encoding; 0.346573576..., just below 0.5*ln2) the batch
// kernels may give a no-reduction argument to the general reduction, whose
// k is then 0 (src/batch/exp_lanes-inl.h, straight_lanes, says why).
constexpr std::uint64_t k_zero_straight_end = 0x3FD62E42F0000000u;

}  // namespace math_kernel::detail::exp_constants

#endif  // MATH_KERNEL_EXP_CONSTANTS_H
