// Reading counts from the command line: "1000000", "1e9" and "2^20" all
// name a count, as long as the value is a whole number that fits.
#ifndef MATH_KERNEL_TOOLS_COUNT_TEXT_H
#define MATH_KERNEL_TOOLS_COUNT_TEXT_H

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace math_kernel::accuracy {

inline std::optional<std::uint64_t> parse_count(std::string_view text) {
    std::uint64_t value = 0;
    const char* const first = text.data();
    const char* const last = text.data() + text.size();
    if (const auto [end, ec] = std::from_chars(first, last, value); ec == std::errc() && end == last) return value;
    if (const auto caret = text.find('^'); caret != std::string_view::npos) {
        std::uint64_t base = 0, exponent = 0;
        const auto [base_end, base_ec] = std::from_chars(first, first + caret, base);
        const auto [exp_end, exp_ec] = std::from_chars(first + caret + 1, last, exponent);
        if (base_ec != std::errc() || base_end != first + caret || exp_ec != std::errc() || exp_end != last) return std::nullopt;
        std::uint64_t power = 1;
        for (std::uint64_t i = 0; i < exponent; ++i) {
            if (base != 0 && power > UINT64_MAX / base) return std::nullopt;
            power *= base;
        }
        return power;
    }
    // Scientific notation: exact only up to 2^53, which is far beyond any campaign.
    double d = 0;
    const auto [end, ec] = std::from_chars(first, last, d);
    if (ec != std::errc() || end != last || !(d >= 0) || d > 0x1p53 || std::floor(d) != d) return std::nullopt;
    return static_cast<std::uint64_t>(d);
}

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_COUNT_TEXT_H
