// __ieee754_exp_batch: the loop over the array, compiled once per instruction
// set, and the choice among them at run time.
//
// Highway re-includes this file once for each instruction set in
// batch_targets.h (foreach_target.h), each time inside that set's namespace
// and with that set's target attributes. The choice is made on the first
// call, from what the CPU and the operating system support.

// First: the refusals and pragmas must cover the inline code of every header,
// Highway's and the compiler's intrinsics among them.
#include "floating_point_discipline.h"

#if !(defined(__GNUC__) || defined(__clang__))
#error "math_kernel_batch: needs GCC or Clang, whose asm statements keep the vector operations as written."
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "batch/batch_targets.h"
#include "math_kernel.h"
#include "math_kernel_batch.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "batch/exp_batch.cpp"
#include "hwy/foreach_target.h"  // re-includes this file per instruction set

#include "batch/exp_lanes-inl.h"
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace math_kernel::batch::HWY_NAMESPACE {
namespace {

#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
// The fallback: the scalar routine itself, element by element.
void evaluate(const double* x, double* y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = __ieee754_exp(x[i]);
    }
}
#else
// The array is evaluated in blocks of a few hundred elements, step by step
// over the whole block rather than vector by vector: first the reduction of
// every vector into buffers, then, in a second loop, the correction of each
// vector interleaved with the quotient, final sum and scaling of a vector a
// few places behind. A vector's general path is one long chain in which
// nearly every operation waits for the one before, and vector after vector
// such chains fill the out-of-order core's scheduler with waiting work; the
// iterations of each step's loop are independent, so the core overlaps
// many vectors and is held back by its execution units instead. The buffers
// (a few KiB) stay in the L1 cache. Every lane still performs exactly the
// operations of reduce_and_finish(), in the same order; only the work of
// different lanes is laid out differently.
//
// Arrays of values in an interval, as users pass them, have straight paths
// of their own in the same two steps: vectors of small arguments only (no
// reduction), and vectors that mix no reduction, the one-step and the
// general reduction (the lanes of no reduction neutral in the reduction,
// and finished without it after the block). One or two vectors of other
// regimes among those take the blended regimes.
//
// A block in which three vectors in a row take none of the straight paths
// is sorted by regime from there, with compressing permutations: the general and
// one-step reductions with a normal result, the general reduction of
// arguments whose results may be subnormal, the arguments beyond the
// reductions (NaNs, infinities, overflow, complete underflow), and the small
// ones. Each group is evaluated on its own, the two reductions through the
// same steps as above, the small ones through the no-reduction steps where
// no lane is below 2^-28, the rest vector by vector with the blended
// regimes (few of them in each vector now), and the results are written back to
// their positions. The last vector of a group is filled up with copies of
// the group's last element, which raise the flags that element raises and
// no other: a call's flags are the union of its elements' flags, and the
// order in which they are raised is not observable.

// Elements per block: a whole number of vectors on every target (the lane
// counts are powers of two up to 32), 2 KiB per buffer.
constexpr std::size_t block_elements = 256;
// How many vectors the finishing step trails the correction by: enough for
// a vector's correction to be ready by the time the vector is finished.
constexpr std::size_t finish_lag_vectors = 8;
// Up to how many consecutive vectors that take none of the straight paths
// are evaluated one by one with the blended regimes rather than sorted with
// the rest of their block.
constexpr std::size_t blended_run_vectors = 2;
// Room for the whole vector a compressing store may write past the count.
constexpr std::size_t buffer_elements = block_elements + HWY_MAX_BYTES / sizeof(double);

struct block_buffers {
    HWY_ALIGN double r_hi[buffer_elements];
    HWY_ALIGN double r_lo[buffer_elements];
    HWY_ALIGN double r[buffer_elements];
    HWY_ALIGN double s_then_c[buffer_elements];  // s = r*r, then the correction c
    HWY_ALIGN std::int32_t k[buffer_elements];
};

// Step 1, the reduction, of one vector into the buffers at element i.
HWY_INLINE void reduce_into(D d, V x, V x_scaled, V offset, block_buffers& b, std::size_t i) {
    V r_hi, r_lo, r, s;
    V32 k32;
    reduction_stage(d, x, x_scaled, offset, r_hi, r_lo, r, s, k32);
    hn::Store(r_hi, d, b.r_hi + i);
    hn::Store(r_lo, d, b.r_lo + i);
    hn::Store(r, d, b.r + i);
    hn::Store(s, d, b.s_then_c + i);
    hn::StoreU(k32, D32(), b.k + i);
}

// Step 1 for the vectors of x[0, count) as long as every lane has
// 1.5*ln2 <= |x| <= 708 (fast_lanes). Returns how many elements it reduced:
// fewer than count when a vector fails fast_lanes, whose elements the caller
// must then evaluate otherwise.
HWY_INLINE std::size_t reduce_fast_block(D d, const double* x, std::size_t count, block_buffers& b) {
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t i = 0; i < count; i += lanes) {
        const V v = hn::LoadU(d, x + i);
        if (HWY_UNLIKELY(!fast_lanes(d, v))) {
            return i;
        }
        const V fast = behind_branch(v);
        reduce_into(d, fast, fast, rounding_offset(d, fast), b, i);
    }
    return count;
}

