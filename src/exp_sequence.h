// SPDX-License-Identifier: MIT
// The operation sequence of e^x: the one definition that the run-time
// routine (src/e_exp.cpp) and the constexpr math_kernel::exp both run.
//
// Three other places hold the same sequence, each on purpose:
//   - src/batch/exp_lanes-inl.h runs it on the lanes of SIMD vectors, with
//     the regimes blended instead of branched; batch_test and batch_identity
//     compare it bit for bit (and flag for flag) with the scalar routine.
//   - verification/exp_model.cpp is the independent model, every operation
//     done by MPFR and written apart from this file, so that the library is
//     compared with something that shares none of its code
//     (model_agreement_test, the documented digests). Making it include or
//     generate from this file would have the tests compare the code with
//     itself.
//   - proofs/exp_error.py restates the operations in Gappa for the error
//     bounds, reading only the constants from exp_constants.h. The proofs
//     are independent of this code by design; nothing compares the two
//     orders mechanically, so a change here is made there too (the proofs'
//     --mutate runs show that a changed coefficient or order breaks them).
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
// Every arithmetic operation below is one binary64 operation, rounded by
// itself, in the order written. exp_steps is a template over the machine it
// runs on, which supplies what is not binary64 arithmetic:
//
//   - the optimisation barriers (unfused, exact_negation_barrier,
//     runtime_value): real ones for the run-time routine (src/e_exp.cpp),
//     identities for the constant evaluation, where no optimiser rewrites;
//   - the register layout of the integer steps (k_register,
//     scaled_plus_offset, truncate_and_convert, add_to_exponent, k_plus,
//     k_register_from, k_value): portable_layout below, or the vector-register
//     forms on x86, which compute the same values;
//   - the overflow result, which exists for its IEEE flags: a constant
//     evaluation has no flags and may not overflow, so there it is +inf
//     alone (the inexact sum of tiny arguments goes through runtime_value,
//     and the quieting of a NaN is chosen below by is_constant_evaluated,
//     since the compilers refuse arithmetic that makes a NaN).
//
// So the run-time routine and the constexpr math_kernel::exp share each
// operation, operand and rounding, and cannot drift apart.
//
// This header is installed (as math_kernel/detail/exp_sequence.h, beside the
// constants, the sign tables and the word views it includes) because the
// constexpr form in math_kernel.hpp needs it. Everything in it has internal linkage.

#ifndef MATH_KERNEL_EXP_SEQUENCE_H
#define MATH_KERNEL_EXP_SEQUENCE_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "exp_constants.h"
#include "sign_table.h"
#include "word_access.h"

namespace math_kernel::detail {
namespace {

// The integer steps in plain integers: the layout of every target but x86,
// and of the constant evaluation.
template <class Barriers>
struct portable_layout {
    using k_register = std::int32_t;
    // k and kd = k as a binary64, from the truncation of log2_e * x + offset.
    struct truncation {
        k_register k_lanes;
        double kd;
    };

    // log2_e * x + offset, offset = +-0.5 with the sign of x: the product and
    // the sum each rounded, the product never fused into the sum.
    [[gnu::always_inline]] static constexpr double scaled_plus_offset(double x) {
        const double product = Barriers::unfused(exp_constants::log2_e * x);
        return product + by_sign(exp_constants::signed_half, x);
    }
    [[gnu::always_inline]] static constexpr truncation truncate_and_convert(double t) {
        const std::int32_t k = static_cast<std::int32_t>(t);
        return {k, static_cast<double>(k)};
    }
    static constexpr std::int32_t k_value(k_register k) { return k; }
    [[gnu::always_inline]] static constexpr double add_to_exponent(double y, k_register k) {
        return with_high_word(y, high_word(y) + (static_cast<std::uint32_t>(k) << 20));
    }
    static constexpr k_register k_plus(k_register k, std::int32_t offset) { return k + offset; }
    static constexpr k_register k_register_from(std::int32_t k) { return k; }
};

// The machine of a constant evaluation: the compiler evaluates each operation
// exactly, rounded to nearest, and rewrites nothing, so the barriers are the
// values themselves.
struct constant_evaluation_barriers {
    static constexpr double unfused(double product) noexcept { return product; }
    static constexpr double exact_negation_barrier(double rounded) noexcept { return rounded; }
    static constexpr double runtime_value(const double& constant) noexcept { return constant; }
};
struct constant_evaluation : constant_evaluation_barriers, portable_layout<constant_evaluation_barriers> {
    // big_value * big_value rounds to +inf to nearest; a constant evaluation
    // may not overflow.
    static constexpr double overflowed() noexcept { return std::numeric_limits<double>::infinity(); }
};

// What x + x gives for a NaN x on hardware that propagates NaN operands: x
// with the quiet bit set, its sign and payload kept. The compilers refuse
// arithmetic that produces a NaN in a constant expression, so there the bit
// is set directly. (It is not a call into the machine, as the other
// flag-only results are: GCC places the routine's cold blocks by the calls it
// sees in them, and the addition written here keeps the run-time code as it
// was.)
constexpr double quieted_nan(double x) noexcept {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) | 0x0008000000000000u);
}

