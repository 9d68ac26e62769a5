// e^x for binary64, with a fixed sequence of binary64 operations.
//
// Method. x = k*ln2 + r with |r| <= ~0.5*ln2; e^r = 1 + r + r*c/(2 - c), where
// c = r - s*P(s), s = r*r, and 2 + s*P(s) approximates r*coth(r/2) on the
// reduced interval (from e^r = 1 + 2r/(r*coth(r/2) - r)). The reduced argument
// is carried as r_hi - r_lo so that the rounding error of the reduction enters
// the final sum instead of being lost. The result is scaled by 2^k by adding k
// to the biased exponent; results at or near the subnormal range are scaled
// by 2^(k+1000) first and then by 2^-1000 in one multiplication, so that the
// rounding into the subnormal range happens exactly once.
//
// Reproducibility is the point of this file: every arithmetic operation below
// is one binary64 operation, rounded by itself, executed at run time, in the
// order written. The guards and barriers that follow keep it that way when
// this file is compiled with flags we do not control.

#include "floating_point_discipline.h"

#include "exp_constants.h"
#include "math_kernel.h"
#include "word_access.h"

#include <bit>
#include <cstddef>
#include <cstdint>

// On x86 with SSE2 the reduction and the scaling keep their integer steps in
// vector registers (see truncate_and_convert and add_to_exponent below).
// Defining MATH_KERNEL_PORTABLE_LAYOUT selects the layout every other target
// uses, so that it can be tested on x86 too; the bits are the same.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(MATH_KERNEL_PORTABLE_LAYOUT)
#define MATH_KERNEL_VECTOR_INTEGER_STEPS 1
#include <emmintrin.h>
#else
#define MATH_KERNEL_VECTOR_INTEGER_STEPS 0
#endif

namespace {

using math_kernel::detail::high_word;
using math_kernel::detail::low_word;
using math_kernel::detail::with_high_word;
using namespace math_kernel::detail::exp_constants;

// ---------------------------------------------------------------------------
// Optimisation barriers.

// opaque(v) is v, but a value the optimiser cannot see into: the empty asm
// keeps it in a floating-point register and emits no instruction. Unknown
// targets fall back to a round trip through memory, which is slower but
// still correct. Soft-float ARM and wasm32 need no barrier: they have no
// fused multiply-add to contract into, and their arithmetic rounds to
// nearest only (WebAssembly has no other direction; the software routines
// ignore the direction), where the rewrites below give the same bits.
//
// unfused(a * b) makes the rounded product opaque, so it cannot be merged
// with the following addition into a fused multiply-add, whatever
// -ffp-contract or -march say.
[[gnu::always_inline]] inline double opaque(double v) noexcept {
#if defined(__GNUC__) || defined(__clang__)
#if defined(__x86_64__) || defined(__i386__)
    __asm__("" : "+x"(v));
#elif defined(__aarch64__) || (defined(__arm__) && !defined(__SOFTFP__))
    __asm__("" : "+w"(v));
#elif (defined(__riscv) && defined(__riscv_flen) && __riscv_flen >= 64) || defined(__s390__) || \
    defined(__loongarch__)
    __asm__("" : "+f"(v));
#elif defined(__powerpc__) || defined(__powerpc64__)
    __asm__("" : "+d"(v));
#elif defined(__wasm__) || defined(__SOFTFP__) || (defined(__riscv) && !defined(__riscv_flen))
    // Nothing to fuse into, and round-to-nearest only.
#else
    __asm__("" : "+m"(v));
#endif
#endif
    return v;
}

[[gnu::always_inline]] inline double unfused(double v) noexcept { return opaque(v); }

// a - b where b is the rounded result of a subtraction, a product or a
// quotient. An optimiser that assumes round-to-nearest may compute a + (-b)
// by negating b's own operation instead: a - (c - d) as a + (d - c), or
// a - p/(2 - q) as a + p/(q - 2). Under round-to-nearest and toward zero the
// rounding is symmetric and the bits are the same; upward and downward they
// are not. Passing b through the barrier leaves the optimiser nothing to
// negate but the value itself, which is exact.
[[gnu::always_inline]] inline double exact_negation_barrier(double rounded) noexcept { return opaque(rounded); }

// A read the compiler must perform at run time. Used where the value of an
// operation is known in advance and only its IEEE flags matter: without it,
// big_value * big_value would be folded at compile time (to +inf, assuming
// round-to-nearest, and without the overflow flag), and the tiny-argument
// comparison of big_value + x with 1.0 would be dropped as always true.
inline double runtime_value(const double& constant) noexcept {
    return *static_cast<const volatile double*>(&constant);
}

// ---------------------------------------------------------------------------
// Machine layout of the steps that are not binary64 arithmetic. Each helper
// computes exactly what its portable form says; only the registers differ.
// (They are not noexcept: GCC with -ftrapping-math would then refer to the C++
// personality routine, a second global symbol in the library.)

// The entry of a sign-indexed table, table[sign of x]. Entry 1 is entry 0 with
// the sign bit set (checked below), so copying the sign of x onto entry 0
// selects the same bits. It avoids an indexed load whose address waits for the
// sign to travel from the vector register of x to an integer register: the
// bit operations run beside the first multiplication, off the critical path.
// The copy is a bit operation, never a call: a freestanding build
// (-ffreestanding implies -fno-builtin) has no copysign in a C library to call.
template <std::size_t N>
[[gnu::always_inline]] inline double by_sign(const double (&table)[N], double x) {
    static_assert(N == 2);
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_copysign(table[0], x);
#else
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(table[0]) |
                                 (std::bit_cast<std::uint64_t>(x) & 0x8000000000000000u));
#endif
}
constexpr bool is_negation(double positive, double negative) {
    return std::bit_cast<std::uint64_t>(negative) == (std::bit_cast<std::uint64_t>(positive) | 0x8000000000000000u) &&
           (std::bit_cast<std::uint64_t>(positive) >> 63) == 0;
}
static_assert(is_negation(ln2_head[0], ln2_head[1]) && is_negation(ln2_tail[0], ln2_tail[1]) &&
              is_negation(signed_half[0], signed_half[1]));

