// SPDX-License-Identifier: MIT
// Sign-indexed tables: the entry of a pair {value, -value} that goes with the
// sign of x, chosen without reading the sign into an integer register. The
// operation sequence (exp_sequence.h) and the x86 register layout
// (x86_register_layout.h) both take their signed constants through it.
//
// Installed beside exp_sequence.h (as math_kernel/detail/sign_table.h), which
// includes it. Everything in it has internal linkage.
#ifndef MATH_KERNEL_SIGN_TABLE_H
#define MATH_KERNEL_SIGN_TABLE_H

#include <bit>
#include <cstddef>
#include <cstdint>

#include "exp_constants.h"

namespace math_kernel::detail {
namespace {

// The entry of a sign-indexed table, table[sign of x]. Entry 1 is entry 0 with
// the sign bit set (checked below), so copying the sign of x onto entry 0
// selects the same bits. It avoids an indexed load whose address waits for the
// sign to travel from the vector register of x to an integer register: the
// bit operations run beside the first multiplication, off the critical path.
// The copy is a bit operation, never a call: a freestanding build
// (-ffreestanding implies -fno-builtin) has no copysign in a C library to call.
template <std::size_t N>
[[gnu::always_inline]] constexpr double by_sign(const double (&table)[N], double x) {
    static_assert(N == 2);
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_copysign(table[0], x);
#else
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(table[0]) |
                                 (std::bit_cast<std::uint64_t>(x) & 0x8000000000000000u));
#endif
}
constexpr bool is_negation(double positive, double negative) {
    return std::bit_cast<std::uint64_t>(negative) == (std::bit_cast<std::uint64_t>(positive) | 0x8000000000000000u) &&
           (std::bit_cast<std::uint64_t>(positive) >> 63) == 0;
}
static_assert(is_negation(exp_constants::ln2_head[0], exp_constants::ln2_head[1]) &&
              is_negation(exp_constants::ln2_tail[0], exp_constants::ln2_tail[1]) &&
              is_negation(exp_constants::signed_half[0], exp_constants::signed_half[1]));

}  // namespace
}  // namespace math_kernel::detail

#endif  // MATH_KERNEL_SIGN_TABLE_H
