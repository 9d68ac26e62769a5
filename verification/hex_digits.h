// SPDX-License-Identifier: MIT
// Hex digits as the tools, the tests and the row programs write and read them. Kept
// to <cstdint> and constexpr, so that the freestanding WebAssembly row module
// can use it too.
#ifndef MATH_KERNEL_HEX_DIGITS_H
#define MATH_KERNEL_HEX_DIGITS_H

#include <cstdint>

namespace math_kernel::verification {

enum class hex_case { upper, lower };

// The `count` low hex digits of v, most significant first, written at p;
// returns the end.
constexpr char* write_hex_digits(char* p, std::uint64_t v, int count, hex_case letters = hex_case::upper) noexcept {
    const char* const digits = letters == hex_case::upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int d = count - 1; d >= 0; --d) *p++ = digits[(v >> (4 * d)) & 0xF];
    return p;
}

// The value of a hex digit of either case, or -1 for any other character.
constexpr int hex_digit_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A binary64 encoding as the library writes it everywhere: "0x" and 16
// upper-case digits. p needs room for encoding_hex_length bytes.
inline constexpr int encoding_hex_length = 18;
constexpr char* write_encoding_hex(char* p, std::uint64_t bits) noexcept {
    *p++ = '0';
    *p++ = 'x';
    return write_hex_digits(p, bits, 16);
}

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_HEX_DIGITS_H
