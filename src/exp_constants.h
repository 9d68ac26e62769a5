// The exponential's constants, shared by the scalar routine and the batch
// kernels so that both use the same bits. Namespace-scope constexpr gives
// each file its own copy, with internal linkage: no symbol is exported.
#ifndef MATH_KERNEL_EXP_CONSTANTS_H
#define MATH_KERNEL_EXP_CONSTANTS_H

#include <bit>
#include <cstdint>

namespace math_kernel::detail::exp_constants {

// ---------------------------------------------------------------------------
// Constants. Each is written as its shortest round-tripping decimal and checked
// against its encoding. Tables are indexed by the argument's sign bit.

constexpr bool has_bits(double v, std::uint64_t bits) { return std::bit_cast<std::uint64_t>(v) == bits; }

constexpr double one = 1.0;
constexpr double two = 2.0;

// Squared to produce the overflow result; added to tiny arguments so that the
// inexact flag is raised.
constexpr double big_value = 1e+300;
static_assert(has_bits(big_value, 0x7E37E43C8800759C));

// Final factor 2^-1000 for results at or near the subnormal range.
constexpr double two_pow_minus_1000 = 9.332636185032189e-302;
static_assert(has_bits(two_pow_minus_1000, 0x0170000000000000));

// Largest argument with a finite result; smallest with a non-zero one.
constexpr double overflow_threshold = 709.782712893384;
static_assert(has_bits(overflow_threshold, 0x40862E42FEFA39EF));
constexpr double underflow_threshold = -745.1332191019411;
static_assert(has_bits(underflow_threshold, 0xC0874910D52D3051));

// 1/ln 2, to estimate k.
constexpr double log2_e = 1.4426950408889634;
static_assert(has_bits(log2_e, 0x3FF71547652B82FE));

// ln 2 = ln2_head + ln2_tail to about 1.2e-26. ln2_head ends in 21 zero bits,
// so k * ln2_head is exact for every |k| <= 1075 that occurs.
constexpr double ln2_head[2] = {0.6931471803691238, -0.6931471803691238};
static_assert(has_bits(ln2_head[0], 0x3FE62E42FEE00000) && has_bits(ln2_head[1], 0xBFE62E42FEE00000));
constexpr double ln2_tail[2] = {1.9082149292705877e-10, -1.9082149292705877e-10};
static_assert(has_bits(ln2_tail[0], 0x3DEA39EF35793C76) && has_bits(ln2_tail[1], 0xBDEA39EF35793C76));

// Rounding offset: k = trunc(x/ln2 + 0.5*sign(x)).
constexpr double signed_half[2] = {0.5, -0.5};
static_assert(has_bits(signed_half[0], 0x3FE0000000000000) && has_bits(signed_half[1], 0xBFE0000000000000));

// s*P(s) ~ r*coth(r/2) - 2 on |r| <= 0.5*ln2. Close to, but deliberately not
// equal to, the Taylor coefficients 1/6, -1/360, 1/15120, ...
constexpr double poly_c1 = 0.16666666666666602;
static_assert(has_bits(poly_c1, 0x3FC555555555553E));
constexpr double poly_c2 = -0.0027777777777015593;
static_assert(has_bits(poly_c2, 0xBF66C16C16BEBD93));
constexpr double poly_c3 = 6.613756321437934e-05;
static_assert(has_bits(poly_c3, 0x3F11566AAF25DE2C));
constexpr double poly_c4 = -1.6533902205465252e-06;
static_assert(has_bits(poly_c4, 0xBEBBBD41C5D26BF1));
constexpr double poly_c5 = 4.1381367970572385e-08;
static_assert(has_bits(poly_c5, 0x3E66376972BEA4D0));

// High-word limits of the regimes, compared against the magnitude's high word.
constexpr std::uint32_t non_finite_exponent = 0x7FF00000;    // infinities and NaNs
constexpr std::uint32_t large_argument_limit = 0x40862E42;   // high word of overflow_threshold
constexpr std::uint32_t one_step_upper_limit = 0x3FF0A2B2;   // 1.5 * ln2
constexpr std::uint32_t one_step_lower_limit = 0x3FD62E42;   // 0.5 * ln2
constexpr std::uint32_t tiny_limit = 0x3E300000;             // 2^-28
constexpr std::int32_t lowest_direct_k = -1021;              // below: scale through 2^-1000
constexpr std::int32_t subnormal_k_offset = 1000;

}  // namespace math_kernel::detail::exp_constants

#endif  // MATH_KERNEL_EXP_CONSTANTS_H
