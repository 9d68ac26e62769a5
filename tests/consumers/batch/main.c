// SPDX-License-Identifier: MIT
/* A C program that uses math_kernel_batch: evaluates an array with
 * __ieee754_exp_batch and checks every result's bits against
 * __ieee754_exp's. Eleven arguments, so that the array ends in a partial
 * vector on every instruction set, with the special cases among them. */
#include <math_kernel_batch.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

static uint64_t bits_of(double v) {
    uint64_t b;
    memcpy(&b, &v, sizeof b);
    return b;
}

static double from_bits(uint64_t b) {
    double v;
    memcpy(&v, &b, sizeof v);
    return v;
}

int main(void) {
    const double x[] = {
        1.0, -720.0, 0.0, -0.0, 709.78, -745.1, 710.0, -1e-300,
        from_bits(0x7FF0000000000000u), /* +inf */
        from_bits(0xFFF0000000000000u), /* -inf */
        from_bits(0x7FF8000000000000u), /* NaN */
    };
    enum { n = sizeof x / sizeof x[0] };
    double y[n];
    __ieee754_exp_batch(x, y, n);
    int failures = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t expected = bits_of(__ieee754_exp(x[i]));
        if (bits_of(y[i]) != expected) {
            fprintf(stderr, "C batch: exp(%g): 0x%016llX, the scalar routine gives 0x%016llX\n", x[i],
                    (unsigned long long)bits_of(y[i]), (unsigned long long)expected);
            ++failures;
        }
    }
    /* e, one ulp high: the batch also agrees with the library's documented value. */
    if (bits_of(y[0]) != 0x4005BF0A8B14576Au) {
        fprintf(stderr, "C batch: exp(1) = 0x%016llX\n", (unsigned long long)bits_of(y[0]));
        ++failures;
    }
    printf("C batch: %d of %d results equal the scalar routine's bits\n", n - failures, n);
    return failures == 0 ? 0 : 1;
}