// Step 1 for a vector whose lanes each take the general reduction with
// k >= -1021, the one-step reduction or no reduction, with the operands of
// reduction_operands (lanes of no reduction neutral). Returns the mask of
// the lanes that take a reduction.
HWY_INLINE M reduce_blended_into(D d, V v, block_buffers& b, std::size_t i) {
    const DI di;
    const VI magnitude = hn::And(hn::BitCast(di, v), hn::Set(di, INT64_MAX));
    const M general = hn::RebindMask(d, hn::Gt(magnitude, hn::Set(di, one_step_end - 1)));
    const M reduced = hn::RebindMask(d, hn::Gt(magnitude, hn::Set(di, no_reduction_end - 1)));
    V x_reduced, x_scaled, offset;
    reduction_operands(d, v, general, reduced, x_reduced, x_scaled, offset);
    reduce_into(d, x_reduced, x_scaled, offset, b, i);
    return reduced;
}

// Step 1 for compressed elements that each take the general reduction or the
// one-step reduction.
HWY_INLINE void reduce_sorted_block(D d, const double* x, std::size_t count, block_buffers& b) {
    const std::size_t lanes = hn::Lanes(d);
    for (std::size_t i = 0; i < count; i += lanes) {
        reduce_blended_into(d, hn::Load(d, x + i), b, i);
    }
}

// The vectors of a block that hold lanes of no reduction among lanes of the
// reductions: their arguments and their places in the block.
struct small_lanes {
    HWY_ALIGN double x[block_elements];
    std::size_t at[block_elements];  // at most block_elements / lanes are used
    std::size_t count = 0;  // vectors
};

// Step 1 for the vectors of x[0, count) as long as every lane takes the
// one-step reduction, the general one with k >= -1021, or no reduction
// (reduced_or_small_lanes), for arrays whose vectors mix them. Lanes of no
// reduction enter the reduction as neutral lanes (x = 0, for which every
// operation is exact and raises nothing); the vectors that hold any are
// kept in `small`, with their arguments, for finish_small_lanes. Returns how
// many elements it reduced.
HWY_INLINE std::size_t reduce_mixed_block(D d, const double* x, std::size_t count, block_buffers& b,
                                          small_lanes& small) {
    const std::size_t lanes = hn::Lanes(d);
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i < count; i += lanes) {
        const V loaded = hn::LoadU(d, x + i);
        if (HWY_UNLIKELY(!reduced_or_small_lanes(d, loaded))) {
            break;
        }
        const V v = behind_branch(loaded);
        const M reduced = reduce_blended_into(d, v, b, i);
        // Kept without a branch: the next slot is written every time and
        // taken only when the vector has a lane of no reduction.
        hn::Store(v, d, small.x + kept * lanes);
        small.at[kept] = i;
        kept += hn::AllTrue(d, reduced) ? 0 : 1;
    }
    small.count = kept;
    return i;
}

