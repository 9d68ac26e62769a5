// SPDX-License-Identifier: MIT
// How far a result is from e^x, measured with MPFR, in two ways.
#ifndef EXP64_ULP_ERROR_H
#define EXP64_ULP_ERROR_H

#include <cstdint>

namespace exp64 {

struct accuracy {
    // |y - e^x| in ulps of e^x, against the exact value (verification's error_meter), so
    // a correctly rounded result shows its own rounding error (at most 0.5).
    double error_ulps;
    // How many binary64 values lie between y and MPFR's correctly rounded
    // (to nearest) e^x, counting one of the two: 0 when y is correctly
    // rounded, 1 when it is the neighbour.
    std::uint64_t ulps_from_correctly_rounded;
};

// Where there is no finite exact value to measure from (NaN and infinite
// arguments) or e^x rounds to infinity, the right NaN or infinity is 0 ulps
// off; an infinite result for a finite e^x, or a NaN for a number, is
// infinitely far.
accuracy measure_accuracy(double x, double y);

}  // namespace exp64

#endif  // EXP64_ULP_ERROR_H
