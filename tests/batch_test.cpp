// SPDX-License-Identifier: MIT
// The batch library on every instruction set it was compiled for and this CPU
// runs: the same bits as the scalar routine wherever a value sits in a vector
// and however the array is cut, the same IEEE flags, and the C++ interface.
// (The whole argument stream is compared by the batch_identity program, whose
// source is reproducibility/row/batch_identity.cpp: the batch rows of
// scripts/batch-matrix build and run it for aarch64 under qemu, without
// GoogleTest, and it is a CTest of every native configuration too. The
// identities the kernel's paths rely on are checked by batch_k_zero_test.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch/batch_targets.h"  // before Highway: the library's set of targets
#if defined(__x86_64__)
#include <immintrin.h>  // _mm_getcsr, _mm_setcsr
#endif
#include "hwy/highway.h"
#include "hwy/targets.h"

#include "argument_stream.h"
#include "exp_constants.h"
#include "exp_directed_cases.h"
#include "math_kernel.h"
#include "math_kernel_batch.h"
#include "test_support.h"

namespace {

using math_kernel::testing::bits_of;
using math_kernel::testing::flag_names;
using math_kernel::testing::from_bits;
using math_kernel::testing::hex;
using math_kernel::testing::scoped_rounding;
using math_kernel::testing::raised_flags;
using math_kernel::directed::exp_arguments;
using math_kernel::verification::rounding;

// The targets this build compiled into the library, best first.
std::vector<std::int64_t> compiled_targets() {
    std::vector<std::int64_t> targets;
    for (std::int64_t bit = 1; bit != 0 && bit <= HWY_SCALAR; bit <<= 1) {
        if (HWY_TARGETS & bit) targets.push_back(bit);
    }
    return targets;
}

// What the CPU supports, read before any test narrows it.
const std::int64_t cpu_targets = hwy::SupportedTargets();

// Makes the library's dispatch choose one target for the scope's lifetime.
class forced_target {
public:
    explicit forced_target(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }
    ~forced_target() { hwy::SetSupportedTargetsForTest(0); }
    forced_target(const forced_target&) = delete;
    forced_target& operator=(const forced_target&) = delete;
};

// Lanes per vector on the widest target there is (AVX-512, or SVE at 2048
// bits); arrays at least this long put a value in every lane position.
constexpr std::size_t widest_vector = HWY_MAX_BYTES / sizeof(double);

// A filler that takes the general reduction, so that a vector holding one
// edge argument among fillers has to blend.
constexpr double general_filler = 3.25;

class BatchOnTarget : public ::testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override {
        if ((cpu_targets & GetParam()) == 0 && GetParam() != HWY_SCALAR && GetParam() != HWY_EMU128) {
            GTEST_SKIP() << hwy::TargetName(GetParam()) << " is compiled into the library, but this CPU lacks it";
        }
    }
};

// Every edge argument at every lane position of vectors whose other lanes
// take the general reduction, with the array starting at every offset from
// vector alignment and ending at every length up to two vectors and one more
// element: the results are the scalar routine's bits, in every direction.
TEST_P(BatchOnTarget, EdgeArgumentsInEveryLaneAndEveryCutMatchTheScalarRoutine) {
    forced_target target(GetParam());
    std::vector<double> storage(2 * widest_vector + 1 + widest_vector);
    std::vector<double> results(storage.size());
    for (const rounding mode : math_kernel::testing::all_roundings) {
        scoped_rounding direction(mode);
        for (const std::uint64_t edge : exp_arguments) {
            for (std::size_t offset = 0; offset < 3; ++offset) {
                for (std::size_t count = 1; count <= 2 * widest_vector + 1; ++count) {
                  for (std::size_t position = 0; position < count; ++position) {
                    std::fill(storage.begin(), storage.end(), general_filler);
                    storage[offset + position] = from_bits(edge);
                    std::fill(results.begin(), results.end(), 0.0);
                    __ieee754_exp_batch(storage.data() + offset, results.data() + offset, count);
                    for (std::size_t i = 0; i < count; ++i) {
                        const double x = storage[offset + i];
                        ASSERT_EQ(hex(bits_of(results[offset + i])), hex(bits_of(__ieee754_exp(x))))
                            << "x = " << hex(bits_of(x)) << ", element " << i << " of " << count << ", offset "
                            << offset << ", " << rounding_name(mode);
                    }
                    // Nothing written outside the array.
                    for (std::size_t i = 0; i < results.size(); ++i) {
                        if (i < offset || i >= offset + count) ASSERT_EQ(results[i], 0.0) << "index " << i;
                    }
                  }
                }
            }
        }
    }
}

