// SPDX-License-Identifier: MIT
// The platform probe's evaluation and its text format.
//
// Each case is evaluated with this platform's own binary64 arithmetic under
// the current rounding direction, and written as one line:
//     <op> <a> <b> <result>
// with encodings as 0x and 16 lower-case hex digits. The 32-bit integer of
// the conversions (to_int32's result, from_int32's operand) is 0x and 8 hex
// digits of its two's-complement pattern, a comparison's result is 0 or 1,
// and the unused second operand of a conversion is "-". For example
//     add 0x3ff0000000000000 0x3ca0000000000000 0x3ff0000000000000
//     to_int32 0xc1dfffffffc00000 - 0x80000001
// The same text read back (without the result) names the cases to evaluate,
// so a list of operations from elsewhere can be checked on this platform.
// Free of the C library, for hosted and freestanding builds.
#ifndef MATH_KERNEL_PROBE_EVALUATION_H
#define MATH_KERNEL_PROBE_EVALUATION_H

#include <cstddef>
#include <cstdint>

#include "probe_cases.h"

namespace math_kernel::probe {

// The result encoding of `c` on this platform, under the current rounding
// direction: a binary64 encoding, a 32-bit pattern, or 0/1 for a comparison.
std::uint64_t evaluate(const probe_case& c) noexcept;

// Longest line, with its newline.
inline constexpr std::size_t max_line_length = 64;

// Writes the line for `c` and `result` into `out` (at least max_line_length
// bytes), newline included; returns its length.
std::size_t format_line(const probe_case& c, std::uint64_t result, char* out) noexcept;

// Reads "<op> <a> <b>" from [begin, end), ignoring anything after the
// operands (such as a result). Returns false, leaving `c` unspecified, when
// the text is not a case.
bool parse_case(const char* begin, const char* end, probe_case& c) noexcept;

}  // namespace math_kernel::probe

#endif  // MATH_KERNEL_PROBE_EVALUATION_H
