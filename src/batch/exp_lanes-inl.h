// SPDX-License-Identifier: MIT
// e^x on every lane of a SIMD vector, with the scalar routine's binary64
// operations, compiled once per instruction set by Highway.
//
// Each lane performs exactly the operations __ieee754_exp performs for its
// argument, in the same order, each rounded by itself: the products that feed
// an addition pass through unfused(), and the subtrahends an optimiser could
// negate through exact_negation_barrier(), as in the scalar source. Nothing is
// fused, reassociated or replaced by an approximate reciprocal, and the
// division is a real division. The bits of a lane therefore do not depend on
// the vector width, the instruction set or the other lanes.
//
// The scalar routine branches on the argument's regime (the table of
// regimes below). Here the general reduction also evaluates, with the same
// operands, the lanes of the one-step regime and, under round-to-nearest
// and toward zero, most lanes of no reduction (with k = 0): the proof that
// this gives their bits and flags is at reduced_lanes. A vector with lanes
// of other regimes is evaluated in two parts: the reduction, on the lanes
// it takes, with the other lanes given a neutral operand (0, behind a
// barrier: see neutral_except) for which every operation is exact and
// raises no flag; then the other regimes, which are short, on their own
// lanes, again with neutral operands elsewhere (finish_unreduced_lanes). So
// a vector raises exactly the flags its lanes raise in the scalar routine.
//
// The regime is decided by integer comparisons of the magnitude's encoding,
// which raise no flags, not by floating-point comparisons.

// Per-target include guard, the Highway convention: this file is included once
// for each instruction set.
#if defined(MATH_KERNEL_EXP_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef MATH_KERNEL_EXP_LANES_INL_H_
#undef MATH_KERNEL_EXP_LANES_INL_H_
#else
#define MATH_KERNEL_EXP_LANES_INL_H_
#endif

#include <bit>
#include <cstdint>
#include <limits>

#include "exp_constants.h"
#include "hwy/highway.h"
#include "batch/vector_barriers-inl.h"  // opaque, unfused, exact_negation_barrier, behind_branch, evaluate_for_flags