// Every pair of edge arguments in one vector (the others +0, which raises
// nothing): the call raises exactly the flags the two scalar calls raise
// together, in every direction. The lanes a computation is not for must
// not add flags of their own (an overflow from big_value * big_value, an
// invalid from a conversion, an inexact from the tiny-argument sum). In
// the array of 3 the second edge is the last element of a partial vector,
// whose spare lanes the kernel fills with copies of it.
TEST_P(BatchOnTarget, RaisesExactlyTheFlagsOfTheScalarCalls) {
    forced_target target(GetParam());
    const auto scalar_flags = [](double x) {
        std::feclearexcept(FE_ALL_EXCEPT);
        volatile double y = __ieee754_exp(x);
        (void)y;
        return raised_flags();
    };
    std::vector<double> x(4, 0.0), y(4);
    for (const std::size_t length : {std::size_t{4}, std::size_t{3}}) {
      for (const rounding mode : math_kernel::testing::all_roundings) {
        scoped_rounding direction(mode);
        for (const std::uint64_t first : exp_arguments) {
            for (const std::uint64_t second : exp_arguments) {
                x[1] = from_bits(first);
                x[2] = from_bits(second);
                const unsigned expected = scalar_flags(x[1]) | scalar_flags(x[2]);
                std::feclearexcept(FE_ALL_EXCEPT);
                __ieee754_exp_batch(x.data(), y.data(), length);
                ASSERT_EQ(flag_names(raised_flags()), flag_names(expected))
                    << hex(first) << " and " << hex(second) << ", " << length << " elements, "
                    << rounding_name(mode);
            }
        }
      }
    }
}

// Flags raised before the call stay raised, and the rounding direction is
// left as it was.
TEST_P(BatchOnTarget, LeavesTheEnvironmentAlone) {
    forced_target target(GetParam());
    std::vector<double> x(std::size(exp_arguments) * 3), y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = from_bits(exp_arguments[i % std::size(exp_arguments)]);
    scoped_rounding direction(rounding::downward);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_DIVBYZERO);
    __ieee754_exp_batch(x.data(), y.data(), x.size());
    EXPECT_NE(std::fetestexcept(FE_DIVBYZERO), 0);
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
    std::feclearexcept(FE_ALL_EXCEPT);
}

// In place: each element replaced by the bits the scalar routine gives, on
// edge arguments and on a long run of general ones (the pipelined path).
#if defined(__x86_64__)
// The kernel reads the rounding direction from the register its arithmetic
// follows, the MXCSR, not from the x87 control word: with only the MXCSR
// set to upward (as _MM_SET_ROUNDING_MODE does), arguments of no reduction
// must still get their upward bits, which the k = 0 reduction gives only
// most of them (batch_k_zero_test: about 1 in 2000 differs). Every other
// element is 0, so that every vector takes the blended path.
TEST_P(BatchOnTarget, FollowsTheRoundingDirectionOfTheVectorUnit) {
    forced_target target(GetParam());
    std::vector<double> x(200000), y(x.size()), expected(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double u = static_cast<double>(math_kernel::verification::mix64(i) >> 11) * 0x1p-53;
        x[i] = i % 2 == 0 ? 0.0 : -0.34 + 0.68 * u;
    }
    const unsigned saved = _mm_getcsr();
    _mm_setcsr((saved & ~0x6000u) | 0x4000u);  // upward, in the MXCSR only
    for (std::size_t i = 0; i < x.size(); ++i) expected[i] = __ieee754_exp(x[i]);
    __ieee754_exp_batch(x.data(), y.data(), x.size());
    _mm_setcsr(saved);
    std::size_t upward_differs = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(hex(bits_of(y[i])), hex(bits_of(expected[i]))) << "x = " << hex(bits_of(x[i]));
        upward_differs += bits_of(expected[i]) != bits_of(__ieee754_exp(x[i])) ? 1 : 0;
    }
    EXPECT_GT(upward_differs, 0u);  // the direction was in force
}
#endif

