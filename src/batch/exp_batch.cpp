// SPDX-License-Identifier: MIT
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
// <cfenv> for the targets whose direction is read through it (rounding_is_symmetric);
// WebAssembly, built without a C library, rounds to nearest only.
#if !defined(__wasm__)
#include <cfenv>
#endif
#include <type_traits>

#include "batch/batch_targets.h"
#include "math_kernel.h"
#include "math_kernel_batch.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "batch/exp_batch.cpp"
#include "hwy/foreach_target.h"  // re-includes this file per instruction set

#include "batch/exp_lanes-inl.h"
#include "hwy/cache_control.h"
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
// The layout. The array is evaluated in blocks of 256 elements, step by
// step over the whole block rather than vector by vector: first the
// reduction of every vector into buffers, then, in a second loop, the
// correction of each vector interleaved with the quotient, final sum and
// scaling of a vector a few places behind. A vector's path is one long chain
// in which nearly every operation waits for the one before; the iterations
// of each step's loop are independent, so the core overlaps many vectors and
// is held back by its execution units instead. The buffers (a few KiB) stay
// in the L1 cache. Every lane still performs exactly the scalar routine's
// operations for its argument, in the same order; only the work of different
// lanes is laid out differently.
//
// The paths: which vectors go where, and why (ns per element, AMD Zen 5,
// AVX2 / AVX-512, 4096 elements; docs/performance.md, the batch part, has
// the runs and the commands):
//
//   path           takes                                 why
//   straight       from a block's start, the vectors     no blend: the general reduction on the
//                  whose lanes all have 0.5*ln2 < |x|    arguments as they are (exp_lanes-inl.h,
//                  <= 708, or (symmetric direction)      the proof before reduced_lanes, says
//                                                        why that is exact); blending them
//                  2^-28 <= |x| <= 0.3466: the general,  instead cost [-1, 1] 0.86 -> 1.12 and
//                  one-step and k = 0 reductions         0.56 -> 0.78
//   blended        the rest of the block, any regimes    one classification (reduced_lanes): the
//                                                        reduction on every lane but tiny and
//                                                        beyond ones, which are neutral there and
//                                                        get their results in the finishing step
//                                                        (finish_unreduced_lanes); under directed
//                                                        rounding the lanes of no reduction take
//                                                        their own formula there. Replaced sorting
//                                                        by regime: stream 2.80 -> 2.09, 2.12 ->
//                                                        1.54; [-1, 1] rounding upward 0.99 ->
//                                                        about 0.9 (AVX-512)
//   no_reduction   a block that starts with vectors      no reduction stage, no scaling: [-0.3,
//                  whose lanes all have 2^-28 <= |x|     0.3] 0.57 / 0.33 against 0.86 / 0.54
//                  <= 0.5*ln2, while they last           straight
//   last block     the elements after the last whole     copied into whole vectors, the partial
//                  block, when the array ends in a       one padded (evaluate): a partial vector
//                  partial vector                        on its own cost about 60 ns a call
//
// The straight path tests first whether every lane is general (one range),
// then whether straight_lanes accepts it (two ranges): for arrays of general
// arguments the cheaper test saves 3 of the 60 instructions per AVX2 vector
// (callgrind: 124 412 -> 118 044 in two calls on the general array).
//
// The rounding direction is read once per call (rounding_is_symmetric):
// lanes of no reduction finish as reduced lanes with k = 0 only under the
// symmetric directions, round-to-nearest and toward zero, where that gives
// their bits and flags (the proof before reduced_lanes, exp_lanes-inl.h);
// under the directed ones they take their own formula.

// Elements per block: a whole number of vectors on every target (the lane
// counts are powers of two up to 32), 2 KiB per buffer.
constexpr std::size_t block_elements = 256;
// How many vectors the finishing step trails the correction by: enough for
// a vector's correction to be ready by the time the vector is finished.
constexpr std::size_t finish_lag_vectors = 8;

struct block_buffers {
    HWY_ALIGN double r_hi[block_elements];
    HWY_ALIGN double r_lo[block_elements];
    HWY_ALIGN double r[block_elements];
    HWY_ALIGN double s_then_c[block_elements];  // s = r*r, then the correction c
    HWY_ALIGN std::int32_t k[block_elements];
    // Per vector of the blended loop: whether it has lanes the reduction
    // does not finish (at most block_elements / lanes are used).
    bool unreduced[block_elements];
};

