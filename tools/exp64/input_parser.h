// SPDX-License-Identifier: MIT
// One argument of exp64 as text: a decimal or C99 hex-float number in any
// form strtod reads, or a raw binary64 encoding written "bits:" followed by
// exactly 16 hex digits.
//
// The raw form needs its marker because "0x4000000000000000" alone is a
// hex-float (the integer 2^62), not the encoding of 2.0.
#ifndef EXP64_INPUT_PARSER_H
#define EXP64_INPUT_PARSER_H

#include <cstddef>
#include <string_view>

namespace exp64 {

inline constexpr std::string_view raw_encoding_marker = "bits:";

struct parsed_input {
    bool ok;
    double value;           // when ok
    std::string_view text;  // the argument without surrounding white space
    const char* problem;    // when not ok: what is wrong, for the message
    std::size_t column;     // when not ok: 1-based position in the raw text where it goes wrong
};

// Parses the whole of `raw` (surrounding white space aside): text that reads
// only partly as a number is an error, never a truncation. Decimal and
// hex-float text is rounded to nearest, whatever the current rounding
// direction; values beyond the binary64 range round to infinity or zero as
// strtod rounds them. NaN text gives the default quiet NaN with the sign
// written; other NaN encodings are written with the raw marker.
parsed_input parse_input(std::string_view raw) noexcept;

}  // namespace exp64

#endif  // EXP64_INPUT_PARSER_H
