// SPDX-License-Identifier: MIT
// Counts as the command lines take them: exp64's --stream, the row programs'
// --count and the oracle's counts in the plain form alone, the accuracy
// tool's sample counts also as "1e9" or "2^20". Header-only and kept to the
// standard library, so that the cross-compiled row programs can use it too.
#ifndef MATH_KERNEL_COUNT_TEXT_H
#define MATH_KERNEL_COUNT_TEXT_H

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace math_kernel::verification {

// What a plain count is, for messages.
inline constexpr const char* plain_count_rule =
    "decimal digits without a sign or leading zeros, at most 18446744073709551615";

// A plain count: decimal digits only, no sign, no leading zeros (but "0"
// itself: "010" is neither 8 nor 10), at most 2^64 - 1. Anything else is
// empty.
constexpr std::optional<std::uint64_t> parse_plain_count(std::string_view text) noexcept {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    if (text.size() > 1 && text[0] == '0') return std::nullopt;
    std::uint64_t count = 0;
    for (const char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (count > (UINT64_MAX - digit) / 10) return std::nullopt;  // beyond 2^64 - 1
        count = count * 10 + digit;
    }
    return count;
}

// A plain count, or "1e9" and "2^20" (and any decimal or scientific number
// std::from_chars reads), as long as the value is a whole number that fits.
inline std::optional<std::uint64_t> parse_count(std::string_view text) noexcept {
    if (const auto plain = parse_plain_count(text)) return plain;
    const char* const first = text.data();
    const char* const last = text.data() + text.size();
    if (const auto caret = text.find('^'); caret != std::string_view::npos) {
        const auto base = parse_plain_count(text.substr(0, caret));
        const auto exponent = parse_plain_count(text.substr(caret + 1));
        if (!base || !exponent) return std::nullopt;
        if (*base <= 1) return *exponent == 0 ? 1 : *base;  // 1^(10^18) without 10^18 steps
        std::uint64_t power = 1;
        for (std::uint64_t i = 0; i < *exponent; ++i) {
            if (*base != 0 && power > UINT64_MAX / *base) return std::nullopt;
            power *= *base;
        }
        return power;
    }
    // Scientific notation: exact only up to 2^53, which is far beyond any campaign.
    double d = 0;
    const auto [end, ec] = std::from_chars(first, last, d);
    if (ec != std::errc() || end != last || !(d >= 0) || d > 0x1p53 || std::floor(d) != d) return std::nullopt;
    return static_cast<std::uint64_t>(d);
}

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_COUNT_TEXT_H
