// SPDX-License-Identifier: MIT
// The library against the independent MPFR model of its operation sequence,
// bit for bit, in every rounding direction.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "argument_stream.h"
#include "exp_directed_cases.h"
#include "exp_model.h"
#include "math_kernel.h"
#include "test_support.h"

namespace {

using math_kernel::testing::bits_of;
using math_kernel::testing::from_bits;
using math_kernel::testing::hex;
using math_kernel::testing::same_result;
using math_kernel::testing::scoped_rounding;
using math_kernel::verification::model_exp;
using math_kernel::verification::rounding;
using math_kernel::verification::stream_argument_bits;

constexpr std::uint64_t stream_length = 1u << 20;  // a little over 10^6

struct mismatch {
    std::uint64_t argument;
    std::uint64_t library;
    std::uint64_t model;
};

// Evaluates stream arguments [begin, end) under `mode` in this thread, which
// owns its rounding direction and its MPFR exponent range.
std::vector<mismatch> compare_range(rounding mode, std::uint64_t begin, std::uint64_t end) {
    std::vector<mismatch> found;
    scoped_rounding direction(mode);
    for (std::uint64_t i = begin; i < end; ++i) {
        const double x = from_bits(stream_argument_bits(i));
        const double library = __ieee754_exp(x);
        const double model = model_exp(x, mode);
        if (!same_result(library, model) && found.size() < 10) {
            found.push_back({bits_of(x), bits_of(library), bits_of(model)});
        }
    }
    return found;
}

class ModelAgreement : public ::testing::TestWithParam<rounding> {};

TEST_P(ModelAgreement, StreamMatchesTheModelBitForBit) {
    const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::future<std::vector<mismatch>>> parts;
    for (unsigned w = 0; w < workers; ++w) {
        parts.push_back(std::async(std::launch::async, compare_range, GetParam(), stream_length * w / workers,
                                   stream_length * (w + 1) / workers));
    }
    std::vector<mismatch> mismatches;
    for (auto& part : parts) {
        for (const mismatch& m : part.get()) mismatches.push_back(m);
    }
    for (const mismatch& m : mismatches) {
        ADD_FAILURE() << "argument " << hex(m.argument) << ": library " << hex(m.library) << ", model "
                      << hex(m.model);
    }
    EXPECT_TRUE(mismatches.empty());
}

// The directed cases' data is the model's: each result under round-to-nearest,
// and each flag the model's MPFR operations signal. NaNs and infinities are
// decided on the encoding with no arithmetic, so there the model has only
// the NaN itself to say, and invalid is the rule for a signaling NaN.
TEST(DirectedCases, AreTheModelsResultsAndFlags) {
    using namespace math_kernel::directed;
    using namespace math_kernel::verification;
    for (const exp_case& row : exp_cases) {
        const double x = from_bits(row.argument);
        mpfr_clear_flags();
        const double model = model_exp(x, rounding::nearest);
        unsigned flags = (mpfr_overflow_p() ? flag_overflow : 0u) | (mpfr_underflow_p() ? flag_underflow : 0u) |
                         (mpfr_inexflag_p() ? flag_inexact : 0u);
        if (std::isnan(x)) {
            EXPECT_EQ(row.result, row.argument | 0x0008000000000000u) << row.reason << ": x + x, quieted";
            if ((row.argument & 0x0008000000000000u) == 0) flags |= flag_invalid;
        }
        EXPECT_TRUE(same_result(from_bits(row.result), model))
            << row.reason << ", argument " << hex(row.argument) << ": file " << hex(row.result) << ", model "
            << hex(bits_of(model));
        EXPECT_EQ(row.flags, flags) << row.reason << ", argument " << hex(row.argument);
    }
}

// The directed arguments in all four directions, where the directed roundings
// move the results off the round-to-nearest table.
TEST_P(ModelAgreement, EdgeArgumentsMatchTheModel) {
    scoped_rounding direction(GetParam());
    for (std::uint64_t a : math_kernel::directed::exp_arguments) {
        const double x = from_bits(a);
        const double library = __ieee754_exp(x);
        const double model = model_exp(x, GetParam());
        EXPECT_TRUE(same_result(library, model))
            << "argument " << hex(a) << ": library " << hex(bits_of(library)) << ", model " << hex(bits_of(model));
    }
}

INSTANTIATE_TEST_SUITE_P(AllRoundingModes, ModelAgreement, ::testing::ValuesIn(math_kernel::testing::all_roundings),
                         [](const auto& info) { return std::string(math_kernel::verification::rounding_name(info.param)); });

}  // namespace
