// SPDX-License-Identifier: MIT
// The lines exp64 writes for each argument: the argument as given, its value,
// e^x as the shortest decimal that reads back to the same bits, and both
// encodings, as plain text, CSV or JSON Lines.
#ifndef EXP64_OUTPUT_FORMAT_H
#define EXP64_OUTPUT_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include "output_buffer.h"
#include "ulp_error.h"

namespace exp64 {

enum class output_format { text, csv, json };

// The fewest significant digits that read back to the same bits (as Python's
// repr and JavaScript's number to string choose them): in fixed notation when
// that is no longer than scientific and |v| < 2^53, in scientific otherwise.
// Infinities and NaNs as "inf", "-inf", "nan", "-nan". Every number exp64
// prints is written this way. `p` needs room for max_number_length bytes.
inline constexpr std::size_t max_number_length = 32;  // "-2.2250738585072014e-308" is 24
char* write_shortest(char* p, double v) noexcept;
std::string shortest_decimal(double v);

struct result_record {
    // The argument's text as the user wrote it, and as parse_input accepted
    // it: digits, letters and ".+-:_()" only, so that it goes into CSV and
    // JSON as it is, with nothing to quote or escape (the input parser
    // fuzzer checks that every accepted text is of those characters).
    std::string_view input;
    double x;
    double y;
    unsigned flags;              // ieee_flags.h bits, shown when the writer shows flags
    std::optional<accuracy> measured;  // shown when the writer shows the error
};

class record_writer {
public:
    record_writer(output_buffer& out, output_format format, bool show_flags, bool show_ulps);

    void header();  // the CSV column names; nothing for the other formats
    void write(const result_record& record);

private:
    void number(double v);  // shortest round-trip decimal
    void json_number(double v);
    void integer(std::uint64_t v);
    void encoding(double v);  // 0x and 16 upper-case hex digits
    void flags(unsigned raised);  // "inexact|underflow", or "none"

    output_buffer& out_;
    output_format format_;
    bool show_flags_;
    bool show_ulps_;
};

}  // namespace exp64

#endif  // EXP64_OUTPUT_FORMAT_H
