// SPDX-License-Identifier: MIT
#include "ulp_error.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "exp_reference.h"

namespace exp64 {
namespace {

// Encodings mapped to integers in the order of their values (-0 just below
// +0), so that neighbours differ by 1.
std::uint64_t ordered(double v) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    return (bits >> 63) ? ~bits : bits | 0x8000000000000000u;
}

std::uint64_t steps_between(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) ? 0 : std::numeric_limits<std::uint64_t>::max();
    }
    const std::uint64_t oa = ordered(a), ob = ordered(b);
    return oa > ob ? oa - ob : ob - oa;
}

double error_ulps(double x, double y, double correct) {
    using math_kernel::verification::exp_error_in_ulps;
    if (std::isnan(x)) return std::isnan(y) ? 0.0 : INFINITY;
    if (std::isinf(x)) return steps_between(y, correct) == 0 ? 0.0 : INFINITY;
    if (std::isnan(y)) return INFINITY;
    // e^x beyond the largest finite value: infinity is the right answer.
    if (std::isinf(correct) && std::isinf(y)) return 0.0;
    if (std::isinf(y)) return INFINITY;
    // Far outside the binary64 range e^x leaves even MPFR's exponent range.
    // Below it the error of +0 is e^x / 2^-1074, far below the smallest
    // double; above it a finite result is infinitely many ulps away.
    if (x < -1.0e6) return y / 0x1p-1074;
    if (x > 1.0e6) return INFINITY;
    return exp_error_in_ulps(x, y);
}

}  // namespace

accuracy measure_accuracy(double x, double y) {
    // MPFR gives e^(+-inf) and NaN their binary64 values too.
    const double correct = math_kernel::verification::correctly_rounded_exp(x);
    return {error_ulps(x, y, correct), steps_between(y, correct)};
}

}  // namespace exp64