// What the reduction loops found in a block.
struct reduced_block {
    bool direct_scaling;       // every lane has k >= -1021
    bool own_formula;          // directed rounding, and lanes of no reduction in the blended loop
    std::size_t blended_from;  // the first element the blended loop took (count if none)
};

// Whether the current rounding direction is symmetric, o(-v) = -o(v):
// round-to-nearest or toward zero. Read from the register that governs the
// vector arithmetic itself: on x86 the MXCSR (fegetround may report the x87
// control word, which SSE and AVX do not use), on aarch64 the FPCR.
// WebAssembly rounds to nearest only.
HWY_INLINE bool rounding_is_symmetric() {
#if HWY_ARCH_X86
    const unsigned direction = (_mm_getcsr() >> 13) & 3u;  // 0 nearest, 1 down, 2 up, 3 toward zero
    return direction == 0 || direction == 3;
#elif HWY_ARCH_ARM_A64
    std::uint64_t fpcr;
    __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
    const std::uint64_t direction = (fpcr >> 22) & 3u;  // 0 nearest, 1 up, 2 down, 3 toward zero
    return direction == 0 || direction == 3;
#elif HWY_ARCH_WASM
    return true;
#else
    const int direction = std::fegetround();
    return direction == FE_TONEAREST
#if defined(FE_TOWARDZERO)
           || direction == FE_TOWARDZERO
#endif
        ;
#endif
}

// Step 1, the reduction, of one vector into the buffers at element i.
HWY_INLINE void reduce_into(D d, V x, V offset, block_buffers& b, std::size_t i) {
    V r_hi, r_lo, r, s;
    V32 k32;
    reduction_stage(d, x, offset, r_hi, r_lo, r, s, k32);
    hn::Store(r_hi, d, b.r_hi + i);
    hn::Store(r_lo, d, b.r_lo + i);
    hn::Store(r, d, b.r + i);
    hn::Store(s, d, b.s_then_c + i);
    hn::StoreU(k32, D32(), b.k + i);
}

// Step 1 for the block x[0, count), in three loops, each from where the one
// before stopped: straight as long as every lane is general (the cheaper
// test), then straight as long as straight_lanes allows, then blended for
// the rest of the block, marking the vectors with lanes the reduction does
// not finish (b.unreduced).
HWY_INLINE reduced_block reduce_block(D d, const double* x, std::size_t count, bool k_zero_reduction,
                                      block_buffers& b) {
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    for (; i < count; i += lanes) {
        const V v = hn::LoadU(d, x + i);
        if (HWY_UNLIKELY(!general_lanes(v))) {
            break;
        }
        const V general = behind_branch(v);
        reduce_into(d, general, rounding_offset(d, general), b, i);
    }
    for (; i < count; i += lanes) {
        const V v = hn::LoadU(d, x + i);
        if (HWY_UNLIKELY(!straight_lanes(v, k_zero_reduction))) {
            break;
        }
        const V straight = behind_branch(v);
        reduce_into(d, straight, rounding_offset(d, straight), b, i);
    }
    const std::size_t blended_from = i;
    V32 lowest_k = hn::Zero(D32());
    M own_formula = hn::RebindMask(d, hn::Lt(hn::Zero(DI()), hn::Zero(DI())));  // none yet
    for (; i < count; i += lanes) {
        const V v = hn::LoadU(d, x + i);
        const M reduced = reduced_lanes(v);
        V x_reduced, offset;
        reduction_operands(d, v, reduced, x_reduced, offset);
        reduce_into(d, x_reduced, offset, b, i);
        lowest_k = hn::Min(lowest_k, hn::LoadU(D32(), b.k + i));
        if (!k_zero_reduction) {
            own_formula = hn::Or(own_formula, own_formula_lanes(v));
        }
        b.unreduced[i / lanes] = !hn::AllTrue(d, reduced);
    }
    return {hn::AllFalse(D32(), hn::Lt(lowest_k, hn::Set(D32(), constants::lowest_direct_k))),
            !hn::AllFalse(d, own_formula), blended_from};
}

