// SPDX-License-Identifier: MIT
// Compares the vendored library with the MPFR model of its operation sequence
// under round-to-nearest: the directed cases' arguments and the start of the argument
// stream. This file is compiled with the parent's hostile flags, so it
// handles results as integers only (under -ffast-math a NaN test on a double
// may be folded away).
#include <bit>
#include <cstdint>
#include <cstdio>

#include "argument_stream.h"
#include "exp_directed_cases.h"
#include "exp_model.h"
#include "math_kernel.h"

namespace {

using math_kernel::directed::exp_arguments;
using math_kernel::verification::model_exp;
using math_kernel::verification::rounding;
using math_kernel::verification::stream_argument_bits;

constexpr std::uint64_t stream_length = 1u << 16;

bool is_nan(std::uint64_t b) {
    return (b & 0x7FF0000000000000u) == 0x7FF0000000000000u && (b & 0x000FFFFFFFFFFFFFu) != 0;
}

// Bit identity, every NaN equal to every other (the payload is the platform's).
bool same(std::uint64_t a, std::uint64_t b) { return a == b || (is_nan(a) && is_nan(b)); }

int mismatches = 0;
std::uint64_t compared = 0;

void compare(std::uint64_t argument) {
    const double x = std::bit_cast<double>(argument);
    const std::uint64_t library = std::bit_cast<std::uint64_t>(__ieee754_exp(x));
    const std::uint64_t model = std::bit_cast<std::uint64_t>(model_exp(x, rounding::nearest));
    ++compared;
    if (!same(library, model) && ++mismatches <= 10) {
        std::printf("argument 0x%016llX: library 0x%016llX, model 0x%016llX\n",
                    static_cast<unsigned long long>(argument), static_cast<unsigned long long>(library),
                    static_cast<unsigned long long>(model));
    }
}

}  // namespace

int main() {
    for (std::uint64_t argument : exp_arguments) compare(argument);
    for (std::uint64_t i = 0; i < stream_length; ++i) compare(stream_argument_bits(i));
    std::printf("check_bits: %llu arguments, %d differ from the model; exp(1) = 0x%016llX\n",
                static_cast<unsigned long long>(compared), mismatches,
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(__ieee754_exp(1.0))));
    return mismatches == 0 ? 0 : 1;
}
