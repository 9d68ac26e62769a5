// The IEEE exception flags each path raises, and the environment the routine
// leaves alone.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>
#include <string>

#include "math_kernel.h"
#include "test_support.h"

namespace {

using math_kernel::testing::from_bits;
using math_kernel::testing::hex;

using math_kernel::testing::flag_names;
using math_kernel::testing::watched;

int flags_raised_by_call(std::uint64_t argument) {
    volatile double x = from_bits(argument);  // keep the call and its argument at run time
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double result = __ieee754_exp(x);
    (void)result;
    return std::fetestexcept(watched);
}

struct flag_case {
    const char* path;
    std::uint64_t argument;
    int flags;
};

constexpr flag_case flag_cases[] = {
    {"tiny, +0: exact sum and result", 0x0000000000000000, 0},
    {"tiny, -0", 0x8000000000000000, 0},
    {"tiny, 2^-29: 1 + x is exact, the sum with big_value is not", 0x3E20000000000000, FE_INEXACT},
    {"tiny, smallest subnormal", 0x0000000000000001, FE_INEXACT},
    {"no reduction, 0.25", 0x3FD0000000000000, FE_INEXACT},
    {"one-step, 1", 0x3FF0000000000000, FE_INEXACT},
    {"general, 100", 0x4059000000000000, FE_INEXACT},
    {"general, k = -1022: the 2^-1000 product is normal and exact", 0xC086231EB851EB85, FE_INEXACT},
    {"subnormal result, -709", 0xC086280000000000, FE_UNDERFLOW | FE_INEXACT},
    {"subnormal result, underflow threshold", 0xC0874910D52D3051, FE_UNDERFLOW | FE_INEXACT},
    {"overflow", 0x40862E42FEFA39F0, FE_OVERFLOW | FE_INEXACT},
    {"complete underflow: no arithmetic", 0xC0874910D52D3052, 0},
    {"+inf", 0x7FF0000000000000, 0},
    {"-inf", 0xFFF0000000000000, 0},
    {"quiet NaN", 0x7FF8000000000000, 0},
    {"negative quiet NaN", 0xFFF8000000000000, 0},
    {"signaling NaN", 0x7FF0000000000001, FE_INVALID},
    {"negative signaling NaN", 0xFFF4000000000000, FE_INVALID},
};

TEST(ExceptionFlags, EachPathRaisesExactlyItsFlags) {
    for (const flag_case& row : flag_cases) {
        EXPECT_EQ(flag_names(flags_raised_by_call(row.argument)), flag_names(row.flags))
            << row.path << ", argument " << hex(row.argument);
    }
}

// Overflow follows the rounding direction: toward zero the product is the
// largest finite value, still with overflow and inexact.
TEST(ExceptionFlags, OverflowUnderRoundTowardZeroIsFiniteAndFlagged) {
    math_kernel::testing::scoped_rounding mode(math_kernel::verification::rounding::toward_zero);
    volatile double x = 710.0;
    std::feclearexcept(FE_ALL_EXCEPT);
    const double result = __ieee754_exp(x);
    const int flags = std::fetestexcept(watched);
    EXPECT_EQ(result, std::numeric_limits<double>::max());
    EXPECT_EQ(flag_names(flags), flag_names(FE_OVERFLOW | FE_INEXACT));
}

// The routine neither clears flags raised before it nor touches the rounding
// direction, on any path.
TEST(ExceptionFlags, LeavesTheEnvironmentAlone) {
    for (const flag_case& row : flag_cases) {
        math_kernel::testing::scoped_rounding mode(math_kernel::verification::rounding::upward);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::feraiseexcept(FE_DIVBYZERO);
        volatile double x = from_bits(row.argument);
        volatile double result = __ieee754_exp(x);
        (void)result;
        EXPECT_NE(std::fetestexcept(FE_DIVBYZERO), 0) << row.path;
        EXPECT_EQ(std::fegetround(), FE_UPWARD) << row.path;
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
