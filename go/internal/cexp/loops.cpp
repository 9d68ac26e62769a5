// SPDX-License-Identifier: MIT
// The C scalar loops the Go benchmarks compare with: the same arguments, one
// call of __ieee754_exp (an external, never inlined call) per element.
#include <cstddef>

#include "math_kernel.h"
#include "loops.h"

extern "C" void mk_exp_throughput(const double* x, double* y, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) y[i] = __ieee754_exp(x[i]);
}

extern "C" double mk_exp_latency(const double* x, std::size_t n, double zero) {
    double y = 0.0;
    for (std::size_t i = 0; i < n; ++i) y = __ieee754_exp(x[i] + y * zero);
    return y;
}
