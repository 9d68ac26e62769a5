// SPDX-License-Identifier: MIT
// Accuracy against MPFR's e^x: every finite non-zero result is within one ulp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include "argument_stream.h"
#include "exp_reference.h"
#include "exp_thresholds.h"
#include "math_kernel.h"
#include "test_support.h"

namespace {

using math_kernel::testing::from_bits;
using math_kernel::testing::hex;
using math_kernel::verification::exp_error_in_ulps;
using math_kernel::verification::mix64;

// Arguments with finite, non-zero results.
constexpr double lowest = math_kernel::verification::underflow_threshold;
constexpr double highest = math_kernel::verification::overflow_threshold;

// Sample i: uniform in the whole range, uniform in the band of subnormal and
// near-subnormal results, or a magnitude that is uniform in its exponent
// (small arguments of every binade down to 2^-60), with a random sign.
double sample(std::uint64_t i) {
    const std::uint64_t h = mix64(i ^ 0xACC0AACCu);
    const double u = static_cast<double>(h >> 11) * 0x1p-53;  // [0, 1)
    switch (i % 3) {
        case 0: return lowest + u * (highest - lowest);
        case 1: return lowest + u * (-708.0 - lowest);
        default: {
            const std::uint64_t exponent = 0x3C3u + (h % (0x408u - 0x3C3u));  // 2^-60 .. 2^9
            const double magnitude = from_bits((exponent << 52) | (mix64(h) & 0x000FFFFFFFFFFFFFu));
            return std::clamp((h & 1) ? -magnitude : magnitude, lowest, highest);
        }
    }
}

struct worst {
    double error = 0;
    double argument = 0;
};

worst measure(std::uint64_t begin, std::uint64_t end) {
    worst w;
    for (std::uint64_t i = begin; i < end; ++i) {
        const double x = sample(i);
        const double error = exp_error_in_ulps(x, __ieee754_exp(x));
        if (error > w.error) w = {error, x};
    }
    return w;
}

TEST(Accuracy, BelowOneUlpOverTheWholeRange) {
    constexpr std::uint64_t samples = 300000;
    const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::future<worst>> parts;
    for (unsigned w = 0; w < workers; ++w) {
        parts.push_back(std::async(std::launch::async, measure, samples * w / workers, samples * (w + 1) / workers));
    }
    worst overall;
    for (auto& part : parts) {
        const worst w = part.get();
        if (w.error > overall.error) overall = w;
    }
    RecordProperty("max_ulp_error", std::to_string(overall.error));
    std::printf("largest error %.4f ulp at x = %.17g (%s)\n", overall.error, overall.argument,
                hex(math_kernel::testing::bits_of(overall.argument)).c_str());
    EXPECT_LT(overall.error, 1.0) << "at x = " << overall.argument;
}

// The rows where the result is known not to be correctly rounded still lie
// within the bound, and the measurement sees that they are off.
TEST(Accuracy, KnownNotCorrectlyRoundedCaseIsBelowOneUlp) {
    const double error = exp_error_in_ulps(1.0, __ieee754_exp(1.0));
    EXPECT_GT(error, 0.5);
    EXPECT_LT(error, 1.0);
}

// The thresholds that end the range above (and those of the hard cases and
// the accuracy tool), against MPFR: each is the last argument whose e^x
// rounded to nearest is finite and non-zero; one encoding further out, e^x
// rounds to +inf and to +0.
TEST(Accuracy, ThresholdsBoundTheFiniteNonZeroResults) {
    using math_kernel::verification::correctly_rounded_exp;
    using math_kernel::verification::overflow_threshold_bits;
    using math_kernel::verification::underflow_threshold_bits;
    EXPECT_EQ(math_kernel::testing::bits_of(correctly_rounded_exp(highest)), 0x7FEFFFFFFFFFFF2Au);
    EXPECT_EQ(correctly_rounded_exp(from_bits(overflow_threshold_bits + 1)), HUGE_VAL);
    EXPECT_EQ(correctly_rounded_exp(lowest), 0x1p-1074);
    EXPECT_EQ(math_kernel::testing::bits_of(correctly_rounded_exp(from_bits(underflow_threshold_bits + 1))), 0u);
}

}  // namespace
