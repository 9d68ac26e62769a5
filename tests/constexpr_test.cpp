// SPDX-License-Identifier: MIT
// math_kernel::exp in constant expressions: the bits of the run-time routine,
// computed by the compiler from the same operation sequence.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfenv>
#include <cstddef>
#include <cstdint>

#include "argument_stream.h"
#include "math_kernel.h"
#include "math_kernel.hpp"
#include "test_support.h"

namespace {

using math_kernel::testing::bits_of;
using math_kernel::testing::from_bits;
using math_kernel::testing::hex;
using math_kernel::verification::stream_argument_bits;

constexpr std::uint64_t constant_exp_bits(std::uint64_t argument) {
    return std::bit_cast<std::uint64_t>(math_kernel::exp(std::bit_cast<double>(argument)));
}

// Every directed case (each regime's edges, overflow, underflow, subnormal
// results, infinities, quiet and signaling NaNs) and every worst case, each a
// static_assert generated from the data files.
#include "constexpr_cases.h"

// The first arguments of the stream (random encodings, every regime, the
// neighbourhoods of every limit), evaluated by the compiler.
constexpr std::size_t stream_length = 4096;
constexpr std::array<std::uint64_t, stream_length> constant_stream_results = [] {
    std::array<std::uint64_t, stream_length> results{};
    for (std::size_t i = 0; i < stream_length; ++i) {
        results[i] = constant_exp_bits(stream_argument_bits(i));
    }
    return results;
}();

TEST(ConstantEvaluation, StreamResultsEqualTheRunTimeRoutine) {
    int mismatches = 0;
    for (std::size_t i = 0; i < stream_length && mismatches < 10; ++i) {
        const std::uint64_t argument = stream_argument_bits(i);
        const std::uint64_t run_time = bits_of(__ieee754_exp(from_bits(argument)));
        if (constant_stream_results[i] != run_time) {
            ++mismatches;
            ADD_FAILURE() << "argument " << i << " (" << hex(argument) << "): constant evaluation "
                          << hex(constant_stream_results[i]) << ", __ieee754_exp " << hex(run_time);
        }
    }
}

// Outside a constant expression math_kernel::exp is the library's routine: its
// rounding direction and its flags, not a second copy evaluated in the caller.
TEST(ConstantEvaluation, RunTimeCallsAreTheLibrarysRoutine) {
    using math_kernel::verification::rounding;
    for (rounding mode : math_kernel::testing::all_roundings) {
        const math_kernel::testing::scoped_rounding direction(mode);
        for (std::size_t i = 0; i < stream_length; ++i) {
            volatile double x = from_bits(stream_argument_bits(i));
            ASSERT_EQ(bits_of(math_kernel::exp(x)), bits_of(__ieee754_exp(x)))
                << "argument " << hex(stream_argument_bits(i)) << ", " << math_kernel::verification::rounding_name(mode);
        }
    }
    volatile double huge = 710.0;
    std::feclearexcept(FE_ALL_EXCEPT);
    const double overflowed = math_kernel::exp(huge);
    EXPECT_EQ(bits_of(overflowed), 0x7FF0000000000000u);
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW)) << "the run-time call raised no overflow";
}

}  // namespace
