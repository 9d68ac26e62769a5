// SPDX-License-Identifier: MIT
// The IEEE exception flags each path raises, and the environment the routine
// leaves alone.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>
#include <string>

#include "exp_directed_cases.h"
#include "math_kernel.h"
#include "test_support.h"

namespace {

using math_kernel::directed::exp_cases;
using namespace math_kernel::testing;

unsigned flags_raised_by_call(std::uint64_t argument) {
    volatile double x = from_bits(argument);  // keep the call and its argument at run time
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double result = __ieee754_exp(x);
    (void)result;
    return raised_flags();
}

TEST(ExceptionFlags, EachPathRaisesExactlyItsFlags) {
    for (const auto& row : exp_cases) {
        EXPECT_EQ(flag_names(flags_raised_by_call(row.argument)), flag_names(row.flags))
            << row.reason << ", argument " << hex(row.argument);
    }
}

// Overflow follows the rounding direction: toward zero the product is the
// largest finite value, still with overflow and inexact.
TEST(ExceptionFlags, OverflowUnderRoundTowardZeroIsFiniteAndFlagged) {
    scoped_rounding mode(math_kernel::verification::rounding::toward_zero);
    volatile double x = 710.0;
    std::feclearexcept(FE_ALL_EXCEPT);
    const double result = __ieee754_exp(x);
    const unsigned flags = raised_flags();
    EXPECT_EQ(result, std::numeric_limits<double>::max());
    using namespace math_kernel::verification;
    EXPECT_EQ(flag_names(flags), flag_names(flag_overflow | flag_inexact));
}

// The routine neither clears flags raised before it nor touches the rounding
// direction, on any path.
TEST(ExceptionFlags, LeavesTheEnvironmentAlone) {
    for (const auto& row : exp_cases) {
        scoped_rounding mode(math_kernel::verification::rounding::upward);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::feraiseexcept(FE_DIVBYZERO);
        volatile double x = from_bits(row.argument);
        volatile double result = __ieee754_exp(x);
        (void)result;
        EXPECT_NE(std::fetestexcept(FE_DIVBYZERO), 0) << row.reason;
        EXPECT_EQ(std::fegetround(), FE_UPWARD) << row.reason;
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
