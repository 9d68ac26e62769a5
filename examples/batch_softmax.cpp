// SPDX-License-Identifier: MIT
// Softmax of the numbers on the command line, with e^x over the whole array
// from the batch library: the same bits on every machine, whatever vector
// instructions it has, because each element's e^x is the scalar routine's.
//
//   batch_softmax 1 2 3 -1e3
//   0.090030573170380462
//   0.24472847105479764
//   0.66524095577482178
//   0
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "math_kernel_batch.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s X [X...]   (decimal or hex-float, as strtod reads them)\n", argv[0]);
        return 2;
    }
    std::vector<double> values;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const double x = std::strtod(argv[i], &end);
        if (end == argv[i] || *end != '\0') {
            std::fprintf(stderr, "%s: not a number: '%s'\n", argv[0], argv[i]);
            return 2;
        }
        values.push_back(x);
    }
    // e^(x - max) cannot overflow; the sum is formed in index order, so it is
    // reproducible too.
    const double largest = *std::max_element(values.begin(), values.end());
    for (double& v : values) v -= largest;
    __ieee754_exp_batch(values);  // in place
    double sum = 0.0;
    for (const double v : values) sum += v;
    for (const double v : values) std::printf("%.17g\n", v / sum);
    return 0;
}
