#include "ulp_error.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "exp_reference.h"

namespace exp64 {

double ulp_error(double x, double y) {
    using math_kernel::verification::correctly_rounded_exp;
    using math_kernel::verification::exp_error_in_ulps;
    // NaN and infinite arguments have no finite exact value to measure from.
    if (std::isnan(x)) return std::isnan(y) ? 0.0 : INFINITY;
    if (std::isinf(x)) {
        const double expected = x > 0 ? INFINITY : 0.0;
        return std::bit_cast<std::uint64_t>(y) == std::bit_cast<std::uint64_t>(expected) ? 0.0 : INFINITY;
    }
    const double correct = correctly_rounded_exp(x);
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

}  // namespace exp64
