// SPDX-License-Identifier: MIT
/* A C program that uses math_kernel: prints e^x for two arguments and checks
 * the result bits against the library's documented values. */
#include <math_kernel.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

static uint64_t bits_of(double v) {
    uint64_t b;
    memcpy(&b, &v, sizeof b);
    return b;
}

int main(void) {
    static const struct {
        double argument;
        uint64_t result;
    } known[] = {
        {1.0, 0x4005BF0A8B14576Au},    /* e, one ulp high */
        {-720.0, 0x0000000993B4DC95u}, /* subnormal, rounded once */
    };
    int failures = 0;
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i) {
        const double y = __ieee754_exp(known[i].argument);
        printf("C: exp(%g) = %.17g (0x%016llX)\n", known[i].argument, y, (unsigned long long)bits_of(y));
        if (bits_of(y) != known[i].result) {
            fprintf(stderr, "C: expected 0x%016llX\n", (unsigned long long)known[i].result);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