TEST_P(BatchOnTarget, InPlaceGivesTheScalarBits) {
    forced_target target(GetParam());
    std::vector<double> values;
    for (std::size_t i = 0; i < 3 * widest_vector + 5; ++i) {
        values.push_back(from_bits(exp_arguments[i % std::size(exp_arguments)]) * (i % 2 ? 1.0 : 0.5));
    }
    for (std::size_t i = 0; i < 8 * widest_vector + 3; ++i) {
        values.push_back(general_filler * (i % 3 ? 1.0 : -1.0) + 0.37 * static_cast<double>(i));
    }
    const std::vector<double> arguments = values;
    __ieee754_exp_batch(values.data(), values.data(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(hex(bits_of(values[i])), hex(bits_of(__ieee754_exp(arguments[i])))) << hex(bits_of(arguments[i]));
    }
}

// Arrays of several hundred elements, which the library evaluates in blocks
// and, where a block's regimes are mixed, sorts by regime: each call gives
// the scalar routine's bits in every element and raises exactly the flags
// the scalar calls on its elements raise together, in every direction, out
// of place and in place. The arrays: the verification stream (every regime,
// mixed in nearly every vector); general arguments with one other argument
// at positions around the block boundaries (a block that leaves its straight
// path part way); arrays of values in an interval, which take the other
// paths and the ways between them; the kernel's own limits between its paths
// among general arguments; the arguments of no reduction whose odd part is 1 or
// 3, whose flags the straight path must not change; arguments just below
// -708, which leave the straight path for the blended one and its scaling:
// lanes scaled directly (k = -1021,
// above -708.05) beside lanes scaled by 2^-1000 (k <= -1022), with normal
// results only (above -708.39: no underflow may be raised) and, in the
// second array, subnormal ones too; and arguments that raise no flag or only invalid
// (infinities, NaNs, zeros), where a padding lane that raised a flag
// of its own would show.
TEST_P(BatchOnTarget, LongArraysMatchTheScalarBitsAndFlags) {
    forced_target target(GetParam());
    constexpr std::size_t length = 1101;  // a few blocks and a partial vector
    const auto general = [](std::size_t i) {  // 1.5 <= |x| < 601: the straight path
        return (i % 2 ? -1.0 : 1.0) * (1.5 + 0.6 * static_cast<double>(i % 1000));
    };
    std::vector<std::vector<double>> arrays;
    std::vector<double> stream(length);
    for (std::size_t i = 0; i < length; ++i) stream[i] = from_bits(math_kernel::verification::stream_argument_bits(i));
    arrays.push_back(stream);
    for (const std::size_t at : {std::size_t{0}, std::size_t{255}, std::size_t{256}, std::size_t{300}, length - 1}) {
        for (const double odd : {-740.0, 0.125, from_bits(0x7FF4000000000000)}) {
            std::vector<double> x(length);
            for (std::size_t i = 0; i < length; ++i) x[i] = general(i);
            x[at] = odd;
            arrays.push_back(x);
        }
    }
    // Arrays of values in an interval, as users pass them, which take the
    // kernel's other straight paths and its ways between them: small
    // arguments only (no reduction); the one-step and the general reduction
    // in the same vectors; mostly those with a few small arguments among
    // them, in vectors of their own or in runs; small and one-step mixed in
    // nearly every vector (sorted blocks).
    for (const auto& [low, high] : {std::pair{-0.3, 0.3}, std::pair{-3.0, -0.36}, std::pair{-10.0, 0.0},
                                    std::pair{-30.0, 30.0}, std::pair{-1.0, 1.0}}) {
        std::vector<double> x(length);
        for (std::size_t i = 0; i < length; ++i) {
            x[i] = low + (high - low) * static_cast<double>((i * 389) % length) / static_cast<double>(length);
        }
        arrays.push_back(x);
    }
    // The limits of the straight path (k_zero_straight_end, 0.5*ln2, 708)
    // and of the regimes, their neighbours and their negations, one in every
    // third element among general arguments, so that they fall in vectors of
    // every kind.
    {
        std::vector<double> limits;
        const std::uint64_t ends[] = {math_kernel::detail::exp_constants::k_zero_straight_end,
                                      std::uint64_t{math_kernel::detail::exp_constants::one_step_lower_limit} << 32 | 0xFFFFFFFFu,
                                      std::uint64_t{math_kernel::detail::exp_constants::one_step_upper_limit} << 32,
                                      std::uint64_t{math_kernel::detail::exp_constants::tiny_limit} << 32,
                                      bits_of(708.0)};
        for (const std::uint64_t end : ends) {
            for (std::uint64_t b = end - 2; b <= end + 2; ++b) {
                limits.push_back(from_bits(b));
                limits.push_back(-from_bits(b));
            }
        }
        std::vector<double> x(length);
        for (std::size_t i = 0; i < length; ++i) x[i] = i % 3 == 0 ? limits[(i / 3) % limits.size()] : general(i);
        arrays.push_back(x);
        for (std::size_t i = 0; i < length; ++i) x[i] = limits[(i * 7) % limits.size()];
        arrays.push_back(x);
    }
    {
        std::vector<double> powers;
        for (const double odd : {1.0, 3.0}) {
            for (double x = odd * 0x1p-28; x < 0.34; x *= 2.0) {
                powers.push_back(x);
                powers.push_back(-x);
            }
        }
        std::vector<double> x(length);
        for (std::size_t i = 0; i < length; ++i) x[i] = powers[i % powers.size()];
        arrays.push_back(x);
    }
    // The first array stays above -708.39, where e^x is normal; the second
    // goes down to -709.1, where it is subnormal.
    for (const double width : {0.39, 1.1}) {
        std::vector<double> x(length);
        for (std::size_t i = 0; i < length; ++i) {
            x[i] = -708.0 - width * static_cast<double>((i * 389) % length) / static_cast<double>(length);
        }
        arrays.push_back(x);
    }
    const double exact_results[] = {from_bits(0x7FF0000000000000), from_bits(0xFFF0000000000000),
                                    from_bits(0x7FF8000000000001), 0.0, -0.0, from_bits(0xFFF4000000000000)};
    for (const std::size_t kinds : {std::size_t{5}, std::size_t{6}}) {  // without and with a signaling NaN
        std::vector<double> x(length);
        for (std::size_t i = 0; i < length; ++i) x[i] = exact_results[(i * 7 / 3) % kinds];
        arrays.push_back(x);
    }
    for (const rounding mode : math_kernel::testing::all_roundings) {
        scoped_rounding direction(mode);
        for (std::size_t a = 0; a < arrays.size(); ++a) {
            const std::vector<double>& x = arrays[a];
            std::vector<double> expected(length);
            std::feclearexcept(FE_ALL_EXCEPT);
            for (std::size_t i = 0; i < length; ++i) expected[i] = __ieee754_exp(x[i]);
            const unsigned expected_flags = raised_flags();
            for (const bool in_place : {false, true}) {
                std::vector<double> y = in_place ? x : std::vector<double>(length);
                std::feclearexcept(FE_ALL_EXCEPT);
                __ieee754_exp_batch(in_place ? y.data() : x.data(), y.data(), length);
                ASSERT_EQ(flag_names(raised_flags()), flag_names(expected_flags))
                    << "array " << a << (in_place ? " in place" : "") << ", " << rounding_name(mode);
                for (std::size_t i = 0; i < length; ++i) {
                    ASSERT_EQ(hex(bits_of(y[i])), hex(bits_of(expected[i])))
                        << "x = " << hex(bits_of(x[i])) << ", element " << i << " of array " << a
                        << (in_place ? " in place" : "") << ", " << rounding_name(mode);
                }
            }
        }
    }
}

std::string target_label(const ::testing::TestParamInfo<std::int64_t>& info) {
    return hwy::TargetName(info.param);
}

INSTANTIATE_TEST_SUITE_P(CompiledTargets, BatchOnTarget, ::testing::ValuesIn(compiled_targets()), target_label);

// The C++ interface: spans of equal size, in place, and a size mismatch
// refused before anything is written.
TEST(BatchSpans, EvaluateEqualSpansAndInPlace) {
    const std::vector<double> x = {0.0, 1.0, -745.0, 709.0, 1e-300};
    std::vector<double> y(x.size());
    __ieee754_exp_batch(std::span<const double>(x), std::span<double>(y));
    std::vector<double> in_place = x;
    __ieee754_exp_batch(std::span<double>(in_place));
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(bits_of(y[i]), bits_of(__ieee754_exp(x[i])));
        EXPECT_EQ(bits_of(in_place[i]), bits_of(__ieee754_exp(x[i])));
    }
}