// The lanes of no reduction that reduce_mixed_block left, into y, which
// holds the block's results from the finishing step: e^x without reduction
// on those lanes, the other lanes neutral (0) and left as they are.
HWY_INLINE void finish_small_lanes(D d, const small_lanes& small, double* y) {
    const std::size_t lanes = hn::Lanes(d);
    const DI di;
    for (std::size_t j = 0; j < small.count; ++j) {
        const V v = hn::Load(d, small.x + j * lanes);
        const VI magnitude = hn::And(hn::BitCast(di, v), hn::Set(di, INT64_MAX));
        const M no_reduction = hn::RebindMask(d, hn::Lt(magnitude, hn::Set(di, no_reduction_end)));
        const V e_x = without_reduction(d, neutral_except(no_reduction, v, hn::Zero(d)));
        double* at = y + small.at[j];
        hn::StoreU(hn::IfThenElse(no_reduction, e_x, hn::LoadU(d, at)), d, at);
    }
}

// Steps 2 and 3: the correction of every reduced vector, in place of s;
// then the quotient, the final sum and the scaling, into y. With
// direct_scaling every lane has k >= -1021 (the fast block).
//
// The two are interleaved with a lag: each iteration corrects vector i and
// finishes vector i - lag, whose correction is done. Run one after the
// other, the finishing loop would wait on the divider while the adders idle,
// and the correcting loop the other way round; fused without a lag, each
// iteration would be one long chain again.
//
// Without direct_scaling, the scaling's last multiplication, the one that
// rounds into the subnormal range, is left out of the loop and done over
// the block afterwards, in a loop of its own: a multiplication with a
// subnormal result takes a slow path in the processor (on the x86 cores
// measured), whose cost grows with the work in flight around it, and in the
// finishing loop dozens of operations of other vectors are. It is each
// lane's last operation, so doing it later changes no result and no flag.
template <bool direct_scaling>
HWY_INLINE void correct_and_finish_block(D d, std::size_t count, block_buffers& b, double* y) {
    const std::size_t lanes = hn::Lanes(d);
    const D32 d32;
    const auto correct = [&](std::size_t i) {
        hn::Store(correction_stage(d, hn::Load(d, b.r + i), hn::Load(d, b.s_then_c + i)), d, b.s_then_c + i);
    };
    const auto finish = [&](std::size_t i) {
        const V e_r = unscaled_result(d, hn::Load(d, b.r_hi + i), hn::Load(d, b.r_lo + i), hn::Load(d, b.r + i),
                                      hn::Load(d, b.s_then_c + i));
        const V32 k32 = hn::LoadU(d32, b.k + i);
        if (direct_scaling) {
            hn::StoreU(scale_directly(d, e_r, k32), d, y + i);
        } else {
            // The operands of the last multiplication: the operand into y,
            // the factor in place of r_lo, which this vector no longer needs.
            const VI k_lanes = hn::PromoteTo(DI(), k32);
            V operand, factor;
            subnormal_scaling_operands(d, e_r, k_lanes, near_subnormal_lanes(k_lanes), operand, factor);
            hn::StoreU(operand, d, y + i);
            hn::Store(factor, d, b.r_lo + i);
        }
    };
    const std::size_t lag = HWY_MIN(count, finish_lag_vectors * lanes);
    std::size_t i = 0;
    for (; i < lag; i += lanes) {
        correct(i);
    }
    for (; i < count; i += lanes) {
        correct(i);
        finish(i - lag);
    }
    for (i -= lag; i < count; i += lanes) {
        finish(i);
    }
    if (!direct_scaling) {
        for (i = 0; i < count; i += lanes) {
            hn::StoreU(hn::Mul(hn::LoadU(d, y + i), hn::Load(d, b.r_lo + i)), d, y + i);
        }
    }
}

// The no-reduction regime over the vectors of x[0, count), in the same two
// steps as the general path, as long as every lane has 2^-28 <= |x| below
// about 0.5*ln2 (no_reduction_lanes): first the correction of every vector
// into the buffer, then the quotient and the final difference into y.
// Returns how many elements it evaluated. x and y may be the same array:
// the second loop reads x[i] before it writes y[i].
HWY_INLINE std::size_t evaluate_no_reduction_block(D d, const double* x, double* y, std::size_t count,
                                                   block_buffers& b) {
    const std::size_t lanes = hn::Lanes(d);
    std::size_t n = 0;
    for (; n < count; n += lanes) {
        const V v = hn::LoadU(d, x + n);
        if (HWY_UNLIKELY(!no_reduction_lanes(d, v))) {
            break;
        }
        hn::Store(correction(d, behind_branch(v)), d, b.s_then_c + n);
    }
    for (std::size_t i = 0; i < n; i += lanes) {
        hn::StoreU(no_reduction_result(d, hn::LoadU(d, x + i), hn::Load(d, b.s_then_c + i)), d, y + i);
    }
    return n;
}

