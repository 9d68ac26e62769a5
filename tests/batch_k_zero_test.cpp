// SPDX-License-Identifier: MIT
// The identities the batch kernel relies on when it gives lanes of other
// regimes to the reduction (src/batch/exp_lanes-inl.h has the proofs):
// - reduced_lanes, point 3. of the proof: under round-to-nearest and toward
//   zero, the reduction's operations with k = 0 (kd = 0) give exactly the
//   bits and the flags of the scalar routine's no-reduction formula; under
//   upward and downward rounding they do not, which is why the kernel reads
//   the direction and evaluates those lanes by their own formula there;
// - the blended path's form of the same, t = log2_e*x + 0 truncated (kd = +-0),
//   gives those bits and flags too under the symmetric directions;
// - straight_lanes: the general reduction on the arguments as they are
//   (t = log2_e*x +- 0.5, truncated) gives the one-step regime's bits and
//   flags in every direction, and the no-reduction regime's up to
//   k_zero_straight_end under round-to-nearest and toward zero; and the
//   arguments of no reduction whose odd part is 1 or 3 raise inexact.
//
// Both sides are the scalar routine's own operation sequence
// (src/exp_sequence.h): the no-reduction formula is __ieee754_exp itself,
// the reduction is approximate_and_scale on the operands the kernel's
// reduction stage forms for such a lane (r_hi = x - 0*ln2_head,
// r_lo = 0*ln2_tail, k = 0).

// First: the pragmas must cover the sequence's inline code.
#include "floating_point_discipline.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <vector>

#include "argument_stream.h"  // mix64
#include "exp_constants.h"
#include "exp_sequence.h"
#include "math_kernel.h"
#include "optimization_barriers.h"
#include "test_support.h"

namespace {

using math_kernel::testing::bits_of;
using math_kernel::testing::flag_names;
using math_kernel::testing::from_bits;
using math_kernel::testing::hex;
using math_kernel::testing::scoped_rounding;
using math_kernel::testing::raised_flags;
using math_kernel::verification::rounding;
namespace detail = math_kernel::detail;
namespace constants = math_kernel::detail::exp_constants;

struct machine : detail::run_time_barriers, detail::portable_layout<detail::run_time_barriers> {};

struct evaluation {
    std::uint64_t bits;
    unsigned flags;
};

// The reduction with k = 0, as the kernel computes it for such a lane: t =
// log2_e*0 + 0 truncates to k = 0, and the zero kd reaches the products
// through a barrier, so that they are computed, not folded.
evaluation reduced_with_k_zero(double x) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const double kd = detail::run_time_barriers::opaque(0.0);
    const double r_hi = detail::run_time_barriers::opaque(x - kd * constants::ln2_head[0]);
    const double r_lo = detail::run_time_barriers::opaque(kd * constants::ln2_tail[0]);
    volatile double y = detail::approximate_and_scale<machine>(r_hi, r_lo, 0);
    return {bits_of(y), raised_flags()};
}

// The general reduction on x as it is, with the scalar routine's own steps
// (the integer layout of every target but x86: the same values).
evaluation general_reduction(double x) {
    std::feclearexcept(FE_ALL_EXCEPT);
    using layout = detail::portable_layout<detail::run_time_barriers>;
    const auto t = layout::truncate_and_convert(layout::scaled_plus_offset(x));
    const double r_hi = detail::run_time_barriers::opaque(x - t.kd * constants::ln2_head[0]);
    const double r_lo = detail::run_time_barriers::opaque(t.kd * constants::ln2_tail[0]);
    volatile double y = detail::approximate_and_scale<machine>(r_hi, r_lo, t.k_lanes);
    return {bits_of(y), raised_flags()};
}