// Steps 2 and 3: the correction of every reduced vector, in place of s;
// then the quotient, the final sum and the scaling, into y. With
// direct_scaling every lane has k >= -1021.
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
//
// With own_formula (directed roundings only), the lanes of no reduction in
// the blended part take their own formula in stage 3 (unscaled_result with
// own_formula).
// With blended, the vectors the blended loop marked get the results of
// their other lanes (finish_unreduced_lanes) in the same step, before the
// store: from x,
// which still holds them (where y is x, the element is written only here).
// Those lanes were neutral in the reduction, with k = 0 and a factor of 1,
// so the multiplication after the loop leaves their results as they are
// (exactly, and without a flag: their NaNs are quiet by then).
template <bool direct_scaling, bool blended, bool own_formula>
HWY_INLINE void correct_and_finish_block(D d, const double* x, std::size_t count, reduced_block blocks,
                                         bool k_zero_reduction, block_buffers& b, double* y) {
    const std::size_t lanes = hn::Lanes(d);
    const D32 d32;
    const auto correct = [&](std::size_t i) {
        hn::Store(correction_stage(d, hn::Load(d, b.r + i), hn::Load(d, b.s_then_c + i)), d, b.s_then_c + i);
    };
    const auto finish = [&](std::size_t i) {
        const V r_hi = hn::Load(d, b.r_hi + i), r_lo = hn::Load(d, b.r_lo + i), r = hn::Load(d, b.r + i);
        const V c = hn::Load(d, b.s_then_c + i);
        const V e_r = own_formula && i >= blocks.blended_from
                          ? unscaled_result(d, r_hi, r_lo, r, c, own_formula_lanes(hn::LoadU(d, x + i)))
                          : unscaled_result(d, r_hi, r_lo, r, c);
        const V32 k32 = hn::LoadU(d32, b.k + i);
        V result;
        if (direct_scaling) {
            result = scale_directly(d, e_r, k32);
        } else {
            // The operands of the last multiplication: the operand into y,
            // the factor in place of r_lo, which this vector no longer needs.
            const VI k_lanes = hn::PromoteTo(DI(), k32);
            V factor;
            subnormal_scaling_operands(d, e_r, k_lanes, near_subnormal_lanes(k_lanes), result, factor);
            hn::Store(factor, d, b.r_lo + i);
        }
        if (blended && i >= blocks.blended_from && b.unreduced[i / lanes]) {
            result = finish_unreduced_lanes(d, hn::LoadU(d, x + i), result);
        }
        hn::StoreU(result, d, y + i);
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

// The no_reduction path over the vectors of x[0, count), in the same two
// steps as the reduction, as long as every lane has 2^-28 <= |x| below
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
        if (HWY_UNLIKELY(!no_reduction_lanes(v))) {
            break;
        }
        hn::Store(correction(d, behind_branch(v)), d, b.s_then_c + n);
    }
    for (std::size_t i = 0; i < n; i += lanes) {
        hn::StoreU(no_reduction_result(d, hn::LoadU(d, x + i), hn::Load(d, b.s_then_c + i)), d, y + i);
    }
    return n;
}

// Asks for the cache lines of x[from, to) and y[from, to), the elements
// after the block being evaluated. In arrays read from memory the core
// otherwise waits on the loads of each block's first step and on each
// store's fetch of its line of y: the processor's own prefetchers did not
// keep up with this layout (a whole block read, then a whole block
// written), though they do with a peer's loop of one vector at a time. A
// hint changes no operation, so no result and no flag.
//
// Measured with both builds in one process (AVX-512, Zen 5, 10^6 elements,
// the next of 8 copies every call, so from memory), time with the hints
// over time without: general 0.59, [-1, 1] 0.70, softmax logits 0.56; the
// hints for x alone 0.91-1.05, for y alone 0.90-0.96. With the arrays in
// the caches they cost 5-12 % (4096 to 2^19 elements, in L2 or L3), so
// they are given only from prefetch_from_elements on (2 MiB each way).
// Issued all at once, unrolled, they cost less in the caches (3-4 %) but
// made arrays from memory slower than no hints at all (1.2-1.4); asked for
// a vector's lines at a time inside the finishing loops, they cost 13-23 %
// in the caches and were slower from memory than this loop.
constexpr std::size_t prefetch_from_elements = std::size_t{1} << 18;
HWY_INLINE void prefetch_elements(const double* x, double* y, std::size_t from, std::size_t to) {
    constexpr std::size_t line_elements = 64 / sizeof(double);
    for (std::size_t j = from; j < to; j += line_elements) {
        hwy::Prefetch(x + j);
        hwy::Prefetch(y + j);
    }
}

