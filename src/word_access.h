// SPDX-License-Identifier: MIT
// Bit-exact views of a binary64 as two 32-bit words.
//
// The words are taken from the 64-bit integer value of the encoding, not from
// memory, so they mean the same thing on little- and big-endian machines.
#ifndef MATH_KERNEL_WORD_ACCESS_H
#define MATH_KERNEL_WORD_ACCESS_H

#include <bit>
#include <cstdint>

namespace math_kernel::detail {
namespace {

// Bits 63..32: sign, biased exponent, upper 20 fraction bits.
constexpr std::uint32_t high_word(double x) noexcept {
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
}

// Bits 31..0: the lower 32 fraction bits.
constexpr std::uint32_t low_word(double x) noexcept {
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x));
}

// x with bits 63..32 replaced by w.
constexpr double with_high_word(double x, std::uint32_t w) noexcept {
    const std::uint64_t low = std::bit_cast<std::uint64_t>(x) & 0xFFFFFFFFu;
    return std::bit_cast<double>((static_cast<std::uint64_t>(w) << 32) | low);
}

}  // namespace
}  // namespace math_kernel::detail

#endif  // MATH_KERNEL_WORD_ACCESS_H