// The blended path's form for such a lane: t = log2_e*x + 0, truncated
// (k = 0, kd = +0 or -0 with the sign of x).
evaluation reduced_with_zero_offset(double x) {
    std::feclearexcept(FE_ALL_EXCEPT);
    using layout = detail::portable_layout<detail::run_time_barriers>;
    const double t = detail::run_time_barriers::opaque(constants::log2_e * x) + detail::run_time_barriers::opaque(0.0);
    const auto k = layout::truncate_and_convert(t);
    const double kd = detail::run_time_barriers::opaque(__builtin_trunc(t));  // the kernel's kd, -0 for x < 0
    const double r_hi = detail::run_time_barriers::opaque(x - kd * constants::ln2_head[0]);
    const double r_lo = detail::run_time_barriers::opaque(kd * constants::ln2_tail[0]);
    volatile double y = detail::approximate_and_scale<machine>(r_hi, r_lo, k.k_lanes);
    return {bits_of(y), raised_flags()};
}

evaluation scalar_routine(double x) {
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double y = __ieee754_exp(x);
    return {bits_of(y), raised_flags()};
}

// Arguments of the no-reduction regime: its limits and their neighbours on
// the inside, values whose c - 2 or quotient are exact or nearly so, and
// random encodings across the whole regime, of both signs.
std::vector<double> no_reduction_arguments() {
    const std::uint64_t lowest = std::uint64_t{constants::tiny_limit} << 32;
    const std::uint64_t highest = (std::uint64_t{constants::one_step_lower_limit} << 32) | 0xFFFFFFFFu;
    std::vector<double> magnitudes = {from_bits(lowest), from_bits(lowest + 1), from_bits(highest),
                                      from_bits(highest - 1), 0x1p-27, 0x1p-20, 0x1p-10, 0.25, 0.125, 0.3, 1.0 / 3.0,
                                      0x1.62e42fefa39efp-2 /* 0.5*ln2, rounded */};
    for (std::uint64_t i = 0; i < 200000; ++i) {
        magnitudes.push_back(from_bits(lowest + math_kernel::verification::mix64(i) % (highest - lowest + 1)));
    }
    std::vector<double> arguments;
    for (const double m : magnitudes) {
        arguments.push_back(m);
        arguments.push_back(-m);
    }
    return arguments;
}

// Random encodings from lowest to highest, and the two ends, of both signs.
std::vector<double> encodings_between(std::uint64_t lowest, std::uint64_t highest, std::uint64_t seed) {
    std::vector<double> arguments = {from_bits(lowest), from_bits(lowest + 1), from_bits(highest),
                                     from_bits(highest - 1)};
    for (std::uint64_t i = 0; i < 200000; ++i) {
        arguments.push_back(from_bits(lowest + math_kernel::verification::mix64(seed ^ i) % (highest - lowest + 1)));
    }
    const std::size_t magnitudes = arguments.size();
    for (std::size_t i = 0; i < magnitudes; ++i) {
        arguments.push_back(-arguments[i]);
    }
    return arguments;
}

bool same(const evaluation& a, const evaluation& b) { return a.bits == b.bits && a.flags == b.flags; }

class KZeroReduction : public ::testing::TestWithParam<rounding> {};

TEST_P(KZeroReduction, MatchesTheNoReductionFormulaExactlyUnderSymmetricRoundingOnly) {
    const rounding mode = GetParam();
    const bool symmetric = mode == rounding::nearest || mode == rounding::toward_zero;
    const std::vector<double> arguments = no_reduction_arguments();
    scoped_rounding direction(mode);
    std::size_t differing = 0;
    for (const double x : arguments) {
        const evaluation expected = scalar_routine(x);
        const evaluation reduced = reduced_with_k_zero(x);
        const bool same = expected.bits == reduced.bits && expected.flags == reduced.flags;
        if (symmetric) {
            const evaluation zero_offset = reduced_with_zero_offset(x);
            ASSERT_TRUE(zero_offset.bits == expected.bits && zero_offset.flags == expected.flags)
                << hex(bits_of(x)) << ": " << hex(expected.bits) << " " << flag_names(expected.flags)
                << " by the formula, " << hex(zero_offset.bits) << " " << flag_names(zero_offset.flags)
                << " by the reduction with offset 0";
        }
        differing += same ? 0 : 1;
        if (symmetric) {
            ASSERT_TRUE(same) << hex(bits_of(x)) << ": " << hex(expected.bits) << " " << flag_names(expected.flags)
                              << " by the formula, " << hex(reduced.bits) << " " << flag_names(reduced.flags)
                              << " by the reduction";
        }
    }
    if (!symmetric) {
        // The directed roundings break the identity. The quotients differ
        // by an ulp nearly always, but the difference mostly vanishes in the
        // two subtractions after it (for 210 of these arguments downward when
        // this was written): some differ, so the kernel may not take the
        // reduction there.
        EXPECT_GT(differing, 0u) << "of " << arguments.size();
    }
}

