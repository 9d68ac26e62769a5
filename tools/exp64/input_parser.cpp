// SPDX-License-Identifier: MIT
#include "input_parser.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace exp64 {
namespace {

constexpr std::uint64_t sign_bit = 0x8000000000000000u;
constexpr std::uint64_t quiet_nan = 0x7FF8000000000000u;
constexpr std::uint64_t infinity = 0x7FF0000000000000u;

// The characters strtod skips before a number (isspace in the C locale).
constexpr bool is_space(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_hex_digit(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) noexcept {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// from_chars reports a value beyond the binary64 range without saying which
// end it fell off. `digits` is a well-formed significand and exponent (the
// parse consumed all of it); its order of magnitude, taken from the position
// of the first non-zero digit and the exponent, tells overflow from
// underflow. The estimate is within a digit of the truth, and out-of-range
// values lie hundreds of binades from 1, so the sign of the estimate decides.
bool overflows(std::string_view digits, bool hex) noexcept {
    std::int64_t order = 0;
    std::size_t i = 0;
    while (i < digits.size() && digits[i] == '0') ++i;
    std::int64_t integer_digits = 0;
    while (i < digits.size() && is_hex_digit(digits[i]) && (hex || is_digit(digits[i]))) {
        ++integer_digits;
        ++i;
    }
    if (integer_digits > 0) {
        order = integer_digits;
    } else if (i < digits.size() && digits[i] == '.') {
        ++i;
        std::int64_t zeros = 0;
        while (i < digits.size() && digits[i] == '0') {
            ++zeros;
            ++i;
        }
        order = -zeros;
    }
    if (hex) order *= 4;  // hex digits are 4 bits; the exponent counts bits
    std::int64_t exponent = 0;
    const std::size_t mark = digits.find_first_of(hex ? "pP" : "eE");
    if (mark != std::string_view::npos) {
        std::size_t j = mark + 1;
        bool negative = false;
        if (j < digits.size() && (digits[j] == '+' || digits[j] == '-')) negative = digits[j++] == '-';
        for (; j < digits.size() && is_digit(digits[j]); ++j) {
            // Saturate: only the sign of order + exponent matters.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (digits[j] - '0');
        }
        if (negative) exponent = -exponent;
    }
    return order + exponent > 0;
}

// The exponent of a hex-float or decimal, when there is one, is a sign at
// most and then digits only. libstdc++'s from_chars takes "0x1p+-5" whole,
// which strtod reads as 0x1 followed by junk: the syntax is checked here.
// Returns the offset of a malformed exponent's mark, or npos.
std::size_t malformed_exponent(std::string_view number, bool hex) noexcept {
    if (!hex && !(is_digit(number[0]) || number[0] == '.')) return std::string_view::npos;  // inf, nan(...)
    // A plain loop: find_first_of calls memchr once per character.
    const char lower = hex ? 'p' : 'e';
    std::size_t mark = 0;
    while (mark < number.size() && (number[mark] | 0x20) != lower) ++mark;
    if (mark == number.size()) return std::string_view::npos;
    std::size_t i = mark + 1;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < number.size() && is_digit(number[i])) ++i;
    return i == number.size() && i > digits ? std::string_view::npos : mark;
}

parsed_input failure(std::string_view raw, std::string_view text, std::size_t offset, const char* problem) noexcept {
    return {false, 0.0, text, problem, static_cast<std::size_t>(text.data() - raw.data()) + offset + 1};
}

parsed_input parse_raw_encoding(std::string_view raw, std::string_view text) noexcept {
    const std::string_view digits = text.substr(raw_encoding_marker.size());
    std::size_t valid = 0;
    while (valid < digits.size() && valid < 16 && is_hex_digit(digits[valid])) ++valid;
    if (valid == 16 && digits.size() == 16) {
        std::uint64_t bits = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        return {true, std::bit_cast<double>(bits), text, nullptr, 0};
    }
    return failure(raw, text, raw_encoding_marker.size() + valid,
                   "a raw encoding is \"bits:\" and exactly 16 hex digits");
}

}  // namespace

parsed_input parse_input(std::string_view raw) noexcept {
    const std::string_view text = trim(raw);
    if (text.empty()) return failure(raw, text, 0, "empty");
    if (text.starts_with(raw_encoding_marker)) return parse_raw_encoding(raw, text);

    // from_chars takes neither a '+' nor the "0x" of a hex-float, and it
    // would take "-inf" after "0x": the sign and the prefix are read here.
    std::size_t start = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '+' || text[0] == '-') start = 1;
    const bool hex = text.size() >= start + 2 && text[start] == '0' && (text[start + 1] == 'x' || text[start + 1] == 'X');
    if (hex) start += 2;
    const std::string_view number = text.substr(start);
    if (number.empty() || number[0] == '+' || number[0] == '-' || (hex && !is_hex_digit(number[0]) && number[0] != '.')) {
        return failure(raw, text, start, "not a number");
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                              hex ? std::chars_format::hex : std::chars_format::general);
    const std::size_t used = static_cast<std::size_t>(end - number.data());
    if (error == std::errc::invalid_argument) return failure(raw, text, start, "not a number");
    if (used != number.size()) return failure(raw, text, start + used, "unexpected text after the number");
    if (const std::size_t bad = malformed_exponent(number, hex); bad != std::string_view::npos) {
        return failure(raw, text, start + bad, "unexpected text after the number");
    }

    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    if (error == std::errc::result_out_of_range) {
        bits = overflows(number, hex) ? infinity : 0;
    } else if ((bits & ~sign_bit) > infinity) {
        bits = quiet_nan;  // from_chars' NaN payloads differ between formats
    }
    bits &= ~sign_bit;
    if (negative) bits |= sign_bit;
    return {true, std::bit_cast<double>(bits), text, nullptr, 0};
}

}  // namespace exp64