// k as 32-bit integers in lane 0 of a vector register, zeros in the other
// lanes, on x86; a plain integer elsewhere.
#if MATH_KERNEL_VECTOR_INTEGER_STEPS
using k_register = __m128i;
#else
using k_register = std::int32_t;
#endif

// k and kd = k as a binary64, from the truncation of log2_e * x + offset.
struct truncation {
    k_register k_lanes;
    double kd;
};

#if MATH_KERNEL_VECTOR_INTEGER_STEPS
// k = t truncated toward zero to a signed 32-bit integer, and kd = k as a
// binary64. The scalar pair cvttsd2si/cvtsi2sd goes through an integer
// register and back; the packed pair cvttpd2dq/cvtdq2pd stays in the vector
// register and, on the AMD Zen 3 we measured, takes 6 cycles of the critical
// path instead of 13 (docs/performance.md). t arrives with 0.0 in its upper
// lane, so the packed forms convert nothing else and raise no flag of their
// own.
//
// With SSE4.1 (-msse4.1, -march=x86-64-v2 or newer) kd comes from t directly:
// roundsd toward zero gives the binary64 value of trunc(t), which is k
// exactly (|t| < 1100, never in (-1, 1) on this path, so never -0.0), in 3
// cycles and beside the conversion that gives k, instead of after it. Its
// precision exception is suppressed (immediate bit 3); the inexact flag of
// the truncation is raised by cvttpd2dq as before. The source register is
// also the destination, so roundsd waits for nothing but t. It does not
// depend on the rounding direction or raise a flag, so its asm need not be
// volatile.
[[gnu::always_inline]] inline truncation truncate_and_convert(__m128d t) {
    const __m128i k_lanes = _mm_cvttpd_epi32(t);
#if defined(__SSE4_1__)
    __m128d kd = t;
#if defined(__AVX__)
    __asm__("vroundsd $11, %0, %0, %0" : "+x"(kd));
#else
    __asm__("roundsd $11, %0, %0" : "+x"(kd));
#endif
    return {k_lanes, _mm_cvtsd_f64(kd)};
#else
    return {k_lanes, _mm_cvtsd_f64(_mm_cvtepi32_pd(k_lanes))};
#endif
}

