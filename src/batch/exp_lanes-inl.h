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
// The scalar routine branches on the argument's regime; here every regime a
// vector contains is evaluated on all lanes and the results are blended. The
// lanes a computation is not for are given a neutral operand (0, or an
// offset that makes the truncation exact, behind a barrier: see
// neutral_except) for which every operation of that computation is exact:
// they raise no flag, so a vector raises exactly the flags its lanes raise in
// the scalar routine. A computation no lane needs is skipped, and vectors
// whose lanes all take the general reduction with a normal result, the
// common case, go straight through without blends (fast_lanes, and the
// block loops in exp_batch.cpp, which have straight paths of their own for
// small arguments and for mixes of the reductions, and sort by regime only
// where the regimes change from one vector to the next throughout).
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

#include "exp_constants.h"
#include "hwy/highway.h"
#include "optimization_barriers.h"  // opaque, unfused, exact_negation_barrier, behind_branch, evaluate_for_flags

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

// The regime limits as encodings of |x|. The scalar routine compares the
// magnitude's high word; comparing the whole encoding with the limit's high
// word followed by 32 zero bits is the same test.
constexpr std::int64_t encoding_of(double v) { return std::bit_cast<std::int64_t>(v); }
constexpr std::int64_t high_word_limit(std::uint32_t high) { return static_cast<std::int64_t>(high) << 32; }

constexpr std::int64_t tiny_end = high_word_limit(constants::tiny_limit);                    // |x| < 2^-28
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