// The blocks of x[0, n), n a whole number of vectors, into y.
HWY_INLINE void evaluate_vectors(D d, const double* x, double* y, std::size_t n, bool k_zero_reduction,
                                 block_buffers& b) {
    // The hints cover the elements before this one (all of them in an
    // array below prefetch_from_elements: none is asked for).
    std::size_t prefetched = n < prefetch_from_elements ? n : 0;
    for (std::size_t i = 0; i < n;) {
        const std::size_t count = HWY_MIN(block_elements, n - i);
        // The next block's lines, while this one is evaluated.
        const std::size_t ahead = HWY_MIN(i + count + block_elements, n);
        prefetch_elements(x, y, HWY_MAX(prefetched, i + count), ahead);
        prefetched = HWY_MAX(prefetched, ahead);
        const std::size_t unreduced_run = evaluate_no_reduction_block(d, x + i, y + i, count, b);
        if (unreduced_run != 0) {
            i += unreduced_run;
            continue;
        }
        const reduced_block reduced = reduce_block(d, x + i, count, k_zero_reduction, b);
        const auto finish = [&](auto direct_scaling, auto blended, auto own_formula) {
            correct_and_finish_block<direct_scaling(), blended(), own_formula()>(d, x + i, count, reduced,
                                                                               k_zero_reduction, b, y + i);
        };
        using yes = std::true_type;
        using no = std::false_type;
        if (reduced.blended_from == count) {  // straight throughout, so direct scaling
            finish(yes(), no(), no());
        } else if (reduced.own_formula) {
            reduced.direct_scaling ? finish(yes(), yes(), yes()) : finish(no(), yes(), yes());
        } else {
            reduced.direct_scaling ? finish(yes(), yes(), no()) : finish(no(), yes(), no());
        }
        i += count;
    }
}

// An array that ends in a partial vector has its last block (the 1 to
// block_elements elements after the last whole block, the partial vector
// among them) copied into a buffer of whole vectors and evaluated there like
// any block, so that nothing is read or written outside the arrays and the
// partial vector's chain overlaps the others'. The spare lanes hold copies
// of the last element: evaluating an element again gives its result again
// and raises its flags again, which are sticky, so the call raises what the
// scalar calls raise; and the copies take the path their neighbour takes
// (the straight one in an array of general arguments). Evaluated on its own
// after the blocks, in a buffer with spare lanes of +0 filled and emptied
// by memcpy, the partial vector was one chain that nothing overlapped: ns
// per call before and after (AVX-512, Zen 5, in L1), 1 element 52 and 29,
// 9 elements 61 and 39, 100 elements 132 and 118; 8 elements 21 both.
void evaluate(const double* x, double* y, std::size_t n) {
    const D d;
    const std::size_t lanes = hn::Lanes(d);
    const bool k_zero_reduction = rounding_is_symmetric();
    block_buffers b;
    if (n % lanes == 0) {
        evaluate_vectors(d, x, y, n, k_zero_reduction, b);
        return;
    }
    // The elements before the last block, which then holds 1 to
    // block_elements elements.
    const std::size_t head = (n - 1) / block_elements * block_elements;
    evaluate_vectors(d, x, y, head, k_zero_reduction, b);
    HWY_ALIGN double last_block[block_elements];
    const std::size_t rest = n - head;
    const std::size_t padded = (rest + lanes - 1) / lanes * lanes;
    const std::size_t whole = rest / lanes * lanes;
    for (std::size_t i = 0; i < whole; i += lanes) {
        hn::Store(hn::LoadU(d, x + head + i), d, last_block + i);
    }
    for (std::size_t i = whole; i < padded; ++i) {
        last_block[i] = x[head + HWY_MIN(i, rest - 1)];
    }
    evaluate_vectors(d, last_block, last_block, padded, k_zero_reduction, b);
    for (std::size_t i = 0; i < whole; i += lanes) {
        hn::StoreU(hn::Load(d, last_block + i), d, y + head + i);
    }
    for (std::size_t i = whole; i < rest; ++i) {
        y[head + i] = last_block[i];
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