HWY_BEFORE_NAMESPACE();
namespace math_kernel::batch::HWY_NAMESPACE {
// Internal linkage: nothing here is part of the library's interface.
namespace {

namespace hn = hwy::HWY_NAMESPACE;
namespace constants = math_kernel::detail::exp_constants;

// ---------------------------------------------------------------------------
// Lane types: binary64, its encoding as a signed 64-bit integer, and the
// 32-bit k of each lane.

using D = hn::ScalableTag<double>;
using DI = hn::RebindToSigned<D>;
using DU = hn::RebindToUnsigned<D>;
using D32 = hn::Rebind<std::int32_t, D>;
using V = hn::Vec<D>;
using VI = hn::Vec<DI>;
using V32 = hn::Vec<D32>;
using MI = hn::Mask<DI>;
using M = hn::Mask<D>;

// value in the lanes of mask, neutral in the others, as an operand the
// optimiser cannot see into. Without the barrier an optimiser that takes
// floating-point operations to have no side effects (Clang 14 on aarch64,
// which ignores FENV_ACCESS there) moves the selection past the arithmetic:
// it computed select(m, scaled, 1) * 2^-1000 as select(m, scaled * 2^-1000,
// 2^-1000), multiplying every lane's scaled value, garbage where k + 1000
// overflows the exponent field, and raised underflow for arguments that do
// not underflow (the batch rows caught it). With the barrier the neutral
// lanes really compute on the neutral operand, and every guarded computation
// is free of flags on them, so that even a computation moved out of its guard
// raises nothing a lane did not raise.
HWY_INLINE V neutral_except(M mask, V value, V neutral) { return opaque(hn::IfThenElse(mask, value, neutral)); }

// ---------------------------------------------------------------------------
// The regimes of the scalar routine, by the encoding of |x| as a signed
// 64-bit integer (the scalar routine compares the magnitude's high word;
// comparing the whole encoding with the limit's high word followed by 32 zero
// bits is the same test):
//
//   regime        |x|                                   the scalar routine
//   tiny          below 2^-28                           1 + x (and big + x, for inexact)
//   no_reduction  from 2^-28, high word <= 0.5*ln2's    1 - (x*c/(c - 2) - x)
//   one_step      from there to below 1.5*ln2           k = +-1, r = x -+ ln2
//   general       from 1.5*ln2 to the threshold         k = x/ln2 rounded, then as one_step
//                 of its sign
//   beyond        NaN, infinities, overflow, complete underflow
//
// Every path of the kernels classifies lanes with these limits and no
// others: reduced_lanes (the lanes the reduction takes), straight_lanes and
// no_reduction_lanes (whether every lane of a vector is in a path's range)
// and finish_unreduced_lanes (the regimes of the rest), all through the
// comparisons below.
constexpr std::int64_t encoding_of(double v) { return std::bit_cast<std::int64_t>(v); }
constexpr std::int64_t high_word_limit(std::uint32_t high) { return static_cast<std::int64_t>(high) << 32; }

constexpr std::int64_t tiny_end = high_word_limit(constants::tiny_limit);                        // |x| < 2^-28
constexpr std::int64_t no_reduction_end = high_word_limit(constants::one_step_lower_limit + 1);  // high word <= limit
constexpr std::int64_t one_step_end = high_word_limit(constants::one_step_upper_limit);
constexpr std::int64_t infinity_encoding = high_word_limit(constants::non_finite_exponent);
// The largest magnitudes the general reduction takes: x <= overflow_threshold
// for x > 0, x >= underflow_threshold for x < 0. Beyond them lie overflow,
// complete underflow, the infinities and the NaNs.
constexpr std::int64_t positive_reduction_limit = encoding_of(constants::overflow_threshold);
constexpr std::int64_t negative_reduction_limit = encoding_of(-constants::underflow_threshold);
static_assert(positive_reduction_limit < infinity_encoding && negative_reduction_limit < infinity_encoding);
static_assert(high_word_limit(constants::large_argument_limit) <= positive_reduction_limit &&
              high_word_limit(constants::large_argument_limit) <= negative_reduction_limit);
// The general reduction up to |x| <= 708 scales directly: for |x| <= 708,
// log2_e*|x| + 0.5 < 1021.94, so k >= -1021. Only x < -708 may need the
// scaling through 2^-1000.
constexpr std::int64_t direct_scaling_limit = encoding_of(708.0);
static_assert(direct_scaling_limit < positive_reduction_limit && direct_scaling_limit < negative_reduction_limit);

HWY_INLINE VI magnitude_of(V x) { return hn::And(hn::BitCast(DI(), x), hn::Set(DI(), INT64_MAX)); }

// The lanes with lowest <= magnitude <= highest (encodings), as one
// comparison: magnitude - lowest, taken modulo 2^64 and offset by 2^63, is
// below the offset range's end exactly when it lies in [0, highest - lowest]
// unsigned.
template <std::int64_t lowest, std::int64_t highest>
HWY_INLINE MI magnitudes_within(VI magnitude) {
    const DI di;
    constexpr std::uint64_t flip = 0x8000000000000000u;
    constexpr std::int64_t shifted_start = static_cast<std::int64_t>(flip - static_cast<std::uint64_t>(lowest));
    constexpr std::int64_t shifted_end = static_cast<std::int64_t>(static_cast<std::uint64_t>(highest - lowest) + 1 + flip);
    return hn::Lt(hn::Add(magnitude, hn::Set(di, shifted_start)), hn::Set(di, shifted_end));
}

// Whether every lane of x has lowest <= |x| <= highest.
template <std::int64_t lowest, std::int64_t highest>
HWY_INLINE bool all_magnitudes_within(V x) {
    return hn::AllTrue(DI(), magnitudes_within<lowest, highest>(magnitude_of(x)));
}

// ---------------------------------------------------------------------------
// The scalar routine's steps, on vectors. The operations are named (Add, Mul,
// Lt, ...) rather than written as operators: Highway defines no operators on
// SVE's sizeless vector types, and the named forms are the same instructions
// on every target.

// The general reduction is written in three stages, so that the batch loop
// can run each stage over a whole block of vectors before the next (see
// exp_batch.cpp): its chain of dependent operations is long, and one
// vector's operations waiting for it fill the out-of-order core's scheduler
// long before the next vector's can start. The stages compose to exactly the
// scalar routine's sequence.

// k = t truncated toward zero to int32. Highway's conversion first clamps t
// to the int32 range with a minimum, an operation this needs not: |t| < 1100
// on every lane (neutral lanes included). On x86 the conversion instruction
// is used directly; it raises inexact for a fractional t, as the scalar
// routine's conversion does.
HWY_INLINE V32 truncate_to_int32(V t) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    return V32{_mm512_cvttpd_epi32(t.raw)};
#elif HWY_ARCH_X86 && HWY_TARGET == HWY_AVX2
    return V32{_mm256_cvttpd_epi32(t.raw)};
#elif HWY_ARCH_X86 && HWY_TARGET == HWY_SSE4
    return V32{_mm_cvttpd_epi32(t.raw)};
#else
    return hn::DemoteTo(D32(), t);
#endif
}

// Stage 1, the reduction x = k*ln2 + (r_hi - r_lo): t = log2_e*x + offset
// is truncated toward zero to k, as in the scalar routine (where the offset
// is +-0.5, rounding_offset; neutral lanes have x = 0 and offset 0), and
// r = r_hi - r_lo and s = r*r are formed.
HWY_INLINE void reduction_stage(D d, V x, V offset, V& r_hi, V& r_lo, V& r, V& s, V32& k32) {
    const V t = hn::Add(unfused(hn::Mul(hn::Set(d, constants::log2_e), x)), offset);
    // k: the truncation toward zero to int32, which raises inexact for a
    // fractional t, as the scalar conversion does. It only feeds the final
    // scaling, so it runs beside the arithmetic.
    k32 = truncate_to_int32(t);
    // kd = k as a binary64, taken from t directly by rounding toward zero,
    // which gives the same value (|t| < 1100; kd is -0 for t in (-1, 0), the
    // lanes of no reduction with x < 0, which gives the bits of kd = +0:
    // see reduced_lanes), raises no flag, and does not wait for the
    // conversion to int32 and back: it is on the critical path.
    const V kd = hn::Trunc(t);
    // kd * ln2_head is exact (ln2_head ends in 21 zero bits), so a fused form
    // of this subtraction would give the same bits.
    r_hi = exact_negation_barrier(hn::Sub(x, hn::Mul(kd, hn::Set(d, constants::ln2_head[0]))));
    r_lo = unfused(hn::Mul(kd, hn::Set(d, constants::ln2_tail[0])));
    r = hn::Sub(r_hi, r_lo);
    s = hn::Mul(r, r);
}

// Stage 2, the correction c = r - s*P(s), P by Horner's rule from the
// innermost bracket out.
HWY_INLINE V correction_stage(D d, V r, V s) {
    V p = hn::Add(hn::Set(d, constants::poly_c4), unfused(hn::Mul(s, hn::Set(d, constants::poly_c5))));
    p = hn::Add(hn::Set(d, constants::poly_c3), unfused(hn::Mul(s, p)));
    p = hn::Add(hn::Set(d, constants::poly_c2), unfused(hn::Mul(s, p)));
    p = hn::Add(hn::Set(d, constants::poly_c1), unfused(hn::Mul(s, p)));
    return hn::Sub(r, unfused(hn::Mul(s, p)));
}

HWY_INLINE V correction(D d, V r) { return correction_stage(d, r, hn::Mul(r, r)); }

// Stage 3, e^r = 1 - ((r_lo - r*c/(2 - c)) - r_hi), before the scaling.
HWY_INLINE V unscaled_result(D d, V r_hi, V r_lo, V r, V c) {
    const V q = exact_negation_barrier(hn::Div(hn::Mul(r, c), hn::Sub(hn::Set(d, constants::two), c)));
    return hn::Sub(hn::Set(d, constants::one), exact_negation_barrier(hn::Sub(hn::Sub(r_lo, q), r_hi)));
}

// Stage 3 where the lanes of `own_formula` are lanes of no reduction that
// went through the reduction with k = 0 (r_hi = r = x, r_lo = +-0; see
// reduced_lanes) and take their own formula, 1 - (x*c/(c - 2) - x): the
// divisor's subtraction has its operands swapped on those lanes, and the
// quotient goes to the last two operations as it is instead of through
// r_lo - q. (r_lo - q = -q is still computed there, exactly: no flag.)
// Every other lane performs unscaled_result's operations.
HWY_INLINE V unscaled_result(D d, V r_hi, V r_lo, V r, V c, M own_formula) {
    const V two = hn::Set(d, constants::two);
    const V minuend = neutral_except(own_formula, c, two);
    const V subtrahend = neutral_except(own_formula, two, c);
    const V q = exact_negation_barrier(hn::Div(hn::Mul(r, c), hn::Sub(minuend, subtrahend)));
    const V first = hn::IfThenElse(own_formula, q, hn::Sub(r_lo, q));
    return hn::Sub(hn::Set(d, constants::one), exact_negation_barrier(hn::Sub(first, r_hi)));
}

// y * 2^k through the exponent field: adding k*2^52 to the encoding modulo
// 2^64, which is the scalar routine's 32-bit addition of k*2^20 to the high
// word modulo 2^32 (the low word of the addend is 0, and the shift keeps the
// same 12 low bits of k).
HWY_INLINE V add_to_exponent(D d, V y, VI k_lanes) {
    const DU du;
    return hn::BitCast(d, hn::Add(hn::BitCast(du, y), hn::ShiftLeft<52>(hn::BitCast(du, k_lanes))));
}

// The scaling where every lane has k >= -1021 (see straight_lanes).
HWY_INLINE V scale_directly(D d, V y, V32 k32) { return add_to_exponent(d, y, hn::PromoteTo(DI(), k32)); }

// The lanes of the general reduction whose k is below -1021, where the
// result may be subnormal.
HWY_INLINE MI near_subnormal_lanes(VI k_lanes) {
    return hn::Lt(k_lanes, hn::Set(DI(), constants::lowest_direct_k));
}

// The scaling of lanes some of which are near_subnormal_lanes, as the
// operands of one multiplication, operand * factor. Where k is in [-1075,
// -1022]: y * 2^(k+1000) and 2^-1000, whose product rounds once into the
// subnormal range, as in the scalar routine. In the other lanes: y * 2^k,
// scaled directly, and 1, whose product is exact and raises no flag. (One
// scaling, by k plus the offset where it applies.) Both behind the barrier,
// so that the selection stays before the multiplication (see
// neutral_except).
HWY_INLINE void subnormal_scaling_operands(D d, V y, VI k_lanes, MI near_subnormal, V& operand, V& factor) {
    const DI di;
    const M m = hn::RebindMask(d, near_subnormal);
    const VI offset = hn::IfThenElseZero(near_subnormal, hn::Set(di, constants::subnormal_k_offset));
    operand = opaque(add_to_exponent(d, y, hn::Add(k_lanes, offset)));
    factor = opaque(hn::IfThenElse(m, hn::Set(d, constants::two_pow_minus_1000), hn::Set(d, constants::one)));
}

// The offset of the general reduction: +-0.5 with the sign of x, as the
// scalar routine's sign-indexed table gives it; one blend on the sign bit.
HWY_INLINE V rounding_offset(D d, V x) {
    return hn::IfNegativeThenElse(x, hn::Set(d, constants::signed_half[1]), hn::Set(d, constants::signed_half[0]));
}

// ---------------------------------------------------------------------------
// Which lanes the general reduction evaluates as they are (x, x and +-0.5
// into reduction_stage): the general lanes, as in the scalar routine; the
// one-step lanes, in every rounding direction; and, under the symmetric
// directions, the lanes of no reduction with 2^-28 <= |x| <=
// k_zero_straight_end (0.3466, just below 0.5*ln2). Why they get exactly
// the scalar routine's bits and flags:
//
// 1. k. For |x| in the one-step regime (high word of |x| from 0x3FD62E43 to
// below 0x3FF0A2B2), log2_e*|x| lies in [0.5 + 1.3e-9, 1.5 - 3.3e-7]; its
// rounding in any direction moves it by less than 2^-52, so t = log2_e*x +-
// 0.5 rounds to within (1, 2) in magnitude and truncates to k = +-1, the
// scalar one-step path's k. For 2^-28 <= |x| <= k_zero_straight_end,
// log2_e*|x| <= 0.5 - 2e-8 (checked below), so |t| < 1 and k = 0, kd = +-0.
//
// 2. Bits, one step. With kd = +-1, kd*ln2_head and kd*ln2_tail are exactly
// +-ln2_head and +-ln2_tail: the scalar one-step path's r_hi = x -+ ln2_head
// and r_lo, and from there the same operations.
//
// 3. Bits, no reduction, k = 0. Then r_hi = x - (+-0) = x, r_lo = +-0,
// r = r_hi - r_lo = x and s = r*r = x*x, each exact but the last, which is
// the scalar routine's s; so c is its c. What is left to compare is the
// scalar routine's no-reduction formula
//     A = 1 - ((x*c)/(c - 2) - x)
// with the reduction's
//     B = 1 - ((r_lo - (r*c)/(2 - c)) - r_hi) = 1 - ((+-0 - q) - x),
//     q = (x*c)/(2 - c),
// and B's scaling by 2^0, which leaves it as it is. Write o(v) for the
// rounding of v in the current direction. A direction is symmetric if
// o(-v) = -o(v) for every v: round-to-nearest (ties to even: the tie rule
// does not look at the sign) and toward zero are; upward and downward are
// not, since o_up(-v) = -o_down(v).
//   a. o(c - 2) = o(-(2 - c)) = -o(2 - c) in a symmetric direction.
//   b. So (x*c)/(c - 2) rounds to o(p / -o(2 - c)) = -o(p / o(2 - c)) = -q,
//      p = o(x*c): the same product in both.
//   c. +-0 - q = -q exactly (q != 0: |x*c| >= 2^-57 and |2 - c| < 3), and
//      the next operation is o(-q - x) in both.
//   d. The last subtraction, 1 - that, is then the same operation.
// Under upward or downward rounding step a fails: o_up(c - 2) =
// -o_down(2 - c), which differs from -o_up(2 - c) whenever 2 - c is
// inexact, and so, for some arguments, does the result: there the lanes of
// no reduction take their own formula in stage 3 (unscaled_result with
// own_formula), after the same k = 0 reduction.
//
// 4. Flags. The operations the scalar routine does not perform for such a
// lane are t's product and sum, its conversion and kd's products with the
// ln 2 parts, on values between 2^-29 and 2 or exact; and c - 2 against
// 2 - c (inexact together, by a., in (-2.4, -1.6)). They can raise inexact
// and nothing else. The lane's own operations raise inexact too, so the
// call's flags do not change. They do, because the correction c starts
// with s = r*r (r = x for no reduction) and then s*poly_c5: if r*r is
// exact, the odd part of s is the square of r's, and poly_c5's odd part has
// 49 bits, so s*poly_c5 is exact only if r's odd part is 1 or 3 (checked
// below). For a one-step lane r_hi = x -+ ln2_head is exact (Sterbenz) and
// a multiple of 2^-54, and ln2_tail is its odd part times 2^-84; if
// r = r_hi - r_lo is exact, r's odd part is therefore congruent to -+ that
// odd part modulo 2^30, which is neither +-1 nor +-3 (checked below): some
// operation of every one-step lane is inexact. Of no reduction, the few
// x = +-2^m and +-3*2^m of the regime raise inexact too:
// tests/batch_k_zero_test.cpp checks each, in every direction.
//
// The same test checks 1. to 4. on 1.6 million arguments of the two regimes
// in all four directions, through the scalar routine's own operation
// sequence (src/exp_sequence.h), and that the directed directions do break
// 3.
constexpr std::int64_t k_zero_straight_end = static_cast<std::int64_t>(constants::k_zero_straight_end);
static_assert(constants::log2_e * std::bit_cast<double>(k_zero_straight_end) < 0.5 - 0x1p-40);
static_assert(tiny_end < k_zero_straight_end && k_zero_straight_end < no_reduction_end);
constexpr std::uint64_t ln2_tail_odd_part = 3691024475790907u;
static_assert(static_cast<double>(ln2_tail_odd_part) * 0x1p-84 == constants::ln2_tail[0] && ln2_tail_odd_part % 2 == 1);
static_assert([] {
    constexpr std::uint64_t modulus = std::uint64_t{1} << 30;
    // Both odd parts, written out: the WebAssembly build has no
    // <initializer_list> for a braced list to iterate.
    const auto clear = [](std::uint64_t odd) {
        return (ln2_tail_odd_part + odd) % modulus != 0 && (ln2_tail_odd_part - odd) % modulus != 0;
    };
    return clear(1u) && clear(3u);
}());
constexpr double poly_c5_odd_part = 390835970239053.0;
static_assert(constants::poly_c5 == poly_c5_odd_part * 0x1p-73 && 9.0 * poly_c5_odd_part < 0x1p53 &&
              25.0 * poly_c5_odd_part > 0x1p53);

// The lanes the blended path gives to the reduction: the general and
// one-step regimes, with their offset +-0.5 (above), and the lanes of no
// reduction, with offset 0. Those have |t| = |log2_e*x| < 0.51, so k = 0
// and kd = +-0 in every direction, and r_hi = r = x, r_lo = +-0, s = x*x
// and c exactly as in 3. above; t and its conversion raise at most
// inexact, which these lanes raise anyway (4. above). Under a symmetric
// direction they then finish as the others do (3. above: with offset 0,
// the lanes near 0.5*ln2 that the straight path leaves out have k = 0
// too); under the directed ones they take their own formula in stage 3
// (own_formula_lanes, unscaled_result with own_formula).
HWY_INLINE M reduced_lanes(V x) {
    const DI di;
    const VI encoding = hn::BitCast(di, x);
    const VI magnitude = hn::And(encoding, hn::Set(di, INT64_MAX));
    const VI limit = hn::IfThenElse(hn::Lt(encoding, hn::Zero(di)), hn::Set(di, negative_reduction_limit),
                                    hn::Set(di, positive_reduction_limit));
    return hn::RebindMask(D(), hn::AndNot(hn::Gt(magnitude, limit), hn::Gt(magnitude, hn::Set(di, tiny_end - 1))));
}

// The lanes of no reduction, which take their own formula in stage 3 under
// the directed roundings.
HWY_INLINE M own_formula_lanes(V x) {
    return hn::RebindMask(D(), magnitudes_within<tiny_end, no_reduction_end - 1>(magnitude_of(x)));
}

// Whether every lane takes the general reduction with direct scaling:
// 1.5*ln2 <= |x| <= 708. A cheaper test than straight_lanes (one range), for
// the arrays of general arguments.
HWY_INLINE bool general_lanes(V x) { return all_magnitudes_within<one_step_end, direct_scaling_limit>(x); }

// Whether every lane is one of reduced_lanes with direct scaling: 0.5*ln2 <
// |x| <= 708, or, with k_zero_reduction, 2^-28 <= |x| <= k_zero_straight_end.
HWY_INLINE bool straight_lanes(V x, bool k_zero_reduction) {
    const VI magnitude = magnitude_of(x);
    const MI reductions = magnitudes_within<no_reduction_end, direct_scaling_limit>(magnitude);
    if (!k_zero_reduction) {
        return hn::AllTrue(DI(), reductions);
    }
    return hn::AllTrue(DI(), hn::Or(reductions, magnitudes_within<tiny_end, k_zero_straight_end>(magnitude)));
}

// Whether every lane takes the no-reduction regime: 2^-28 <= |x| and the
// high word of |x| at most the one-step regime's lower limit.
HWY_INLINE bool no_reduction_lanes(V x) { return all_magnitudes_within<tiny_end, no_reduction_end - 1>(x); }

// reduction_stage's operands for the lanes of `reduced` (x, and +-0.5 or,
// for the lanes of no reduction, 0), with every other lane neutral (0 and
// 0: every operation exact, no flag; its result is replaced afterwards).
HWY_INLINE void reduction_operands(D d, V x, M reduced, V& x_reduced, V& offset) {
    const DI di;
    const M reductions = hn::RebindMask(d, hn::Gt(magnitude_of(x), hn::Set(di, no_reduction_end - 1)));
    x_reduced = neutral_except(reduced, x, hn::Zero(d));
    offset = neutral_except(hn::And(reduced, reductions), rounding_offset(d, x), hn::Zero(d));
}

// |x| below about 0.5*ln2 and at least 2^-28: no reduction. Like the
// general reduction, in two stages that the batch loop can run over a whole
// block each: the correction c of x (correction above), then this, e^x =
// 1 - (x*c/(c - 2) - x).
HWY_INLINE V no_reduction_result(D d, V x, V c) {
    const V quotient = hn::Div(hn::Mul(x, c), hn::Sub(c, hn::Set(d, constants::two)));
    return hn::Sub(hn::Set(d, constants::one), exact_negation_barrier(hn::Sub(quotient, x)));
}

// The lanes of x that reduced_lanes leaves out, tiny and beyond, into
// result, whose other lanes are left as they are. Their results are one
// addition, augend + addend, with neutral operands elsewhere (exact, no
// flag) and without a branch (in arrays that have them they come and go
// from one vector to the next):
//   tiny        1 + x; and big_value + x for its flag, inexact for every
//               x != 0, even where 1 + x is exact (the scalar routine's
//               comparison of that sum with 1 is always true);
//   NaN         x + x: quiets it, raising invalid for a signaling one;
//   +inf        x + x = +inf, exact, no flag (the scalar routine returns x);
//   overflow    largest + largest, the largest finite binary64: overflow
//               and inexact, and +inf or the largest finite value as the
//               direction says, which are the flags and results of the
//               scalar routine's big_value * big_value (an overflowing
//               result depends only on the direction and the sign);
//   -inf, complete underflow: 0 + 0 = +0, no flag.
HWY_INLINE V finish_unreduced_lanes(D d, V x, V result) {
    const DI di;
    const auto lanes = [d](MI m) { return hn::RebindMask(d, m); };
    const VI encoding = hn::BitCast(di, x);
    const VI magnitude = hn::And(encoding, hn::Set(di, INT64_MAX));
    const V zero = hn::Zero(d);
    const VI limit = hn::IfThenElse(hn::Lt(encoding, hn::Zero(di)), hn::Set(di, negative_reduction_limit),
                                    hn::Set(di, positive_reduction_limit));
    const M tiny = lanes(hn::Lt(magnitude, hn::Set(di, tiny_end)));
    const M beyond = lanes(hn::Gt(magnitude, limit));
    const VI infinity = hn::Set(di, infinity_encoding);
    const M doubled = lanes(hn::AndNot(hn::Eq(encoding, hn::Set(di, encoding_of(-std::numeric_limits<double>::infinity()))),
                                       hn::Gt(magnitude, hn::Sub(infinity, hn::Set(di, 1)))));
    // Signed comparisons of the encoding: only positive finite x exceed the
    // positive limit and stay below the infinity's encoding.
    const M overflow = lanes(hn::And(hn::Gt(encoding, hn::Set(di, positive_reduction_limit)), hn::Lt(encoding, infinity)));
    const V addend = neutral_except(overflow, hn::Set(d, std::numeric_limits<double>::max()),
                                    hn::IfThenElseZero(hn::Or(tiny, doubled), x));
    const V augend = neutral_except(tiny, hn::Set(d, constants::one), addend);
    const V x_tiny = neutral_except(tiny, x, zero);
    evaluate_for_flags(hn::Add(opaque(hn::Set(d, constants::big_value)), x_tiny));
    return hn::IfThenElse(hn::Or(tiny, beyond), hn::Add(augend, addend), result);
}

}  // namespace
}  // namespace math_kernel::batch::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
