// SPDX-License-Identifier: MIT
// A C++20 program that uses math_kernel.hpp from an installed tree: e^x in
// constant expressions, checked against the library's documented bits at
// compile time, and the same arguments at run time through the library.
#include <math_kernel.hpp>

#include <bit>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

struct known_result {
    double argument;
    std::uint64_t result;
};
constexpr known_result known[] = {
    {1.0, 0x4005BF0A8B14576Au},     // e, one ulp high
    {-720.0, 0x0000000993B4DC95u},  // subnormal, rounded once
    {710.0, 0x7FF0000000000000u},   // overflow
};

static_assert(bits(math_kernel::exp(1.0)) == 0x4005BF0A8B14576Au);
static_assert(bits(math_kernel::exp(-720.0)) == 0x0000000993B4DC95u);
static_assert(bits(math_kernel::exp(710.0)) == 0x7FF0000000000000u);

}  // namespace

int main() {
    int failures = 0;
    for (const known_result& k : known) {
        volatile double x = k.argument;
        const std::uint64_t run_time = bits(math_kernel::exp(x));
        std::printf("C++20: exp(%g) = 0x%016llX\n", k.argument, static_cast<unsigned long long>(run_time));
        if (run_time != k.result) {
            std::fprintf(stderr, "C++20: expected 0x%016llX at run time\n", static_cast<unsigned long long>(k.result));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
