// SPDX-License-Identifier: MIT
// A C++20 program that uses math_kernel_batch through the header's span
// interface, in place, and checks every result's bits against
// __ieee754_exp's: the installed header must compile in a consumer's C++20.
#include <math_kernel_batch.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>

int main() {
    const std::array<double, 11> x = {
        1.0, -720.0, 0.0, -0.0, 709.78, -745.1, 710.0, -1e-300,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    std::array<double, 11> y = x;
    __ieee754_exp_batch(std::span<double>(y));
    int failures = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const auto expected = std::bit_cast<std::uint64_t>(__ieee754_exp(x[i]));
        const auto actual = std::bit_cast<std::uint64_t>(y[i]);
        if (actual != expected) {
            std::fprintf(stderr, "C++ batch: exp(%g): 0x%016llX, the scalar routine gives 0x%016llX\n", x[i],
                         static_cast<unsigned long long>(actual), static_cast<unsigned long long>(expected));
            ++failures;
        }
    }
    std::printf("C++ batch: %zu of %zu results equal the scalar routine's bits\n", x.size() - failures, x.size());
    return failures == 0 ? 0 : 1;
}