// log2_e * x + offset, with 0.0 in the upper lane. The multiplication and
// the addition are written out as the scalar instructions they are: the
// destination is the constant, loaded with zeros above it, and mulsd and
// addsd keep the destination's upper lane and read only lane 0 of their
// source. (_mm_set_sd would spend an instruction clearing the upper lane of x
// and of the offset, the first on the critical path.) Being asm, the product
// also cannot be fused with the addition, as with unfused().
[[gnu::always_inline]] inline __m128d scaled_plus_offset(double x, double offset) {
    // An integer load: zeros above the constant without a floating-point
    // operation (Clang under FENV_ACCESS would build the 0.0 with a conversion).
    __m128d product = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&log2_e)));
    // volatile: their results depend on the rounding direction and they raise
    // flags, which the compiler cannot see in asm. Were the routine inlined
    // into a caller that changes the rounding direction between two calls,
    // plain asm with equal inputs could be merged or moved across the change.
#if defined(__AVX__)
    __asm__ volatile("vmulsd %1, %0, %0" : "+x"(product) : "x"(x));
    __asm__ volatile("vaddsd %1, %0, %0" : "+x"(product) : "x"(offset));
#else
    __asm__ volatile("mulsd %1, %0" : "+x"(product) : "x"(x));
    __asm__ volatile("addsd %1, %0" : "+x"(product) : "x"(offset));
#endif
    return product;
}

inline std::int32_t k_value(k_register k_lanes) { return _mm_cvtsi128_si32(k_lanes); }

// with_high_word(y, high_word(y) + k*2^20): the 32-bit addition to the high
// word, modulo 2^32, is the 64-bit addition of k*2^52 to the whole encoding,
// modulo 2^64, because the low word of the addend is 0 and a carry out of bit
// 63 is dropped. Done with paddq in the register that holds y, it takes one
// cycle instead of a round trip through an integer register. psllq moves the
// low 12 bits of k into bits 52..63 and drops the rest, as the 32-bit shift
// by 20 drops them from the high word.
[[gnu::always_inline]] inline double add_to_exponent(double y, k_register k_lanes) {
    const __m128i addend = _mm_slli_epi64(k_lanes, 52);
#if defined(__AVX__)
    __asm__("vpaddq %1, %0, %0" : "+x"(y) : "x"(addend));
#else
    __asm__("paddq %1, %0" : "+x"(y) : "x"(addend));
#endif
    return y;
}
inline k_register k_plus(k_register k_lanes, std::int32_t offset) {
    return _mm_add_epi32(k_lanes, _mm_cvtsi32_si128(offset));
}
inline k_register k_register_from(std::int32_t k) { return _mm_cvtsi32_si128(k); }
#else
[[gnu::always_inline]] inline double scaled_plus_offset(double x, double offset) {
    return unfused(log2_e * x) + offset;
}
[[gnu::always_inline]] inline truncation truncate_and_convert(double t) {
    const std::int32_t k = static_cast<std::int32_t>(t);
    return {k, static_cast<double>(k)};
}
inline std::int32_t k_value(k_register k) { return k; }
[[gnu::always_inline]] inline double add_to_exponent(double y, k_register k) {
    return with_high_word(y, high_word(y) + (static_cast<std::uint32_t>(k) << 20));
}
inline k_register k_plus(k_register k, std::int32_t offset) { return k + offset; }
inline k_register k_register_from(std::int32_t k) { return k; }
#endif

// c = r - s*P(s), P evaluated by Horner's rule from the innermost bracket out.
[[gnu::always_inline]] inline double correction(double r) noexcept {
    const double s = r * r;
    const double p = poly_c1 + unfused(s * (poly_c2 + unfused(s * (poly_c3 + unfused(s * (poly_c4 + unfused(s * poly_c5)))))));
    return r - unfused(s * p);
}

