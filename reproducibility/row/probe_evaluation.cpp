// SPDX-License-Identifier: MIT
// Compiled with -frounding-math and without contraction: every operation
// below must happen at run time, once, under the caller's rounding direction.
// The operands are read through volatile objects so that no compiler can
// evaluate an operation at compile time with its own arithmetic instead of
// the platform's, and the result is stored through one so that it is computed
// here, where the direction is in force.
#include "probe_evaluation.h"

#include <bit>

#include "hex_digits.h"

namespace math_kernel::probe {
namespace {

double as_double(std::uint64_t bits) noexcept { return std::bit_cast<double>(bits); }
std::uint64_t as_bits(double v) noexcept { return std::bit_cast<std::uint64_t>(v); }

char* put_hex(std::uint64_t v, int digits, char* out) noexcept {
    *out++ = '0';
    *out++ = 'x';
    return verification::write_hex_digits(out, v, digits, verification::hex_case::lower);
}

char* put_text(const char* s, char* out) noexcept {
    while (*s != '\0') *out++ = *s++;
    return out;
}

bool is_conversion(operation op) noexcept {
    return op == operation::to_int32 || op == operation::from_int32;
}

// "0x" and 1..16 hex digits, then a space, a tab, a newline or the end.
const char* read_hex(const char* p, const char* end, std::uint64_t& v) noexcept {
    if (end - p < 3 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) return nullptr;
    p += 2;
    v = 0;
    int digits = 0;
    for (; p < end; ++p, ++digits) {
        const int d = verification::hex_digit_value(*p);
        if (d < 0) break;
        if (digits == 16) return nullptr;
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    if (digits == 0 || (p < end && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')) return nullptr;
    return p;
}

const char* skip_blanks(const char* p, const char* end) noexcept {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    return p;
}

}  // namespace

std::uint64_t evaluate(const probe_case& c) noexcept {
    const volatile double a = as_double(c.a);
    const volatile double b = as_double(c.b);
    volatile double r = 0.0;
    switch (c.op) {
        case operation::add: r = a + b; break;
        case operation::sub: r = a - b; break;
        case operation::mul: r = a * b; break;
        case operation::div: r = a / b; break;
        case operation::less: return a < b ? 1 : 0;
        case operation::greater: return a > b ? 1 : 0;
        case operation::to_int32: {
            const volatile std::int32_t i = static_cast<std::int32_t>(a);
            return static_cast<std::uint32_t>(i);
        }
        case operation::from_int32: {
            const volatile std::int32_t i = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.a));
            r = static_cast<double>(i);
            break;
        }
    }
    return as_bits(r);
}

std::size_t format_line(const probe_case& c, std::uint64_t result, char* out) noexcept {
    char* p = put_text(operation_name(c.op), out);
    *p++ = ' ';
    p = put_hex(c.a, c.op == operation::from_int32 ? 8 : 16, p);
    *p++ = ' ';
    if (is_conversion(c.op)) {
        *p++ = '-';
    } else {
        p = put_hex(c.b, 16, p);
    }
    *p++ = ' ';
    if (c.op == operation::less || c.op == operation::greater) {
        *p++ = result != 0 ? '1' : '0';
    } else {
        p = put_hex(result, c.op == operation::to_int32 ? 8 : 16, p);
    }
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}

bool parse_case(const char* begin, const char* end, probe_case& c) noexcept {
    const char* p = skip_blanks(begin, end);
    const char* word = p;
    while (p < end && *p != ' ' && *p != '\t') ++p;
    bool known = false;
    for (std::size_t i = 0; i < operation_count; ++i) {
        const auto op = static_cast<operation>(i);
        const char* name = operation_name(op);
        const char* w = word;
        while (w < p && *name != '\0' && *w == *name) ++w, ++name;
        if (w == p && *name == '\0') {
            c.op = op;
            known = true;
            break;
        }
    }
    if (!known) return false;
    p = read_hex(skip_blanks(p, end), end, c.a);
    if (p == nullptr) return false;
    p = skip_blanks(p, end);
    if (is_conversion(c.op)) {
        if (c.op == operation::from_int32 && c.a > 0xFFFFFFFFu) return false;
        // Truncation is defined only when the result fits: |a| < 2^31, or
        // a negative a above -(2^31 + 1). NaNs and infinities do not fit.
        const std::uint64_t magnitude = c.a & 0x7FFFFFFFFFFFFFFFu;
        const bool negative = (c.a >> 63) != 0;
        if (c.op == operation::to_int32 && magnitude >= (negative ? 0x41E0000000200000u : 0x41E0000000000000u)) return false;
        if (p == end || *p != '-') return false;
        c.b = 0;
        return true;
    }
    return read_hex(p, end, c.b) != nullptr;
}

}  // namespace math_kernel::probe
