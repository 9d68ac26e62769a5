// SPDX-License-Identifier: MIT
// Published hard-to-round arguments of binary64 e^x (tests/data/exp_hard_cases_core_math.txt,
// from outside this project): arguments whose exact e^x lies extremely close to a
// rounding boundary, where a routine whose error analysis is loose shows it. For
// every one, in every rounding direction, the scalar routine and the batch library
// return the bits of the independent model of the operation sequence, and MPFR
// measures the error against the exact e^x, which must stay below the bounds
// docs/accuracy.md states as proved (and below one ulp under round-to-nearest).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "exp_model.h"
#include "exp_reference.h"
#include "exp_thresholds.h"
#include "math_kernel.h"
#include "test_support.h"
#if MATH_KERNEL_HAS_BATCH
#include "math_kernel_batch.h"
#endif

namespace {

using math_kernel::testing::all_roundings;
using math_kernel::testing::bits_of;
using math_kernel::testing::from_bits;
using math_kernel::testing::hex;
using math_kernel::testing::same_result;
using math_kernel::testing::scoped_rounding;
using math_kernel::verification::has_finite_nonzero_result;
using math_kernel::verification::rounding;
using math_kernel::verification::rounding_name;

// One encoding (16 hex digits) per line after the '#' header; any other line
// fails the test rather than being skipped.
std::vector<double> read_hard_cases() {
    std::ifstream file(MATH_KERNEL_HARD_CASES_FILE);
    EXPECT_TRUE(file) << "cannot read " << MATH_KERNEL_HARD_CASES_FILE;
    std::vector<double> arguments;
    std::string text;
    for (int line = 1; std::getline(file, text); ++line) {
        if (!text.empty() && text.front() == '#') continue;
        std::uint64_t bits = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bits, 16);
        const bool ok = text.size() == 16 && ec == std::errc() && end == text.data() + text.size();
        EXPECT_TRUE(ok) << "line " << line << " is not 16 hex digits: " << text;
        if (ok) arguments.push_back(from_bits(bits));
    }
    return arguments;
}

const std::vector<double>& hard_cases() {
    static const std::vector<double> arguments = read_hard_cases();
    return arguments;
}

class HardCases : public ::testing::TestWithParam<rounding> {};

TEST_P(HardCases, ScalarAndBatchMatchTheModelAndTheErrorIsMeasured) {
    const rounding mode = GetParam();
    const std::vector<double>& arguments = hard_cases();
    // The published list has 140,865 arguments; a truncated copy must not pass.
    ASSERT_GE(arguments.size(), 140000u);

    std::vector<double> scalar(arguments.size());
    {
        scoped_rounding direction(mode);
        for (std::size_t i = 0; i < arguments.size(); ++i) scalar[i] = __ieee754_exp(arguments[i]);
    }
#if MATH_KERNEL_HAS_BATCH
    std::vector<double> batch(arguments.size());
    {
        scoped_rounding direction(mode);
        __ieee754_exp_batch(arguments.data(), batch.data(), arguments.size());
    }
#endif

    int mismatches = 0;
    double largest = 0;
    double worst_argument = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const double x = arguments[i];
        const double modelled = math_kernel::verification::model_exp(x, mode);
        if (!same_result(scalar[i], modelled) && ++mismatches <= 10) {
            ADD_FAILURE() << "x = " << hex(bits_of(x)) << ": scalar " << hex(bits_of(scalar[i])) << ", model "
                          << hex(bits_of(modelled));
        }
#if MATH_KERNEL_HAS_BATCH
        if (!same_result(batch[i], modelled) && ++mismatches <= 10) {
            ADD_FAILURE() << "x = " << hex(bits_of(x)) << ": batch " << hex(bits_of(batch[i])) << ", model "
                          << hex(bits_of(modelled));
        }
#endif
        // The error is measured on finite, non-zero results. Beyond the overflow
        // threshold a directed mode returns the largest finite value and the
        // error in ulps is meaningless; below the underflow threshold the
        // result is 0.
        if (!has_finite_nonzero_result(x)) continue;
        const double error = math_kernel::verification::exp_error_in_ulps(x, modelled);
        if (error > largest) {
            largest = error;
            worst_argument = x;
        }
    }
    EXPECT_EQ(mismatches, 0) << "results that differ from the model (first 10 shown)";

    RecordProperty("largest_error_ulps", std::to_string(largest));
    std::printf("%s: largest error %.9f ulp at x = %s (%a)\n", rounding_name(mode), largest,
                hex(bits_of(worst_argument)).c_str(), worst_argument);
    if (mode == rounding::nearest) {
        EXPECT_LT(largest, MATH_KERNEL_PROVED_NEAREST_BOUND) << "at x = " << hex(bits_of(worst_argument));
        // Below the proved bound, and below the one ulp measured everywhere.
        EXPECT_LT(largest, 1.0) << "at x = " << hex(bits_of(worst_argument));
    } else {
        EXPECT_LT(largest, MATH_KERNEL_DIRECTED_BOUND) << "at x = " << hex(bits_of(worst_argument));
    }
}

INSTANTIATE_TEST_SUITE_P(AllDirections, HardCases, ::testing::ValuesIn(all_roundings),
                         [](const ::testing::TestParamInfo<rounding>& info) {
                             return std::string(rounding_name(info.param));
                         });

}  // namespace
