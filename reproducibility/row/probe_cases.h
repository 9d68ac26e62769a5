// SPDX-License-Identifier: MIT
// The operands of the platform probe: binary64 operations on which a
// floating-point unit or a software floating-point library is most likely to
// go wrong, generated deterministically from the case number with integer
// operations only, so every platform probes the same operations.
//
// The operations are the ones the exponential is built from: +, -, *, /,
// the ordered comparisons < and >, truncation of a binary64 to a signed
// 32-bit integer and conversion of a signed 32-bit integer to binary64.
// The hard operands are the ones where rounding is decided by bits far below
// the result's last place, or exactly at a tie:
//   - sums over every exponent gap from 0 to beyond the significand width,
//     with addends at, just above and just below half an ulp of the other;
//   - sums and differences that cancel, exactly or to a signed zero, or
//     that borrow the leading bit so the result has a smaller exponent;
//   - products and quotients that are exact ties, in the normal range and
//     at the subnormal spacing 2^-1074;
//   - results that are subnormal, that underflow to zero or that overflow;
//   - truncations near +-2^31, near +-0.5 and of subnormals.
// Header-only and free of the C library, for hosted and freestanding builds.
#ifndef MATH_KERNEL_PROBE_CASES_H
#define MATH_KERNEL_PROBE_CASES_H

#include <cstddef>
#include <cstdint>

#include "argument_stream.h"
#include "binary64_operation.h"

