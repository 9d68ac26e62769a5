// SPDX-License-Identifier: MIT
// The deterministic argument stream shared by the tests and the tools.
//
// Argument i is a pure function of i computed with 64-bit integer operations
// only, so every platform, compiler and thread that asks for argument i gets
// the same encoding, and a range of the stream can be evaluated in any order.
// The stream mixes uniformly random encodings (mostly NaNs and huge
// magnitudes), random arguments in every regime of the routine, and the
// neighbourhoods of every limit and threshold, in both signs.
#ifndef MATH_KERNEL_ARGUMENT_STREAM_H
#define MATH_KERNEL_ARGUMENT_STREAM_H

#include <array>
#include <cstdint>

#include "exp_thresholds.h"

namespace math_kernel::verification {

// splitmix64's finaliser: a bijective 64-bit mixer with full avalanche,
// which maps 0 to 0.
constexpr std::uint64_t splitmix64_finaliser(std::uint64_t z) noexcept {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

// splitmix64's output function: the finaliser after one step of the
// generator's counter (adding 2^64 / golden ratio), so that 0 does not map to 0.
constexpr std::uint64_t mix64(std::uint64_t z) noexcept { return splitmix64_finaliser(z + 0x9E3779B97F4A7C15u); }

namespace stream_detail {

constexpr std::uint64_t sign_bit = 0x8000000000000000u;
// The magnitude of the underflow threshold (exp_thresholds.h).
constexpr std::uint64_t underflow_magnitude = underflow_threshold_bits & ~sign_bit;

// Encodings that bound the regimes, as positive magnitudes. Ordered encodings
// of positive doubles compare like their values, so ranges are integer ranges.
struct encoding_range {
    std::uint64_t low;
    std::uint64_t high;
};
constexpr std::array<encoding_range, 6> regimes{{
    {0x0000000000000001u, 0x3E2FFFFFFFFFFFFFu},  // tiny: below 2^-28, subnormals included
    {0x3E30000000000000u, 0x3FD62E42FFFFFFFFu},  // no reduction
    {0x3FD62E4300000000u, 0x3FF0A2B1FFFFFFFFu},  // one-step reduction
    {0x3FF0A2B200000000u, overflow_threshold_bits},  // general reduction, up to overflow
    {0x4086200000000000u, underflow_magnitude},      // negated (708 .. 745.13): results near or in the subnormal range
    {overflow_threshold_bits + 1, 0x7FEFFFFFFFFFFFFFu},  // beyond the thresholds
}};

// Encodings whose neighbours matter: high-word limits (with the low word at
// both extremes), the two exact thresholds, and landmarks such as 0, 1, inf.
constexpr std::array<std::uint64_t, 14> landmarks{{
    0x0000000000000000u,  // zero
    0x3E30000000000000u,  // 2^-28
    0x3FD62E4300000000u,  // first high word of the one-step regime
    0x3FF0A2B200000000u,  // first high word of the general regime
    0x40862E4200000000u,  // first high word of the large-argument filter
    overflow_threshold_bits,  // overflow threshold
    underflow_magnitude,      // |underflow threshold|
    0x40862066151ADD8Bu,  // 1021.5*ln2: negated, where k switches from -1021 to -1022
    0x4086232BDD7ABCD2u,  // 1022*ln2: negated, where results become subnormal
    0x3FF0000000000000u,  // 1
    0x3FE62E42FEFA39EFu,  // ln 2
    0x3FF62E42FEFA39EFu,  // 2 ln 2
    0x7FF0000000000000u,  // infinity, and just below it the largest finite
    0x7FF8000000000000u,  // quiet NaN, and just below it signaling NaNs
}};

constexpr std::uint64_t in_range(std::uint64_t r, encoding_range range) noexcept {
    return range.low + r % (range.high - range.low + 1);
}

}  // namespace stream_detail

// Encoding of argument `index` of the stream.
constexpr std::uint64_t stream_argument_bits(std::uint64_t index) noexcept {
    using namespace stream_detail;
    const std::uint64_t h = mix64(index);
    const std::uint64_t r = mix64(h);
    const std::uint64_t sign = (h >> 63) ? sign_bit : 0;
    switch ((h >> 32) % 8) {
        case 0:  // any encoding at all
            return r;
        case 1:
        case 2:  // a random regime, random sign
            return sign | in_range(r, regimes[(h >> 8) % regimes.size()]);
        case 3:  // the general regime, where most of the work is
            return sign | in_range(r, regimes[3]);
        case 4:  // results near or in the subnormal range
            return sign_bit | in_range(r, regimes[4]);
        case 5: {  // within 2^16 encodings of a landmark, either side
            const std::uint64_t base = landmarks[(h >> 8) % landmarks.size()];
            const std::uint64_t delta = r & 0xFFFF;
            const std::uint64_t magnitude = ((r >> 16) & 1) ? base + delta : base - delta;
            return sign | (magnitude & ~sign_bit);
        }
        case 6: {  // a landmark's high word, or the one below, with a random low word
            const std::uint64_t base = landmarks[(h >> 8) % landmarks.size()] >> 32;
            const std::uint64_t high = ((r >> 63) ? base - 1 : base) & 0x7FFFFFFFu;
            return sign | (high << 32) | (r & 0xFFFFFFFFu);
        }
        default: {  // a random magnitude of the right size for a finite non-trivial result
            const std::uint64_t exponent = 0x3E3u + (r >> 52) % (0x408u - 0x3E3u + 1);  // 2^-28 .. 2^9
            return sign | (exponent << 52) | (r & 0x000FFFFFFFFFFFFFu);
        }
    }
}

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_ARGUMENT_STREAM_H
