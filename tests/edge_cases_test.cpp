// SPDX-License-Identifier: MIT
// Exact results at the edges of every regime, and the paths arguments take.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "argument_stream.h"
#include "exp_directed_cases.h"
#include "exp_model.h"
#include "math_kernel.h"
#include "test_support.h"

namespace {

using math_kernel::directed::exp_case;
using math_kernel::directed::exp_cases;
using math_kernel::testing::bits_of;
using math_kernel::testing::from_bits;
using math_kernel::testing::hex;
using math_kernel::verification::exp_path;
using math_kernel::verification::mix64;
using math_kernel::verification::model_exp_path;
using math_kernel::verification::rounding;

// Every directed case's result under round-to-nearest, exact to the bit; a
// NaN argument must give a NaN.
TEST(EdgeCases, ExactBitsUnderRoundToNearest) {
    for (const exp_case& row : exp_cases) {
        const double result = __ieee754_exp(from_bits(row.argument));
        if (std::isnan(from_bits(row.result))) {
            EXPECT_TRUE(std::isnan(result)) << row.reason << ", argument " << hex(row.argument);
        } else {
            EXPECT_EQ(hex(bits_of(result)), hex(row.result)) << row.reason << ", argument " << hex(row.argument);
        }
    }
}

TEST(EdgeCases, NaNsOfEitherSignAndKindGiveNaN) {
    constexpr std::uint64_t nans[] = {
        0x7FF8000000000000, 0xFFF8000000000000,  // quiet
        0x7FF0000000000001, 0xFFF0000000000001,  // signaling, lowest payload
        0x7FF4000000000000, 0xFFF4000000000000,  // signaling, payload in the high word
        0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF,  // all payload bits
    };
    for (std::uint64_t encoding : nans) {
        const double result = __ieee754_exp(from_bits(encoding));
        EXPECT_TRUE(std::isnan(result)) << hex(encoding) << " gave " << hex(bits_of(result));
        // x + x quiets a signaling NaN.
        EXPECT_NE(bits_of(result) & 0x0008000000000000, 0u) << hex(encoding) << " gave " << hex(bits_of(result));
    }
}

// The regime limits compare the high word only: arguments that differ only in
// the low word take the same path. For each high word next to a limit, the
// result must be the model's evaluation of that one path over the whole range
// of low words, and some of those low words must be ones where the path on
// the other side of the limit would give other bits, so that a limit tested
// on the whole value instead of the high word is caught. (Below 1.5*ln2 the
// general reduction also finds k = 1 and then performs exactly the one-step
// operations, so that side of the limit has no such witness.)
TEST(EdgeCases, RegimeLimitsLookAtTheHighWordOnly) {
    struct limit_case {
        std::uint32_t high_word;
        exp_path path;
        std::optional<exp_path> other_side;
    };
    constexpr limit_case limits[] = {
        {0x3E2FFFFF, exp_path::tiny, exp_path::no_reduction},
        {0x3E300000, exp_path::no_reduction, exp_path::tiny},
        {0x3FD62E42, exp_path::no_reduction, exp_path::one_step},
        {0x3FD62E43, exp_path::one_step, exp_path::no_reduction},
        {0x3FF0A2B1, exp_path::one_step, std::nullopt},
        {0x3FF0A2B2, exp_path::general, exp_path::one_step},
        {0xBE2FFFFF, exp_path::tiny, exp_path::no_reduction},
        {0xBE300000, exp_path::no_reduction, exp_path::tiny},
        {0xBFD62E42, exp_path::no_reduction, exp_path::one_step},
        {0xBFD62E43, exp_path::one_step, exp_path::no_reduction},
        {0xBFF0A2B1, exp_path::one_step, std::nullopt},
        {0xBFF0A2B2, exp_path::general, exp_path::one_step},
    };
    for (const limit_case& limit : limits) {
        int discriminating = 0;
        for (std::uint64_t n = 0; n < 4096; ++n) {
            // Both extremes of the low word, then a spread of low words.
            const std::uint32_t low = n == 0 ? 0u : n == 1 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(mix64(n));
            const double x = from_bits((std::uint64_t{limit.high_word} << 32) | low);
            const double expected = model_exp_path(limit.path, x, rounding::nearest);
            EXPECT_EQ(hex(bits_of(__ieee754_exp(x))), hex(bits_of(expected))) << "argument " << hex(bits_of(x));
            if (limit.other_side &&
                bits_of(model_exp_path(*limit.other_side, x, rounding::nearest)) != bits_of(expected)) {
                ++discriminating;
            }
        }
        if (limit.other_side) {
            EXPECT_GT(discriminating, 0) << "no low word under high word " << hex(limit.high_word).substr(10)
                                         << " tells the paths on either side of the limit apart";
        }
    }
}

}  // namespace
