// SPDX-License-Identifier: MIT
// Where the campaign looks: ranges sampled at random, and neighbourhoods of
// the routine's regime limits and thresholds sampled encoding by encoding.
#ifndef MATH_KERNEL_TOOLS_ARGUMENT_RANGES_H
#define MATH_KERNEL_TOOLS_ARGUMENT_RANGES_H

#include <cstdint>
#include <span>
#include <string_view>

namespace math_kernel::accuracy {

// [low, high], or, with both_signs, the magnitudes [low, high] of either sign.
struct argument_range {
    std::string_view name;
    double low;
    double high;
    bool both_signs;
};

std::span<const argument_range> argument_ranges();

// The argument that a 64-bit random value selects in the range: half of the
// values are uniform in value (what the plots against x show), half are
// uniform over the encodings (every binade of small magnitudes gets its
// share).
double random_argument(const argument_range& range, std::uint64_t random) noexcept;

// The first range holding x, or nullptr.
const argument_range* range_of(double x) noexcept;

// 2w consecutive encodings next to a limit: centred on it, or starting at it
// and going up (or down) in magnitude when only one side is a finite result.
enum class window_side { around, above, below };

struct neighbourhood {
    std::string_view name;
    std::uint64_t limit_bits;  // sign included
    window_side side;
};

std::span<const neighbourhood> neighbourhoods();

// Argument `offset` of the 2*width-encoding window, offset in [0, 2*width).
double neighbourhood_argument(const neighbourhood& n, std::uint64_t width, std::uint64_t offset) noexcept;

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_ARGUMENT_RANGES_H