// From the reduced argument r_hi - r_lo and k != 0 to the result.
[[gnu::always_inline]] inline double approximate_and_scale(double r_hi, double r_lo, k_register k) {
    const double r = r_hi - r_lo;
    const double c = correction(r);
    // c, the subtrahend of 2 - c, gets no barrier: it is also an operand of
    // r * c, so negating its subtraction would mean computing it twice, and
    // Clang does not. A barrier here would cost an instruction on x86
    // (callgrind); the matrix checks the Clang builds on aarch64 and riscv64
    // in every direction.
    const double q = exact_negation_barrier((r * c) / (two - c));
    const double y = one - exact_negation_barrier((r_lo - q) - r_hi);

    // Scale by 2^k through the exponent field. y is in about [0.707, 1.414]
    // and k in [-1075, 1024], so the biased exponent stays within [1, 2046]:
    // the 32-bit addition never reaches the sign bit or forms a special value.
    if (k_value(k) >= lowest_direct_k) [[likely]] {
        return add_to_exponent(y, k);
    }
    // k in [-1075, -1022]: the result may be subnormal; round once, here.
    return add_to_exponent(y, k_plus(k, subnormal_k_offset)) * two_pow_minus_1000;
}

}  // namespace

extern "C" MATH_KERNEL_API double __ieee754_exp(double x) {
    // The sign bit is read where it is used, so that the general path does
    // not spend instructions extracting it.
    const auto sign = [x] { return high_word(x) >> 31; };
    const std::uint32_t mag_hi = high_word(x) & 0x7FFFFFFFu;

    // Large and non-finite arguments: |x| >= 709.7822265625.
    if (mag_hi >= large_argument_limit) {
        if (mag_hi >= non_finite_exponent) {
            if (((mag_hi & 0x000FFFFFu) | low_word(x)) != 0) {
                return x + x;  // NaN: quiet it, raising invalid for a signaling one
            }
            return sign() == 0 ? x : 0.0;  // e^+inf = +inf, e^-inf = +0, no flag
        }
        if (x > overflow_threshold) {
            return runtime_value(big_value) * big_value;  // overflow and inexact
        }
        if (x < underflow_threshold) {
            return 0.0;  // complete underflow: no arithmetic, no flag
        }
        // Otherwise fall through to the general reduction.
    } else if (mag_hi <= one_step_lower_limit) {
        // |x| below about 0.5*ln2: no reduction, k = 0.
        if (mag_hi < tiny_limit) {
            // |x| < 2^-28: e^x rounds to 1 + x. The sum with big_value is always
            // greater than 1; computing it raises inexact for every x != 0,
            // even where 1 + x itself is exact.
            if (runtime_value(big_value) + x > one) {
                return one + x;
            }
        }
        const double c = correction(x);
        return one - exact_negation_barrier(((x * c) / (c - two)) - x);
    }

    // Reduction with k != 0: x = k*ln2 + (r_hi - r_lo). Each branch finishes
    // on its own copy of the rest, so that the general path runs straight
    // through without a jump to a shared tail.
    if (mag_hi < one_step_upper_limit) {
        // |x| between about 0.5*ln2 and 1.5*ln2: k = +-1, one subtraction.
        return approximate_and_scale(exact_negation_barrier(x - by_sign(ln2_head, x)), by_sign(ln2_tail, x),
                                     k_register_from(1 - 2 * static_cast<std::int32_t>(sign())));
    }
    // k = x/ln2 rounded to nearest, halves away from zero: the product, then
    // the sum with +-0.5, each rounded, then truncated toward zero. The sign
    // travels in k, so the positive ln 2 parts are used for both signs.
    const truncation t = truncate_and_convert(scaled_plus_offset(x, by_sign(signed_half, x)));
    // The product is exact, so fusing it would not change the bits; r_hi is
    // the subtrahend of the final sum.
    const double r_hi = exact_negation_barrier(x - t.kd * ln2_head[0]);
    const double r_lo = unfused(t.kd * ln2_tail[0]);
    return approximate_and_scale(r_hi, r_lo, t.k_lanes);
}