// The lanes of v where mask is set, in order, stored from p on; the lanes
// after them in the stored vector are unspecified. Returns their number.
// Highway's Compress and CompressStore are avoided on x86, where they are
// slow for 64-bit lanes: their permutation tables are local arrays, which
// GCC copies onto the stack at every call. A permutation from a static
// table (SSE4, AVX2) or AVX-512's compression in a register, then an
// ordinary store, is fast.
#if HWY_ARCH_X86 && (HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4)
// For each mask of the vector's 64-bit lanes, the byte (SSE4) or 32-bit lane
// (AVX2) indices that move its set lanes to the front.
constexpr std::size_t mask_lanes = HWY_TARGET == HWY_AVX2 ? 4 : 2;
constexpr std::size_t index_parts = HWY_TARGET == HWY_AVX2 ? 2 : 8;  // indices per 64-bit lane
template <typename Index>
struct compress_table {
    alignas(32) Index indices[1u << mask_lanes][mask_lanes * index_parts];
};
template <typename Index>
constexpr compress_table<Index> make_compress_table() {
    compress_table<Index> table{};
    for (unsigned mask = 0; mask < (1u << mask_lanes); ++mask) {
        unsigned next = 0;
        for (unsigned lane = 0; lane < mask_lanes; ++lane) {
            if (mask & (1u << lane)) {
                for (unsigned part = 0; part < index_parts; ++part) {
                    table.indices[mask][next++] = static_cast<Index>(index_parts * lane + part);
                }
            }
        }
    }
    return table;
}
using compress_index = std::conditional_t<HWY_TARGET == HWY_AVX2, std::uint32_t, std::uint8_t>;
constexpr compress_table<compress_index> compress_indices = make_compress_table<compress_index>();

template <class DV>
HWY_INLINE std::size_t compress_to(DV dv, hn::Vec<DV> v, hn::Mask<DV> mask, hn::TFromD<DV>* p) {
    const DI di;
    const VI all = hn::BitCast(di, v);
    const auto bits = static_cast<unsigned>(hn::detail::BitsFromMask(hn::RebindMask(di, mask)));
#if HWY_TARGET == HWY_AVX2
    const __m256i indices = _mm256_load_si256(reinterpret_cast<const __m256i*>(compress_indices.indices[bits]));
    const VI moved{_mm256_permutevar8x32_epi32(all.raw, indices)};
#else
    const __m128i indices = _mm_load_si128(reinterpret_cast<const __m128i*>(compress_indices.indices[bits]));
    const VI moved{_mm_shuffle_epi8(all.raw, indices)};
#endif
    hn::StoreU(hn::BitCast(dv, moved), dv, p);
    return static_cast<std::size_t>(__builtin_popcount(bits));
}
#elif HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
template <class DV>
HWY_INLINE std::size_t compress_to(DV dv, hn::Vec<DV> v, hn::Mask<DV> mask, hn::TFromD<DV>* p) {
    const DI di;
    const VI moved{_mm512_maskz_compress_epi64(mask.raw, hn::BitCast(di, v).raw)};
    hn::StoreU(hn::BitCast(dv, moved), dv, p);
    return hn::CountTrue(dv, mask);
}
#else
template <class DV>
HWY_INLINE std::size_t compress_to(DV dv, hn::Vec<DV> v, hn::Mask<DV> mask, hn::TFromD<DV>* p) {
    hn::StoreU(hn::Compress(v, mask), dv, p);
    return hn::CountTrue(dv, mask);
}
#endif

// Elements of a block compressed by regime: their arguments, then their
// results, and their positions in the block.
struct sorted_elements {
    HWY_ALIGN double values[buffer_elements];
    HWY_ALIGN std::int64_t at[buffer_elements];
    std::size_t count = 0;

