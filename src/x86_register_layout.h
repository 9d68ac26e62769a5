// SPDX-License-Identifier: MIT
// The routine's integer steps kept in vector registers, on x86 with SSE2.
//
// The reduction computes k, an integer, from a binary64, and the scaling adds
// k to the result's exponent field. Done as the portable forms in
// exp_sequence.h say, each of those steps travels from the vector register of
// the binary64 to an integer register and back. These forms compute exactly
// the same values with packed instructions in the vector register itself;
// only the registers differ, never a bit of a result or a flag.
// (They are not noexcept: GCC with -ftrapping-math would then refer to the C++
// personality routine, a second global symbol in the library.)

#ifndef MATH_KERNEL_X86_REGISTER_LAYOUT_H
#define MATH_KERNEL_X86_REGISTER_LAYOUT_H

#if !defined(__SSE2__) || !(defined(__x86_64__) || defined(__i386__))
#error "x86_register_layout.h needs x86 with SSE2"
#endif

#include <emmintrin.h>

#include <cstdint>

#include "exp_constants.h"
#include "sign_table.h"

namespace math_kernel::detail {
namespace {

struct x86_register_layout {
    // k as 32-bit integers in lane 0 of a vector register, zeros in the other
    // lanes.
    using k_register = __m128i;
    // k and kd = k as a binary64, from the truncation of log2_e * x + offset.
    struct truncation {
        k_register k_lanes;
        double kd;
    };

    // log2_e * x + offset, offset = +-0.5 with the sign of x, with 0.0 in the
    // upper lane. The multiplication and the addition are written out as the
    // scalar instructions they are: the destination is the constant, loaded
    // with zeros above it, and mulsd and addsd keep the destination's upper
    // lane and read only lane 0 of their source. (_mm_set_sd would spend an instruction clearing the upper lane
    // of x and of the offset, the first on the critical path.) Being asm, the
    // product also cannot be fused with the addition, as with unfused().
    [[gnu::always_inline]] static __m128d scaled_plus_offset(double x) {
        const double offset = by_sign(exp_constants::signed_half, x);
        // An integer load: zeros above the constant without a floating-point
        // operation (Clang under FENV_ACCESS would build the 0.0 with a
        // conversion).
        __m128d product =
            _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&exp_constants::log2_e)));
        // volatile: their results depend on the rounding direction and they
        // raise flags, which the compiler cannot see in asm. Were the routine
        // inlined into a caller that changes the rounding direction between
        // two calls, plain asm with equal inputs could be merged or moved
        // across the change.
#if defined(__AVX__)
        __asm__ volatile("vmulsd %1, %0, %0" : "+x"(product) : "x"(x));
        __asm__ volatile("vaddsd %1, %0, %0" : "+x"(product) : "x"(offset));
#else
        __asm__ volatile("mulsd %1, %0" : "+x"(product) : "x"(x));
        __asm__ volatile("addsd %1, %0" : "+x"(product) : "x"(offset));
#endif
        return product;
    }

    // k = t truncated toward zero to a signed 32-bit integer, and kd = k as a
    // binary64. The scalar pair cvttsd2si/cvtsi2sd goes through an integer
    // register and back; the packed pair cvttpd2dq/cvtdq2pd stays in the
    // vector register and is shorter on the critical path (docs/performance.md).
    // t arrives with 0.0 in its upper lane, so the packed forms convert
    // nothing else and raise no flag of their own.
    //
    // With SSE4.1 (-msse4.1, -march=x86-64-v2 or newer) kd comes from t
    // directly: roundsd toward zero gives the binary64 value of trunc(t),
    // which is k exactly (|t| < 1100, never in (-1, 1) on this path, so never
    // -0.0), beside the conversion that gives k instead of after it. Its
    // precision exception is suppressed (immediate bit 3); the inexact flag of
    // the truncation is raised by cvttpd2dq as before. The source register is
    // also the destination, so roundsd waits for nothing but t. It does not
    // depend on the rounding direction or raise a flag, so its asm need not be
    // volatile.
    [[gnu::always_inline]] static truncation truncate_and_convert(__m128d t) {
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

    static std::int32_t k_value(k_register k_lanes) { return _mm_cvtsi128_si32(k_lanes); }

    // with_high_word(y, high_word(y) + k*2^20): the 32-bit addition to the
    // high word, modulo 2^32, is the 64-bit addition of k*2^52 to the whole
    // encoding, modulo 2^64, because the low word of the addend is 0 and a
    // carry out of bit 63 is dropped. Done with paddq in the register that
    // holds y, it is one instruction instead of a round trip through an
    // integer register. psllq moves the low 12 bits of k into bits 52..63 and
    // drops the rest, as the 32-bit shift by 20 drops them from the high word.
    [[gnu::always_inline]] static double add_to_exponent(double y, k_register k_lanes) {
        const __m128i addend = _mm_slli_epi64(k_lanes, 52);
#if defined(__AVX__)
        __asm__("vpaddq %1, %0, %0" : "+x"(y) : "x"(addend));
#else
        __asm__("paddq %1, %0" : "+x"(y) : "x"(addend));
#endif
        return y;
    }

    static k_register k_plus(k_register k_lanes, std::int32_t offset) {
        return _mm_add_epi32(k_lanes, _mm_cvtsi32_si128(offset));
    }
    static k_register k_register_from(std::int32_t k) { return _mm_cvtsi32_si128(k); }
};

}  // namespace
}  // namespace math_kernel::detail

#endif  // MATH_KERNEL_X86_REGISTER_LAYOUT_H
