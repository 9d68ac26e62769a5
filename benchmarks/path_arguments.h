// SPDX-License-Identifier: MIT
// Arguments for each path through __ieee754_exp, shared by the benchmark and
// the instruction-count driver.
//
// Every array has 4096 entries and stays on one path, so that each branch of
// the routine goes the same way on every call and the figures are those of
// the path, not of branch mispredictions. The arguments are a deterministic
// function of their index, so every run measures the same work.
#ifndef MATH_KERNEL_BENCHMARKS_PATH_ARGUMENTS_H
#define MATH_KERNEL_BENCHMARKS_PATH_ARGUMENTS_H

#include "argument_stream.h"  // mix64

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace math_kernel::benchmarks {

inline constexpr std::size_t arguments_per_path = 4096;  // a power of two: index & (n - 1)

enum class path { tiny, k_zero, one_step, general, subnormal_result, non_finite };

struct path_info {
    path id;
    std::string_view name;
    // Magnitudes are drawn uniformly from [low, high); the sign is random
    // unless negative_only.
    double low;
    double high;
    bool negative_only;
};

// |x| < 2^-28: one addition, one comparison, one addition.
// 2^-28 <= |x| <= about 0.5 ln 2: no reduction, k = 0.
// about 0.5 ln 2 < |x| < about 1.5 ln 2: k = +-1 by one subtraction.
// 1.04 <= |x| <= 700: the general reduction, exponent added directly.
// -745.13 < x <= -709.79: the longest path, both threshold comparisons and the final
//   multiplication by 2^-1000 that rounds into the subnormal range.
// NaN: the large-argument filter and x + x.
inline constexpr std::array<path_info, 6> paths{{
    {path::tiny, "tiny", 0x1p-60, 0x1p-29, false},
    {path::k_zero, "k_zero", 0x1p-27, 0.34, false},
    {path::one_step, "one_step", 0.35, 1.03, false},
    {path::general, "general", 1.04, 700.0, false},
    {path::subnormal_result, "subnormal", 709.79, 745.13, true},
    {path::non_finite, "non_finite", 0.0, 0.0, false},
}};

inline std::vector<double> path_arguments(const path_info& info, std::size_t count = arguments_per_path) {
    std::vector<double> arguments(count);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::uint64_t r = verification::mix64(0x6A09E667F3BCC908u ^ (i + (static_cast<std::uint64_t>(info.id) << 32)));
        const bool negative = info.negative_only || (r >> 63) != 0;
        double magnitude;
        if (info.id == path::non_finite) {
            // Quiet NaNs with random payloads.
            magnitude = std::bit_cast<double>(0x7FF8000000000000u | (r & 0x0007FFFFFFFFFFFFu));
        } else {
            const double unit = static_cast<double>(r & 0x000FFFFFFFFFFFFFu) * 0x1p-52;  // [0, 1)
            magnitude = info.low + unit * (info.high - info.low);
        }
        arguments[i] = negative ? -magnitude : magnitude;
    }
    return arguments;
}

}  // namespace math_kernel::benchmarks

#endif  // MATH_KERNEL_BENCHMARKS_PATH_ARGUMENTS_H