    // Appends the lanes of v in mask, and their positions. The count is
    // passed in and out by value so that it stays in a register across the
    // loop (as a member it goes through memory at every vector, a chain of
    // store-to-load forwardings).
    HWY_INLINE static std::size_t add(D d, V v, VI positions, MI mask, double* values, std::int64_t* at,
                                      std::size_t count) {
        compress_to(DI(), positions, mask, at + count);
        return count + compress_to(d, v, hn::RebindMask(d, mask), values + count);
    }
    // Fills the last vector up with copies of the last element, which raise
    // the flags that element raises and no other; returns the padded count.
    HWY_INLINE std::size_t padded(std::size_t lanes) {
        const std::size_t whole = (count + lanes - 1) / lanes * lanes;
        for (std::size_t j = count; j < whole; ++j) {
            values[j] = values[count - 1];
        }
        return whole;
    }
    HWY_INLINE void write_back(double* y) const {
        for (std::size_t j = 0; j < count; ++j) {
            y[at[j]] = values[j];
        }
    }
};

// The general (and one-step) reduction of sorted elements, in place: with
// direct_scaling every lane has k >= -1021.
template <bool direct_scaling>
HWY_INLINE void reduce_sorted(D d, sorted_elements& e, block_buffers& b) {
    if (e.count != 0) {
        const std::size_t padded = e.padded(hn::Lanes(d));
        reduce_sorted_block(d, e.values, padded, b);
        correct_and_finish_block<direct_scaling>(d, padded, b, e.values);
    }
}

// The small elements of a sorted block, in place: runs of vectors whose
// lanes all take the no-reduction regime through its two steps, the
// vectors with a lane below 2^-28 through the blended regimes.
HWY_INLINE void small_sorted(D d, sorted_elements& e, block_buffers& b) {
    const std::size_t lanes = hn::Lanes(d);
    if (e.count != 0) {
        const std::size_t padded = e.padded(lanes);
        for (std::size_t j = 0; j < padded;) {
            j += evaluate_no_reduction_block(d, e.values + j, e.values + j, padded - j, b);
            if (j < padded) {
                hn::Store(exp_lanes(d, hn::Load(d, e.values + j)), d, e.values + j);
                j += lanes;
            }
        }
    }
}

// The other regimes of sorted elements, in place, vector by vector.
HWY_INLINE void blend_sorted(D d, sorted_elements& e) {
    const std::size_t lanes = hn::Lanes(d);
    if (e.count != 0) {
        const std::size_t padded = e.padded(lanes);
        for (std::size_t j = 0; j < padded; j += lanes) {
            hn::Store(exp_lanes(d, hn::Load(d, e.values + j)), d, e.values + j);
        }
    }
}

// The block of whole vectors x[0, count) sorted by regime: the general and
// one-step reductions whose scaling is direct (k >= -1021); the general
// reduction of x < -708, whose results may be subnormal (kept apart because
// a multiplication with a subnormal result is slow on some cores, and each
// vector holding one pays for it); the arguments beyond the reductions
// (NaNs, infinities, overflow, complete underflow); and the small ones
// (no reduction, or |x| < 2^-28). x and y may be the same array: every
// element of the block is read before any is written.
HWY_NOINLINE void evaluate_sorted_block(D d, const double* x, double* y, std::size_t count, block_buffers& b) {
    const std::size_t lanes = hn::Lanes(d);
    const DI di;
    sorted_elements direct, near_subnormal, beyond, small;
    std::size_t n_direct = 0, n_near_subnormal = 0, n_beyond = 0, n_small = 0;
    // The positions of the lanes of the vector at i, advanced by a vector's
    // lanes each step (built once: lane by lane it goes through memory).
    VI at = hn::Iota(di, 0);
    const VI step = hn::Set(di, static_cast<std::int64_t>(lanes));
    for (std::size_t i = 0; i < count; i += lanes, at = hn::Add(at, step)) {
        const V v = hn::LoadU(d, x + i);
        const VI encoding = hn::BitCast(di, v);
        const VI magnitude = hn::And(encoding, hn::Set(di, INT64_MAX));
        const MI negative = hn::Lt(encoding, hn::Zero(di));
        const VI limit =
            hn::IfThenElse(negative, hn::Set(di, negative_reduction_limit), hn::Set(di, positive_reduction_limit));
        const MI is_small = hn::Lt(magnitude, hn::Set(di, no_reduction_end));
        const MI is_beyond = hn::Gt(magnitude, limit);
        const MI may_be_subnormal =
            hn::AndNot(is_beyond, hn::And(negative, hn::Gt(magnitude, hn::Set(di, fast_limit))));
        const MI is_direct = hn::Not(hn::Or(hn::Or(is_small, is_beyond), may_be_subnormal));
        n_direct = sorted_elements::add(d, v, at, is_direct, direct.values, direct.at, n_direct);
        n_near_subnormal = sorted_elements::add(d, v, at, may_be_subnormal, near_subnormal.values, near_subnormal.at,
                                                n_near_subnormal);
        n_beyond = sorted_elements::add(d, v, at, is_beyond, beyond.values, beyond.at, n_beyond);
        n_small = sorted_elements::add(d, v, at, is_small, small.values, small.at, n_small);
    }
    direct.count = n_direct;
    near_subnormal.count = n_near_subnormal;
    beyond.count = n_beyond;
    small.count = n_small;
    reduce_sorted<true>(d, direct, b);
    reduce_sorted<false>(d, near_subnormal, b);
    blend_sorted(d, beyond);
    small_sorted(d, small, b);
    direct.write_back(y);
    near_subnormal.write_back(y);
    beyond.write_back(y);
    small.write_back(y);
}