// Stage 1, the reduction x = k*ln2 + (r_hi - r_lo): t = log2_e*x_scaled +
// offset is truncated toward zero to k, as in the scalar routine (where the
// offset is +-0.5), and r = r_hi - r_lo and s = r*r are formed. x_scaled and
// offset let the mixed path give the other lanes an exact t: the one-step
// lanes (k = +-1) use 0 and +-1, which makes kd*ln2_head and kd*ln2_tail the
// scalar one-step path's +-ln2_head and +-ln2_tail; lanes of no reduction
// use 0 and 0.
HWY_INLINE void reduction_stage(D d, V x, V x_scaled, V offset, V& r_hi, V& r_lo, V& r, V& s, V32& k32) {
    const V t = hn::Add(unfused(hn::Mul(hn::Set(d, constants::log2_e), x_scaled)), offset);
    // k: the truncation toward zero to int32, which raises inexact for a
    // fractional t, as the scalar conversion does. It only feeds the final
    // scaling, so it runs beside the arithmetic.
    k32 = truncate_to_int32(t);
    // kd = k as a binary64, taken from t directly by rounding toward zero,
    // which gives the same value (|t| < 1100; t is never in (-1, 0), so kd is
    // never -0: on the general path |t| >= 2, the one-step lanes have t = +-1
    // and the neutral lanes t = +0), raises no flag, and does not wait for the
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

// y * 2^k through the exponent field: adding k*2^52 to the encoding modulo
// 2^64, which is the scalar routine's 32-bit addition of k*2^20 to the high
// word modulo 2^32 (the low word of the addend is 0, and the shift keeps the
// same 12 low bits of k).
HWY_INLINE V add_to_exponent(D d, V y, VI k_lanes) {
    const DU du;
    return hn::BitCast(d, hn::Add(hn::BitCast(du, y), hn::ShiftLeft<52>(hn::BitCast(du, k_lanes))));
}

// The scaling where every lane has k >= -1021 (see fast_lanes).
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
// scaled directly, and 1, whose product is exact and raises no flag. Both
// behind the barrier, so that the selection stays before the multiplication
// (see neutral_except).
HWY_INLINE void subnormal_scaling_operands(D d, V y, VI k_lanes, MI near_subnormal, V& operand, V& factor) {
    const DI di;
    const M m = hn::RebindMask(d, near_subnormal);
    const V scaled = add_to_exponent(d, y, hn::Add(k_lanes, hn::Set(di, constants::subnormal_k_offset)));
    operand = opaque(hn::IfThenElse(m, scaled, add_to_exponent(d, y, k_lanes)));
    factor = opaque(hn::IfThenElse(m, hn::Set(d, constants::two_pow_minus_1000), hn::Set(d, constants::one)));
}

// The scaling of any lanes of the general reduction.
HWY_INLINE V scale(D d, V y, V32 k32) {
    const DI di;
    const VI k_lanes = hn::PromoteTo(di, k32);
    const MI near_subnormal = near_subnormal_lanes(k_lanes);
    if (HWY_LIKELY(hn::AllFalse(di, near_subnormal))) {
        return add_to_exponent(d, y, k_lanes);
    }
    V operand, factor;
    subnormal_scaling_operands(d, y, k_lanes, near_subnormal, operand, factor);
    return hn::Mul(operand, factor);
}

// The three stages and the scaling, for one vector.
HWY_INLINE V reduce_and_finish(D d, V x, V x_scaled, V offset) {
    V r_hi, r_lo, r, s;
    V32 k32;
    reduction_stage(d, x, x_scaled, offset, r_hi, r_lo, r, s, k32);
    return scale(d, unscaled_result(d, r_hi, r_lo, r, correction_stage(d, r, s)), k32);
}

// The offset of the general reduction: +-0.5 with the sign of x, as the
// scalar routine's sign-indexed table gives it; one blend on the sign bit.
HWY_INLINE V rounding_offset(D d, V x) {
    return hn::IfNegativeThenElse(x, hn::Set(d, constants::signed_half[1]), hn::Set(d, constants::signed_half[0]));
}

// The operands with which the lanes of a vector that are not all in the
// general reduction enter its steps (reduction_stage's x, x_scaled and
// offset): a general lane with x itself and +-0.5; a one-step lane (k = +-1)
// with x, x_scaled = 0 and offset = +-1, for which t = +-1 exactly, which
// makes kd*ln2_head and kd*ln2_tail the scalar one-step path's +-ln2_head and
// +-ln2_tail; any other lane with 0, 0 and 0, for which every operation is
// exact and raises no flag.
// (Out-parameters: SVE's sizeless vectors cannot be members of a struct.)
HWY_INLINE void reduction_operands(D d, V x, M general, M reduced, V& x_reduced, V& x_scaled, V& offset) {
    const V zero = hn::Zero(d);
    x_reduced = neutral_except(reduced, x, zero);
    x_scaled = neutral_except(general, x, zero);
    offset = neutral_except(general, rounding_offset(d, x),
                            hn::IfThenElseZero(reduced, hn::CopySign(hn::Set(d, constants::one), x)));
}

// |x| below about 0.5*ln2 and at least 2^-28: no reduction. Like the
// general reduction, in two stages that the batch loop can run over a whole
// block each: the correction c of x (correction above), then this, e^x =
// 1 - (x*c/(c - 2) - x).
HWY_INLINE V no_reduction_result(D d, V x, V c) {
    const V quotient = hn::Div(hn::Mul(x, c), hn::Sub(c, hn::Set(d, constants::two)));
    return hn::Sub(hn::Set(d, constants::one), exact_negation_barrier(hn::Sub(quotient, x)));
}

HWY_INLINE V without_reduction(D d, V x) { return no_reduction_result(d, x, correction(d, x)); }

// A vector whose lanes are not all in the general reduction: each regime
// present is computed with neutral operands in the other lanes, and blended.
HWY_NOINLINE V mixed_regimes(D d, V x, VI magnitude, MI negative, MI general) {
    const DI di;
    const auto lanes = [d](MI m) { return hn::RebindMask(d, m); };
    const MI tiny = hn::Lt(magnitude, hn::Set(di, tiny_end));
    const MI up_to_no_reduction = hn::Lt(magnitude, hn::Set(di, no_reduction_end));
    const MI no_reduction = hn::AndNot(tiny, up_to_no_reduction);
    const MI one_step = hn::AndNot(up_to_no_reduction, hn::Lt(magnitude, hn::Set(di, one_step_end)));
    const MI reduced = hn::Or(one_step, general);

    V result = hn::Zero(d);  // complete underflow and -inf stay +0
    if (!hn::AllFalse(di, reduced)) {
        V x_reduced, x_scaled, offset;
        reduction_operands(d, x, lanes(general), lanes(reduced), x_reduced, x_scaled, offset);
        result = hn::IfThenElse(lanes(reduced), reduce_and_finish(d, x_reduced, x_scaled, offset), result);
    }
    if (!hn::AllFalse(di, no_reduction)) {
        const V x_small = neutral_except(lanes(no_reduction), x, hn::Zero(d));
        result = hn::IfThenElse(lanes(no_reduction), without_reduction(d, x_small), result);
    }
    if (!hn::AllFalse(di, tiny)) {
        // e^x rounds to 1 + x. big_value + x raises inexact for every x != 0,
        // even where 1 + x is exact; the scalar routine's comparison of the
        // sum with 1 is always true.
        const V x_tiny = neutral_except(lanes(tiny), x, hn::Zero(d));
        evaluate_for_flags(hn::Add(opaque(hn::Set(d, constants::big_value)), x_tiny));
        result = hn::IfThenElse(lanes(tiny), hn::Add(hn::Set(d, constants::one), x_tiny), result);
    }
    const MI beyond = hn::Not(hn::Or(up_to_no_reduction, reduced));
    if (!hn::AllFalse(di, beyond)) {
        const VI infinity = hn::Set(di, infinity_encoding);
        const MI nan = hn::Gt(magnitude, infinity);
        if (!hn::AllFalse(di, nan)) {
            // Quieted by the addition, which raises invalid for a signaling NaN.
            const V x_nan = neutral_except(lanes(nan), x, hn::Zero(d));
            result = hn::IfThenElse(lanes(nan), hn::Add(x_nan, x_nan), result);
        }
        const MI positive_beyond = hn::AndNot(negative, beyond);
        const MI overflow = hn::And(positive_beyond, hn::Lt(magnitude, infinity));
        if (!hn::AllFalse(di, overflow)) {
            // Overflow and inexact; +inf or the largest finite value,
            // depending on the rounding direction. The other lanes square 1.
            const V big = neutral_except(lanes(overflow), hn::Set(d, constants::big_value), hn::Set(d, constants::one));
            result = hn::IfThenElse(lanes(overflow), hn::Mul(big, big), result);
        }
        // e^+inf = +inf, with no flag.
        result = hn::IfThenElse(lanes(hn::And(positive_beyond, hn::Eq(magnitude, infinity))), x, result);
    }
    return result;
}

// Whether every lane takes the general reduction with k >= -1021, so that
// the scaling needs no check: 1.5*ln2 <= |x| <= 708. For |x| <= 708,
// log2_e*|x| + 0.5 < 1021.94, so k >= -1021. Lanes beyond, up to the
// thresholds, take the general reduction too, through exp_lanes.
constexpr std::int64_t fast_limit = encoding_of(708.0);
static_assert(fast_limit < positive_reduction_limit && fast_limit < negative_reduction_limit);

// Whether lowest <= |x| <= highest (as encodings) on every lane, as one
// comparison: magnitude - lowest, taken modulo 2^64 and offset by 2^63, is
// below the offset range's end exactly when it lies in [0, highest - lowest]
// unsigned.
template <std::int64_t lowest, std::int64_t highest>
HWY_INLINE bool all_magnitudes_within(D d, V x) {
    const DI di;
    (void)d;
    constexpr std::uint64_t flip = 0x8000000000000000u;
    constexpr std::int64_t shifted_start = static_cast<std::int64_t>(flip - static_cast<std::uint64_t>(lowest));
    constexpr std::int64_t shifted_end = static_cast<std::int64_t>(static_cast<std::uint64_t>(highest - lowest) + 1 + flip);
    const VI magnitude = hn::And(hn::BitCast(di, x), hn::Set(di, INT64_MAX));
    return hn::AllTrue(di, hn::Lt(hn::Add(magnitude, hn::Set(di, shifted_start)), hn::Set(di, shifted_end)));
}

HWY_INLINE bool fast_lanes(D d, V x) { return all_magnitudes_within<one_step_end, fast_limit>(d, x); }

// Whether every lane takes one of the reductions with k >= -1021, or no
// reduction: 2^-28 <= |x| <= 708.
HWY_INLINE bool reduced_or_small_lanes(D d, V x) { return all_magnitudes_within<tiny_end, fast_limit>(d, x); }

// Whether every lane takes the no-reduction regime: 2^-28 <= |x| and the
// high word of |x| at most the one-step regime's lower limit.
HWY_INLINE bool no_reduction_lanes(D d, V x) { return all_magnitudes_within<tiny_end, no_reduction_end - 1>(d, x); }

// e^x on every lane, any regimes.
HWY_INLINE V exp_lanes(D d, V x) {
    const DI di;
    const VI encoding = hn::BitCast(di, x);
    const VI magnitude = hn::And(encoding, hn::Set(di, INT64_MAX));
    const MI negative = hn::Lt(encoding, hn::Zero(di));
    const VI limit =
        hn::IfThenElse(negative, hn::Set(di, negative_reduction_limit), hn::Set(di, positive_reduction_limit));
    const MI general = hn::AndNot(hn::Gt(magnitude, limit), hn::Gt(magnitude, hn::Set(di, one_step_end - 1)));
    if (HWY_LIKELY(hn::AllTrue(di, general))) {
        const V reduced = behind_branch(x);
        return reduce_and_finish(d, reduced, reduced, rounding_offset(d, reduced));
    }
    return mixed_regimes(d, x, magnitude, negative, general);
}

}  // namespace
}  // namespace math_kernel::batch::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
