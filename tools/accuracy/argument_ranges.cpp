// SPDX-License-Identifier: MIT
#include "argument_ranges.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "argument_stream.h"
#include "exp_thresholds.h"

namespace math_kernel::accuracy {
namespace {

// Turns plain integers into test arguments for the exponential, from two fixed tables. A random
// 64-bit value goes through random_argument, which picks a point and a sign inside one range; a
// window offset goes through neighbourhood_argument, which steps through encodings next to one
// limit. range_of goes the other way, from an argument to its row. The functions keep no state, so
// equal inputs give equal arguments.
constexpr std::uint64_t sign_bit = 0x8000000000000000u;
constexpr double bits_to_double(std::uint64_t b) { return std::bit_cast<double>(b); }

using verification::overflow_threshold;
using verification::overflow_threshold_bits;
using verification::underflow_threshold;
using verification::underflow_threshold_bits;

// The largest argument whose exact e^x is below 2^-1022, the least normal.
constexpr double last_subnormal_result = bits_to_double(0xC086232BDD7ABCD3u);  // -708.3964185322642
// The encoding just before 2^-28, so the tiny and unreduced ranges touch without sharing a value.
constexpr double below_two_pow_minus_28 = bits_to_double(0x3E2FFFFFFFFFFFFFu);
constexpr double two_pow_minus_28 = bits_to_double(0x3E30000000000000u);
// The last magnitude whose high word is 0x3FD62E42 (0.5 ln 2 truncated to the
// high word), and the first one above it.
constexpr double last_unreduced = bits_to_double(0x3FD62E42FFFFFFFFu);
constexpr double first_one_step = bits_to_double(0x3FD62E4300000000u);

// Order matters: rows overlap and range_of takes the first match, so -720 is reported as a
// subnormal result, not as [-745.14 -708.4]. Random sampling also picks rows by position.
constexpr std::array<argument_range, 7> ranges{{
    {"subnormal results", underflow_threshold, last_subnormal_result, false},
    {"[-745.14 -708.4]", -745.14, -708.4, false},
    {"[-708.4 -1]", -708.4, -1.0, false},
    {"tiny |x| < 2^-28", 0.0, below_two_pow_minus_28, true},
    {"no reduction 2^-28 <= |x| < 0.5ln2", two_pow_minus_28, last_unreduced, true},
    {"one-step reduction 0.5ln2 <= |x| <= 1", first_one_step, 1.0, true},
    {"[1 709.79]", 1.0, overflow_threshold, false},
}};

// The zero rows must use above, since going below magnitude 0 would wrap. The 0.5ln2 rows centre
// on the first encoding after the named high word, the 1.5ln2 and 709.78 rows on the first
// encoding that has it.
constexpr std::array<neighbourhood, 14> limits{{
    {"near +0", 0x0000000000000000u, window_side::above},
    {"near -0", 0x8000000000000000u, window_side::above},
    {"near +2^-28", 0x3E30000000000000u, window_side::around},
    {"near -2^-28", 0xBE30000000000000u, window_side::around},
    {"near +0.5ln2 (high word 0x3FD62E42)", 0x3FD62E4300000000u, window_side::around},
    {"near -0.5ln2 (high word 0x3FD62E42)", 0xBFD62E4300000000u, window_side::around},
    {"near +1.5ln2 (high word 0x3FF0A2B2)", 0x3FF0A2B200000000u, window_side::around},
    {"near -1.5ln2 (high word 0x3FF0A2B2)", 0xBFF0A2B200000000u, window_side::around},
    {"near +709.78 (high word 0x40862E42)", 0x40862E4200000000u, window_side::around},
    {"near -709.78 (high word 0x40862E42)", 0xC0862E4200000000u, window_side::around},
    {"near overflow threshold 709.782712893384", overflow_threshold_bits, window_side::below},
    {"near underflow threshold -745.1332191019411", underflow_threshold_bits, window_side::around},
    {"near -1022ln2 (subnormal results begin)", 0xC086232BDD7ABCD2u, window_side::around},
    {"near -1021.5ln2 (scaling by 2^-1000 begins)", 0xC0862066151ADD8Bu, window_side::around},
}};

// Keeps the top 53 bits, which convert exactly, so the result is a multiple of 2^-53 from 0 to 1 -
// 2^-53.
double unit_interval(std::uint64_t random) noexcept { return static_cast<double>(random >> 11) * 0x1p-53; }

// Uniform over the encodings of [low, high], 0 <= low <= high.
double uniform_encoding(double low, double high, std::uint64_t random) noexcept {
    const std::uint64_t first = std::bit_cast<std::uint64_t>(low);
    const std::uint64_t last = std::bit_cast<std::uint64_t>(high);
    // Encodings of non-negative doubles sort like their values; the + 1 makes high reachable and
    // keeps the modulus above zero.
    return std::bit_cast<double>(first + random % (last - first + 1));
}

}  // namespace

std::span<const argument_range> argument_ranges() { return ranges; }
std::span<const neighbourhood> neighbourhoods() { return limits; }

double random_argument(const argument_range& range, std::uint64_t random) noexcept {
    const bool by_encoding = (random >> 63) != 0;
    const bool negative = range.both_signs && ((random >> 62) & 1) != 0;
    // The choices above used the top bits; the position gets fresh ones.
    const std::uint64_t position = verification::mix64(random);
    double low = range.low;
    double high = range.high;
    const bool mirrored = high <= 0.0;  // negative ranges are mirrored magnitudes
    // uniform_encoding needs 0 <= low <= high, so [-708.4, -1] is drawn as [1, 708.4] and negated
    // at the end.
    if (mirrored) {
        low = -range.high;
        high = -range.low;
    }
    // The clamp catches rounding in the sum or in high - low that could step past an end.
    double x = by_encoding ? uniform_encoding(low, high, position)
                           : std::clamp(low + unit_interval(position) * (high - low), low, high);
    if (mirrored != negative) x = -x;
    return x;
}

const argument_range* range_of(double x) noexcept {
    for (const argument_range& range : ranges) {
        // A NaN fails both comparisons in every row and so yields nullptr.
        const double v = range.both_signs ? std::fabs(x) : x;
        if (v >= range.low && v <= range.high) return &range;
    }
    return nullptr;
}

double neighbourhood_argument(const neighbourhood& n, std::uint64_t width, std::uint64_t offset) noexcept {
    // Offsets move the magnitude, so for either sign a larger offset lies further from zero.
    const std::uint64_t sign = n.limit_bits & sign_bit;
    const std::uint64_t magnitude = n.limit_bits & ~sign_bit;
    std::uint64_t m = 0;
    switch (n.side) {
        case window_side::around: m = magnitude - width + offset; break;
        case window_side::above: m = magnitude + offset; break;
        // With width 4, offset 0 is 7 encodings below the limit and offset 7 is the limit itself.
        case window_side::below: m = magnitude - (2 * width - 1) + offset; break;
    }
    return std::bit_cast<double>(sign | m);
}

}  // namespace math_kernel::accuracy