void evaluate(const double* x, double* y, std::size_t n) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const std::size_t whole = n / lanes * lanes;
    block_buffers b;
    small_lanes small;
    for (std::size_t i = 0; i < whole;) {
        const std::size_t count = HWY_MIN(block_elements, whole - i);
        const std::size_t fast = reduce_fast_block(d, x + i, count, b);
        if (fast != 0) {
            correct_and_finish_block<true>(d, fast, b, y + i);
            i += fast;
            continue;
        }
        // Arrays of small arguments have a straight path of their own, and
        // vectors that mix the general and the one-step reduction and no
        // reduction another.
        const std::size_t unreduced = evaluate_no_reduction_block(d, x + i, y + i, count, b);
        if (unreduced != 0) {
            i += unreduced;
            continue;
        }
        const std::size_t reduced = reduce_mixed_block(d, x + i, count, b, small);
        if (reduced != 0) {
            correct_and_finish_block<true>(d, reduced, b, y + i);
            finish_small_lanes(d, small, y + i);
            i += reduced;
            continue;
        }
        // The vector here takes none of those paths. One or two such vectors
        // among regular ones (an array with a few small or special values)
        // go through the blended regimes; from three on, the block from here
        // is sorted by regime, which pays for itself only over many vectors.
        const auto regular = [&](std::size_t at) {
            const V v = hn::LoadU(d, x + at);
            return reduced_or_small_lanes(d, v);
        };
        std::size_t irregular = lanes;
        while (irregular <= blended_run_vectors * lanes && irregular < count && !regular(i + irregular)) {
            irregular += lanes;
        }
        if (irregular <= blended_run_vectors * lanes) {
            for (std::size_t j = i; j < i + irregular; j += lanes) {
                hn::StoreU(exp_lanes(d, hn::LoadU(d, x + j)), d, y + j);
            }
            i += irregular;
        } else {
            evaluate_sorted_block(d, x + i, y + i, count, b);
            i += count;
        }
    }
    if (whole < n) {
        // The last, partial vector goes through a buffer whose spare lanes
        // hold +0, for which e^x raises no flag, so that nothing is read or
        // written outside the arrays.
        constexpr std::size_t most_lanes = HWY_MAX_BYTES / sizeof(double);
        HWY_ALIGN double buffer[most_lanes] = {};
        const std::size_t rest = n - whole;
        std::memcpy(buffer, x + whole, rest * sizeof(double));
        hn::Store(exp_lanes(d, hn::Load(d, buffer)), d, buffer);
        std::memcpy(y + whole, buffer, rest * sizeof(double));
    }
}
#endif

}  // namespace
}  // namespace math_kernel::batch::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace math_kernel::batch {
HWY_EXPORT(evaluate);

// Defined in this namespace (a function with C linkage is the same function
// wherever it is declared) so that the dispatch names `evaluate` unqualified:
// when only one instruction set is compiled, as with Clang on aarch64, where
// Highway does not dispatch at run time, HWY_DYNAMIC_DISPATCH(f) becomes
// that set's N_<SET>::f, looked up from here.
extern "C" MATH_KERNEL_BATCH_API void __ieee754_exp_batch(const double* x, double* y, std::size_t n) {
    if (n == 0) {
        return;
    }
    HWY_DYNAMIC_DISPATCH(evaluate)(x, y, n);
}
}  // namespace math_kernel::batch
#endif