// c = r - s*P(s), P evaluated by Horner's rule from the innermost bracket out.
template <class M>
[[gnu::always_inline]] constexpr double correction(double r) noexcept {
    using namespace exp_constants;
    const double s = r * r;
    const double p =
        poly_c1 + M::unfused(s * (poly_c2 + M::unfused(s * (poly_c3 + M::unfused(s * (poly_c4 + M::unfused(s * poly_c5)))))));
    return r - M::unfused(s * p);
}

// From the reduced argument r_hi - r_lo and k != 0 to the result.
template <class M>
[[gnu::always_inline]] constexpr double approximate_and_scale(double r_hi, double r_lo, typename M::k_register k) {
    using namespace exp_constants;
    const double r = r_hi - r_lo;
    const double c = correction<M>(r);
    // c, the subtrahend of 2 - c, gets no barrier: it is also an operand of
    // r * c, so negating its subtraction would mean computing it twice, and
    // Clang does not. A barrier here would cost an instruction on x86
    // (callgrind); the matrix checks the Clang builds on aarch64 and riscv64
    // in every direction.
    const double q = M::exact_negation_barrier((r * c) / (two - c));
    const double y = one - M::exact_negation_barrier((r_lo - q) - r_hi);

    // Scale by 2^k through the exponent field. y is in about [0.707, 1.414]
    // and k in [-1075, 1024], so the biased exponent stays within [1, 2046]:
    // the 32-bit addition never reaches the sign bit or forms a special value.
    if (M::k_value(k) >= lowest_direct_k) [[likely]] {
        return M::add_to_exponent(y, k);
    }
    // k in [-1075, -1022]: the result may be subnormal; round once, here.
    return M::add_to_exponent(y, M::k_plus(k, subnormal_k_offset)) * two_pow_minus_1000;
}

// e^x on machine M.
template <class M>
constexpr double exp_steps(double x) {
    using namespace exp_constants;
    // The sign bit is read where it is used, so that the general path does
    // not spend instructions extracting it.
    const auto sign = [x] { return high_word(x) >> 31; };
    const std::uint32_t mag_hi = high_word(x) & 0x7FFFFFFFu;

    // Large and non-finite arguments: |x| >= 709.7822265625.
    if (mag_hi >= large_argument_limit) {
        if (mag_hi >= non_finite_exponent) {
            if (((mag_hi & 0x000FFFFFu) | low_word(x)) != 0) {
                if (std::is_constant_evaluated()) {
                    return quieted_nan(x);
                }
                return x + x;  // NaN: quiet it, raising invalid for a signaling one
            }
            return sign() == 0 ? x : 0.0;  // e^+inf = +inf, e^-inf = +0, no flag
        }
        if (x > overflow_threshold) {
            return M::overflowed();  // big_value * big_value: overflow and inexact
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
            if (M::runtime_value(big_value) + x > one) {
                return one + x;
            }
        }
        const double c = correction<M>(x);
        return one - M::exact_negation_barrier(((x * c) / (c - two)) - x);
    }

    // Reduction with k != 0: x = k*ln2 + (r_hi - r_lo). Each branch finishes
    // on its own copy of the rest, so that the general path runs straight
    // through without a jump to a shared tail.
    if (mag_hi < one_step_upper_limit) {
        // |x| between about 0.5*ln2 and 1.5*ln2: k = +-1, one subtraction.
        return approximate_and_scale<M>(M::exact_negation_barrier(x - by_sign(ln2_head, x)), by_sign(ln2_tail, x),
                                        M::k_register_from(1 - 2 * static_cast<std::int32_t>(sign())));
    }
    // k = x/ln2 rounded to nearest, halves away from zero: the product, then
    // the sum with +-0.5, each rounded, then truncated toward zero. The sign
    // travels in k, so the positive ln 2 parts are used for both signs.
    const auto t = M::truncate_and_convert(M::scaled_plus_offset(x));
    // The product is exact, so fusing it would not change the bits; r_hi is
    // the subtrahend of the final sum.
    const double r_hi = M::exact_negation_barrier(x - t.kd * ln2_head[0]);
    const double r_lo = M::unfused(t.kd * ln2_tail[0]);
    return approximate_and_scale<M>(r_hi, r_lo, t.k_lanes);
}

}  // namespace
}  // namespace math_kernel::detail

#endif  // MATH_KERNEL_EXP_SEQUENCE_H