// The one-step regime (high word of |x| from one_step_lower_limit + 1 to
// below one_step_upper_limit), in every direction; the no-reduction regime
// up to k_zero_straight_end in the symmetric ones.
TEST_P(KZeroReduction, GeneralReductionOnArgumentsAsTheyAreGivesTheOneStepAndSmallResults) {
    const rounding mode = GetParam();
    const bool symmetric = mode == rounding::nearest || mode == rounding::toward_zero;
    scoped_rounding direction(mode);
    const std::uint64_t one_step_lowest = std::uint64_t{constants::one_step_lower_limit + 1} << 32;
    const std::uint64_t one_step_highest = (std::uint64_t{constants::one_step_upper_limit} << 32) - 1;
    for (const double x : encodings_between(one_step_lowest, one_step_highest, 0x243F6A8885A308D3u)) {
        const evaluation expected = scalar_routine(x);
        const evaluation general = general_reduction(x);
        ASSERT_TRUE(same(expected, general)) << "one-step " << hex(bits_of(x)) << ": " << hex(expected.bits) << " "
                                             << flag_names(expected.flags) << " against " << hex(general.bits) << " "
                                             << flag_names(general.flags);
    }
    if (symmetric) {
        const std::uint64_t lowest = std::uint64_t{constants::tiny_limit} << 32;
        for (const double x : encodings_between(lowest, constants::k_zero_straight_end, 0x13198A2E03707344u)) {
            const evaluation expected = scalar_routine(x);
            const evaluation general = general_reduction(x);
            ASSERT_TRUE(same(expected, general)) << "no reduction " << hex(bits_of(x)) << ": " << hex(expected.bits)
                                                 << " " << flag_names(expected.flags) << " against "
                                                 << hex(general.bits) << " " << flag_names(general.flags);
        }
    }
}

// The arguments of no reduction whose odd part is 1 or 3, the only ones
// whose r*r and s*poly_c5 can both be exact: the scalar routine raises
// inexact for each, so the extra operations of the straight path add no flag.
TEST_P(KZeroReduction, ArgumentsOfOddPartOneOrThreeRaiseInexact) {
    scoped_rounding direction(GetParam());
    const double lowest = from_bits(std::uint64_t{constants::tiny_limit} << 32);
    const double highest = from_bits((std::uint64_t{constants::one_step_lower_limit} << 32) | 0xFFFFFFFFu);
    std::size_t checked = 0;
    for (const double odd : {1.0, 3.0}) {
        for (double x = odd * 0x1p-60; x <= highest; x *= 2.0) {
            if (x < lowest) continue;
            for (const double signed_x : {x, -x}) {
                const evaluation e = scalar_routine(signed_x);
                EXPECT_NE(e.flags & math_kernel::verification::flag_inexact, 0u) << hex(bits_of(signed_x));
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 100u);
}

INSTANTIATE_TEST_SUITE_P(AllDirections, KZeroReduction, ::testing::ValuesIn(math_kernel::testing::all_roundings),
                         [](const ::testing::TestParamInfo<rounding>& info) {
                             return std::string(math_kernel::verification::rounding_name(info.param));
                         });

}  // namespace
