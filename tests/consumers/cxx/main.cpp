// SPDX-License-Identifier: MIT
// A C++ program that uses math_kernel: prints e^x for two arguments and checks
// the result bits against the library's documented values. It is written in
// C++11 on purpose: the library's own C++20 stays inside the library.
#include <math_kernel.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct known_result {
    double argument;
    std::uint64_t result;
};

}  // namespace

int main() {
    const known_result known[] = {
        {1.0, 0x4005BF0A8B14576Au},     // e, one ulp high
        {-720.0, 0x0000000993B4DC95u},  // subnormal, rounded once
    };
    int failures = 0;
    for (const known_result& k : known) {
        const double y = __ieee754_exp(k.argument);
        std::printf("C++: exp(%g) = %.17g (0x%016llX)\n", k.argument, y,
                    static_cast<unsigned long long>(bits_of(y)));
        if (bits_of(y) != k.result) {
            std::fprintf(stderr, "C++: expected 0x%016llX\n", static_cast<unsigned long long>(k.result));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