TEST(BatchSpans, RefuseSpansOfDifferentSizesBeforeWriting) {
    const std::vector<double> x = {1.0, 2.0, 3.0};
    std::vector<double> y(2, -1.0);
    try {
        __ieee754_exp_batch(std::span<const double>(x), std::span<double>(y));
        FAIL() << "no exception";
    } catch (const std::length_error& error) {
        EXPECT_NE(std::string(error.what()).find("output span has 2 elements, the input span 3"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(y, std::vector<double>(2, -1.0));
}

// Threads whose first calls race for the one-time choice of instruction set
// (each test runs in a process of its own, so these are the first calls)
// all get the scalar routine's bits.
TEST(BatchThreads, ConcurrentFirstCallsGiveTheScalarBits) {
    std::vector<double> x;
    for (std::size_t i = 0; i < 4096; ++i) x.push_back(from_bits(exp_arguments[i % std::size(exp_arguments)]) + 0.001 * i);
    std::vector<std::vector<double>> results(8, std::vector<double>(x.size()));
    std::vector<std::thread> threads;
    for (auto& out : results) {
        threads.emplace_back([&x, &out] { __ieee754_exp_batch(x.data(), out.data(), x.size()); });
    }
    for (auto& t : threads) t.join();
    for (const auto& out : results) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_EQ(hex(bits_of(out[i])), hex(bits_of(__ieee754_exp(x[i])))) << hex(bits_of(x[i]));
        }
    }
}

// An empty array is not read: null pointers are fine.
TEST(BatchSpans, EmptyArrayReadsNothing) {
    __ieee754_exp_batch(nullptr, nullptr, 0);
    __ieee754_exp_batch(std::span<double>());
}

}  // namespace