namespace math_kernel::probe {

inline constexpr std::size_t cases_per_operation = 2048;
inline constexpr std::size_t probe_case_count = cases_per_operation * operation_count;

namespace detail {

using verification::mix64;

constexpr std::uint64_t sign_bit = 0x8000000000000000u;
constexpr std::uint64_t fraction_mask = 0x000FFFFFFFFFFFFFu;

// A double with biased exponent `e` (1..2046) and the given fraction bits.
constexpr std::uint64_t make(std::uint64_t sign, std::uint64_t e, std::uint64_t fraction) noexcept {
    return sign | (e << 52) | (fraction & fraction_mask);
}

// m * 2^p for an integer 0 < m < 2^53, as an encoding; p is chosen by the
// callers so that the value is a normal or an exact subnormal number.
constexpr std::uint64_t scaled_integer(std::uint64_t sign, std::uint64_t m, int p) noexcept {
    int width = 0;
    while ((m >> width) != 0) ++width;
    const int exponent = p + width - 1;  // of the leading bit
    if (exponent < -1022) {              // subnormal: the fraction is m * 2^(p + 1074)
        return sign | (m << (p + 1074));
    }
    const std::uint64_t significand = m << (53 - width);  // leading bit at 52
    return make(sign, static_cast<std::uint64_t>(exponent + 1023), significand);
}

// The biased exponent of 2^p for a normal power -1022 <= p <= 1023.
constexpr std::uint64_t biased(int p) noexcept { return static_cast<std::uint64_t>(p + 1023); }

constexpr std::uint64_t random_sign(std::uint64_t r) noexcept { return (r & 1) ? sign_bit : 0; }

// Any finite magnitude with a biased exponent in [lo, hi] (0 means subnormal).
constexpr std::uint64_t random_finite(std::uint64_t r, std::uint64_t lo, std::uint64_t hi) noexcept {
    const std::uint64_t s = mix64(r);
    return make(random_sign(r), lo + s % (hi - lo + 1), mix64(s));
}

// An odd integer of exactly `bits` bits.
constexpr std::uint64_t odd_integer(std::uint64_t r, int bits) noexcept {
    return (std::uint64_t{1} << (bits - 1)) | (r & ((std::uint64_t{1} << (bits - 1)) - 1)) | 1;
}

// Two odd integers whose product has exactly `width` bits: rounding that
// product to `width - 1` bits or fewer drops a final 1, and to exactly
// `width - 1` bits the product is a tie.
struct factor_pair {
    std::uint64_t m;
    std::uint64_t n;
};
constexpr factor_pair odd_factors(std::uint64_t r, int width) noexcept {
    const int m_bits = width / 2;
    for (;; r = mix64(r)) {
        const std::uint64_t m = odd_integer(r, m_bits);
        const std::uint64_t n = odd_integer(mix64(r), width - m_bits);
        const std::uint64_t p = m * n;
        if ((p >> (width - 1)) == 1) return {m, n};
    }
}

constexpr probe_case additive(operation op, std::uint64_t r) noexcept {
    const std::uint64_t s = mix64(r);
    const std::uint64_t kind = s % 9;
    const std::uint64_t e = 80 + mix64(s) % 1900;  // leaves room below for every gap
    switch (kind) {
        case 0:
        case 1: {  // every exponent gap, random significands and signs
            const std::uint64_t gap = mix64(s + 1) % 70;
            const std::uint64_t a = make(random_sign(s >> 8), e, mix64(s + 2));
            const std::uint64_t b = make(random_sign(s >> 9), e - gap, mix64(s + 3));
            return {op, a, b};
        }
        case 2: {  // b at half an ulp of a, or one encoding either side of it
            const std::uint64_t a = make(random_sign(s >> 8), e, mix64(s + 2));
            const std::uint64_t half_ulp = make(random_sign(s >> 9), e - 53, 0);
            const std::uint64_t nudge = mix64(s + 3) % 3;  // 0: tie, 1: above, 2: below
            return {op, a, nudge == 0 ? half_ulp : nudge == 1 ? half_ulp + 1 : half_ulp - 1};
        }
        case 3: {  // a - b for b within a few thousand encodings of a: cancellation
            const std::uint64_t a = make(0, e, mix64(s + 2));
            const std::uint64_t delta = mix64(s + 3) % 4096;
            const std::uint64_t b = (mix64(s + 4) & 1) ? a + delta : a - delta;
            // Opposite signs for add, equal signs for sub: both subtract magnitudes.
            const std::uint64_t b_sign = op == operation::add ? sign_bit : 0;
            const std::uint64_t a_sign = random_sign(s >> 8);
            return {op, a | a_sign, (b | b_sign) ^ a_sign};
        }
        case 4: {  // subnormal and smallest normal operands: subnormal results
            const std::uint64_t a = random_finite(s + 2, 0, 2);
            const std::uint64_t b = random_finite(s + 3, 0, 2);
            return {op, a, b};
        }
        case 5: {  // largest exponents: overflow, or the last finite results
            const std::uint64_t a = make(0, 2046 - mix64(s + 2) % 2, mix64(s + 3));
            const std::uint64_t b = make(0, 2046 - mix64(s + 4) % 3, mix64(s + 5));
            const std::uint64_t sign = random_sign(s >> 8);
            // Equal effective signs, so the magnitudes add.
            return {op, a | sign, op == operation::add ? (b | sign) : (b | (sign ^ sign_bit))};
        }
        case 6: {  // an exact zero: its sign depends on the rounding direction
            const std::uint64_t a = (mix64(s + 2) & 3) == 0 ? (s & sign_bit) : random_finite(s + 2, 0, 2046);
            return {op, a, op == operation::add ? a ^ sign_bit : a};
        }
        case 7: {  // a magnitude subtraction that borrows the leading bit
            // a is within a few encodings above a power of two and b, of the
            // other effective sign, is 2^-gap of it: the difference falls
            // below the power of two, so its last place is half of a's and
            // the first bit shifted out of b becomes a bit of the result.
            // Half of the gaps are next to the 32-bit word boundary and the
            // significand width, where software routines that work on 32-bit
            // words change how they shift.
            constexpr std::uint64_t boundary_gaps[] = {31, 32, 33, 34, 52, 53, 54, 55};
            const std::uint64_t a = make(0, e, mix64(s + 2) % 4);
            const std::uint64_t g = mix64(s + 3);
            const std::uint64_t gap = (g & 1) ? boundary_gaps[(g >> 1) % 8] : 1 + (g >> 1) % 64;
            const std::uint64_t b = make(0, e - gap, mix64(s + 4));
            const std::uint64_t a_sign = random_sign(s >> 8);
            const std::uint64_t b_sign = op == operation::add ? sign_bit : 0;
            return {op, a | a_sign, (b | b_sign) ^ a_sign};
        }
        default: {  // one ulp of the result decided by a sticky bit far below
            const std::uint64_t a = make(random_sign(s >> 8), e, mix64(s + 2) | 1);
            const std::uint64_t gap = 54 + mix64(s + 3) % 8;
            return {op, a, make(random_sign(s >> 9), e - gap, mix64(s + 4))};
        }
    }
}

constexpr probe_case multiplicative(std::uint64_t r) noexcept {
    const std::uint64_t s = mix64(r);
    const std::uint64_t sa = random_sign(s >> 8);
    const std::uint64_t sb = random_sign(s >> 9);
    switch (s % 6) {
        case 0: {  // random operands whose product is normal
            const int pa = static_cast<int>(mix64(s + 1) % 1200) - 600;
            const int pb = static_cast<int>(mix64(s + 2) % 1200) - 600 - pa / 2;
            return {operation::mul, make(sa, biased(pa), mix64(s + 3)), make(sb, biased(pb), mix64(s + 4))};
        }
        case 1: {  // a tie at 53 bits: odd factors with a 54-bit product
            const factor_pair f = odd_factors(s + 1, 54);
            const int pa = static_cast<int>(mix64(s + 2) % 1200) - 600;
            const int pb = static_cast<int>(mix64(s + 3) % 1200) - 600;
            return {operation::mul, scaled_integer(sa, f.m, pa), scaled_integer(sb, f.n, pb)};
        }
        case 2: {  // a tie at the subnormal spacing: m*n*2^-1075 with m*n odd
            const int width = 4 + static_cast<int>(mix64(s + 1) % 48);  // odd factors of 2+ bits each
            const factor_pair f = odd_factors(s + 2, width);
            const int pa = -500 - static_cast<int>(mix64(s + 3) % 500);
            return {operation::mul, scaled_integer(sa, f.m, pa), scaled_integer(sb, f.n, -1075 - pa)};
        }
        case 3: {  // products from just above 2^-1022 down to below 2^-1074
            const int pa = static_cast<int>(mix64(s + 1) % 900) - 960;
            const int pb = -1022 - (static_cast<int>(mix64(s + 2) % 60) - 4) - pa;
            return {operation::mul, make(sa, biased(pa), mix64(s + 3)), make(sb, biased(pb), mix64(s + 4))};
        }
        case 4: {  // products around the overflow threshold
            const int pa = 1 + static_cast<int>(mix64(s + 1) % 1022);
            const int pb = 1022 + static_cast<int>(mix64(s + 2) % 3) - pa;
            return {operation::mul, make(sa, biased(pa), mix64(s + 3)), make(sb, biased(pb), mix64(s + 4))};
        }
        default:  // subnormal times normal
            return {operation::mul, random_finite(s + 1, 0, 0), random_finite(s + 2, 1023, 1100)};
    }
}

constexpr probe_case divisive(std::uint64_t r) noexcept {
    const std::uint64_t s = mix64(r);
    const std::uint64_t sa = random_sign(s >> 8);
    const std::uint64_t sb = random_sign(s >> 9);
    switch (s % 5) {
        case 0: {  // random operands whose quotient is normal
            const std::uint64_t ea = 400 + mix64(s + 1) % 1247;
            const std::uint64_t eb = 400 + mix64(s + 2) % 1247;
            return {operation::div, make(sa, ea, mix64(s + 3)), make(sb, eb, mix64(s + 4))};
        }
        case 1: {  // an exact quotient m*2^-1075, m odd: a tie at the subnormal spacing
            const std::uint64_t n = odd_integer(mix64(s + 1), 1 + static_cast<int>(mix64(s + 2) % 20));
            const std::uint64_t m = odd_integer(mix64(s + 3), 1 + static_cast<int>(mix64(s + 4) % 30));
            const int pb = 1 + static_cast<int>(mix64(s + 5) % 200);  // keeps m*n*2^(pb-1075) exact
            return {operation::div, scaled_integer(sa, m * n, pb - 1075), scaled_integer(sb, n, pb)};
        }
        case 2: {  // quotients just below and above 1
            const std::uint64_t b = make(sb, 1023 + mix64(s + 1) % 100 - 50, mix64(s + 2));
            const std::uint64_t delta = mix64(s + 3) % 64;
            return {operation::div, (mix64(s + 4) & 1) ? b + delta : b - delta, b ^ sa};
        }
        case 3: {  // quotients around the underflow threshold and below
            const std::uint64_t ea = 1 + mix64(s + 1) % 60;
            const std::uint64_t eb = 1023 + mix64(s + 2) % 60;
            return {operation::div, make(sa, ea, mix64(s + 3)), make(sb, eb, mix64(s + 4))};
        }
        default: {  // quotients around the overflow threshold
            const std::uint64_t ea = 2046 - mix64(s + 1) % 4;
            const std::uint64_t eb = 1023 - mix64(s + 2) % 4;
            return {operation::div, make(sa, ea, mix64(s + 3)), make(sb, eb, mix64(s + 4))};
        }
    }
}

constexpr probe_case ordered(operation op, std::uint64_t r) noexcept {
    const std::uint64_t s = mix64(r);
    const std::uint64_t a = random_finite(s + 1, 0, 2046);
    switch (s % 6) {
        case 0: return {op, a, a};                                 // equal
        case 1: return {op, a, a + 1};                             // neighbours
        case 2: return {op, a, a ^ sign_bit};                      // opposite signs, zeros included
        case 3: return {op, s & sign_bit, (s << 1) & sign_bit};    // +-0 against +-0
        case 4: return {op, random_finite(s + 2, 2047, 2047) & ~fraction_mask, a};  // +-infinity
        default: return {op, a, random_finite(s + 2, 0, 2046)};
    }
}

constexpr probe_case truncation(std::uint64_t r) noexcept {
    const std::uint64_t s = mix64(r);
    switch (s % 6) {
        case 0: {  // within 2^12 encodings below 2^31 and around -2^31
            const std::uint64_t delta = mix64(s + 1) % 4096;
            if (s & 0x100) return {operation::to_int32, 0x41E0000000000000u - 1 - delta, 0};        // < 2^31
            // Magnitudes below 2^31 + 1, whose truncation is -2^31 or above.
            const std::uint64_t m = (mix64(s + 2) & 1) ? 0x41E0000000000000u + delta % 2048 : 0x41E0000000000000u - delta;
            return {operation::to_int32, m | sign_bit, 0};
        }
        case 1: {  // within 2^16 encodings of +-0.5 and +-1
            const std::uint64_t base = (s & 0x100) ? 0x3FE0000000000000u : 0x3FF0000000000000u;
            const std::uint64_t delta = mix64(s + 1) % 65536;
            return {operation::to_int32, random_sign(s >> 9) | ((mix64(s + 2) & 1) ? base + delta : base - delta), 0};
        }
        case 2: return {operation::to_int32, random_finite(s + 1, 0, 1), 0};  // subnormals and tiny
        case 3: return {operation::to_int32, (s & 0x100) ? sign_bit : 0, 0};  // +-0
        default: {  // any magnitude below 2^31
            return {operation::to_int32, random_finite(s + 1, 900, 1023 + 30), 0};
        }
    }
}

constexpr probe_case conversion(std::uint64_t r) noexcept {
    const std::uint64_t s = mix64(r);
    constexpr std::uint32_t edges[] = {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0x7FFFFFFEu};
    switch (s % 4) {
        case 0: return {operation::from_int32, edges[mix64(s + 1) % 7], 0};
        case 1: return {operation::from_int32, static_cast<std::uint32_t>(mix64(s + 1) >> (mix64(s + 2) % 32)), 0};
        default: return {operation::from_int32, static_cast<std::uint32_t>(mix64(s + 1)), 0};
    }
}

}  // namespace detail

// Case `index` (0 <= index < probe_case_count): the cases of each operation
// are contiguous, in the order of the operation enumeration.
constexpr probe_case probe_case_at(std::size_t index) noexcept {
    const auto op = static_cast<operation>(index / cases_per_operation);
    const std::uint64_t r = detail::mix64(0x70726F6265000000u ^ index);
    switch (op) {
        case operation::add:
        case operation::sub: return detail::additive(op, r);
        case operation::mul: return detail::multiplicative(r);
        case operation::div: return detail::divisive(r);
        case operation::less:
        case operation::greater: return detail::ordered(op, r);
        case operation::to_int32: return detail::truncation(r);
        case operation::from_int32: break;
    }
    return detail::conversion(r);
}

}  // namespace math_kernel::probe

#endif  // MATH_KERNEL_PROBE_CASES_H
