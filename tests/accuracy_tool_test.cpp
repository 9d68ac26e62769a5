// SPDX-License-Identifier: MIT
// The accuracy tool's measurement, error_meter, against references computed
// another way: the error from a 4000-bit e^x (no expm1 form, no choice of
// precision), the correctly rounded verdict from correctly_rounded_exp, and
// for tiny arguments the first term of the series, for results right, one
// ulp off, and far off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <mpfr.h>

#include "argument_stream.h"
#include "count_text.h"
#include "exp_reference.h"
#include "exp_thresholds.h"
#include "math_kernel.h"
#include "exp_model.h"
#include "measured_functions.h"
#include "test_support.h"
#include "worst_case_search.h"

namespace {

using math_kernel::verification::error_meter;
using math_kernel::accuracy::measured_functions;
using math_kernel::verification::parse_count;
using math_kernel::testing::bits_of;
using math_kernel::testing::hex;
using math_kernel::verification::correctly_rounded_exp;
using math_kernel::verification::exp_error_in_ulps;
using math_kernel::verification::stream_argument_bits;

// Arguments with a finite e^x, from the shared stream (every regime, the
// subnormal results, the neighbourhoods of the limits), and a few by hand.
// Down to -745.14, a little below the underflow threshold: results rounded
// to +0 are measured too.
bool measurable(double x) { return x >= -745.14 && x <= math_kernel::verification::overflow_threshold; }

// |y - e^x| / ulp with e^x to 4000 bits: e^x for |x| >= 2^-1074 sits at
// most 1075 bits below 1 + x, so the difference keeps well over 2000 bits.
double reference_error(double x, double y) {
    mpfr_t exact, diff;
    mpfr_inits2(4000, exact, diff, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(exact, x, MPFR_RNDN);
    mpfr_exp(exact, exact, MPFR_RNDN);
    const long ulp_exponent = std::max<long>(mpfr_get_exp(exact) - 1, -1022) - 52;
    mpfr_set_d(diff, y, MPFR_RNDN);
    mpfr_sub(diff, diff, exact, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    mpfr_mul_2si(diff, diff, -ulp_exponent, MPFR_RNDN);
    const double error = mpfr_get_d(diff, MPFR_RNDN);
    mpfr_clears(exact, diff, static_cast<mpfr_ptr>(nullptr));
    return error;
}

// Fifteen significant digits and more.
void expect_close(double measured, double reference, double x, double y) {
    if (measured == reference) return;  // infinities too
    EXPECT_LE(std::fabs(measured - reference), std::fabs(reference) * 0x1p-50)
        << "x = " << hex(bits_of(x)) << ", y = " << hex(bits_of(y)) << ": " << measured << " against " << reference;
}

TEST(AccuracyTool, MeterAgreesWithTheReferences) {
    std::vector<double> arguments;
    for (std::uint64_t i = 0; arguments.size() < 4000; ++i) {
        const double x = math_kernel::testing::from_bits(stream_argument_bits(i));
        if (measurable(x)) arguments.push_back(x);
    }
    // Near 0, where e^x - 1 is far below the precision of e^x itself.
    for (const double tiny : {0x1p-1074, 1e-300, 0x1p-600, 0x1p-60, 0x1p-28, 1e-10, 0.5, 0.9999999999999999}) {
        arguments.push_back(tiny);
        arguments.push_back(-tiny);
    }
    error_meter meter;
    for (const double x : arguments) {
        const double rounded = correctly_rounded_exp(x);
        meter.set_argument(x);
        // The three functions' results, the correctly rounded value and its
        // neighbours: every verdict must match the references.
        const double candidates[] = {measured_functions()[0].evaluate(x), measured_functions()[1].evaluate(x),
                                     measured_functions()[2].evaluate(x), rounded,
                                     std::nextafter(rounded, 0.0), std::nextafter(rounded, INFINITY)};
        for (const double y : candidates) {
            const auto m = meter.measure(y);
            expect_close(m.ulps, reference_error(x, y), x, y);
            ASSERT_EQ(m.correctly_rounded, bits_of(y) == bits_of(rounded))
                << "x = " << hex(bits_of(x)) << ", y = " << hex(bits_of(y));
        }
    }
}

// For tiny x, e^x = 1 + x + x^2/2 + ...: the error of the result 1 is x/2^-52
// above 1 and |x|/2^-53 below it (where the binade is [1/2, 1)), to far more
// than 15 digits. A fixed 160-bit e^x gave 0 for all of these.
TEST(AccuracyTool, TinyErrorsAreNotRoundedAway) {
    for (const double x : {1e-300, 0x1p-1074, 0x1p-100, 1e-20}) {
        expect_close(exp_error_in_ulps(x, 1.0), x * 0x1p52, x, 1.0);
        expect_close(exp_error_in_ulps(-x, 1.0), x * 0x1p53, -x, 1.0);
    }
    // The figure exp64 --ulp 1e-300 shows: about 4.5e-285 ulp.
    EXPECT_GT(exp_error_in_ulps(1e-300, 1.0), 4.5e-285);
    EXPECT_LT(exp_error_in_ulps(1e-300, 1.0), 4.51e-285);
}

TEST(AccuracyTool, MeasuredFunctionsAreTheirLibraries) {
    // The library's entry is the library itself; the peers are real
    // exponentials (not, say, the library twice).
    EXPECT_EQ(bits_of(measured_functions()[0].evaluate(1.0)), bits_of(__ieee754_exp(1.0)));
    for (const auto& f : measured_functions()) {
        EXPECT_LT(exp_error_in_ulps(0.75, f.evaluate(0.75)), 1.0) << f.name;
    }
    EXPECT_EQ(measured_functions()[1].name, "libm");
    EXPECT_EQ(measured_functions()[2].name, "sleef_u10");
}

// --rounding: the library's calls run under the chosen direction (the model
// says which bits that gives), and "nearest" brings them back.
TEST(AccuracyTool, CallsRunUnderTheChosenDirection) {
    using math_kernel::verification::model_exp;
    using math_kernel::verification::rounding;
    const struct {
        std::string_view name;
        rounding mode;
    } directions[] = {{"upward", rounding::upward}, {"downward", rounding::downward},
                      {"toward_zero", rounding::toward_zero}, {"nearest", rounding::nearest}};
    const double arguments[] = {1.0, -1.0, 0.25, 100.0, -709.0, 1e-10};
    for (const auto& d : directions) {
        math_kernel::accuracy::measure_under_rounding(d.name);
        for (const double x : arguments) {
            EXPECT_EQ(hex(bits_of(measured_functions()[0].evaluate(x))), hex(bits_of(model_exp(x, d.mode))))
                << d.name << ", x = " << x;
        }
    }
    EXPECT_THROW(math_kernel::accuracy::measure_under_rounding("sideways"), std::invalid_argument);
}

// The slice search measures arguments whose reduced argument is just above
// -ln2/2: their results' significands lie from sqrt(2) up to sqrt(2) e^width.
TEST(AccuracyTool, SliceSearchStaysInItsSlice) {
    math_kernel::accuracy::search_settings settings;
    settings.radius = 0;
    settings.structured_radius = 0;
    settings.slice_samples = 20000;
    settings.slice_width = 0x1p-8;
    settings.kept = 64;
    const auto found = math_kernel::accuracy::search_worst_cases({}, settings);
    EXPECT_GT(found.library.count(), 19000u);
    ASSERT_EQ(found.worst.cases().size(), 64u);
    for (const auto& c : found.worst.cases()) {
        const double y = math_kernel::testing::from_bits(c.result_bits);
        if (y < 0x1p-1022) continue;  // a subnormal result keeps too few bits to show it
        int exponent = 0;
        const double significand = 2 * std::frexp(y, &exponent);  // in [1, 2)
        EXPECT_GE(significand, 1.4142135) << hex(c.argument_bits);
        EXPECT_LT(significand, 1.4142136 * std::exp(0x1p-8)) << hex(c.argument_bits);
    }
}

TEST(AccuracyTool, CountText) {
    struct row {
        std::string_view text;
        std::optional<std::uint64_t> count;
    };
    const row rows[] = {
        {"0", 0},          {"1000000", 1000000}, {"1e9", 1000000000}, {"2^20", 1u << 20},   {"2.5e3", 2500},
        {"18446744073709551615", UINT64_MAX},    {"1.5", std::nullopt}, {"-3", std::nullopt}, {"1e300", std::nullopt},
        {"", std::nullopt}, {"12x", std::nullopt}, {"2^64", std::nullopt}, {"nan", std::nullopt}, {"^3", std::nullopt},
        {"1^1000000000000000000", 1}, {"0^0", 1}, {"0^5", 0}, {"2^", std::nullopt},
    };
    for (const row& r : rows) EXPECT_EQ(parse_count(r.text), r.count) << "'" << r.text << "'";
}

}  // namespace
