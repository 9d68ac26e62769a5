// SPDX-License-Identifier: MIT
#include "output_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "evaluation.h"
#include "hex_digits.h"

namespace exp64 {
namespace {

using math_kernel::verification::ieee_flags;
using math_kernel::verification::named_flag;

constexpr std::size_t encoding_length = math_kernel::verification::encoding_hex_length;
// The plain line without flags and error, which streams of millions of
// lines use, is written with one reservation: the input, " -> ", a number,
// " (", an encoding, ")\n".
constexpr std::size_t plain_line_extra = 4 + max_number_length + 2 + encoding_length + 2;
constexpr std::size_t plain_line_max_input = 4096;

}  // namespace

record_writer::record_writer(output_buffer& out, output_format format, bool show_flags, bool show_ulps)
    : out_(out), format_(format), show_flags_(show_flags), show_ulps_(show_ulps) {}

void record_writer::header() {
    if (format_ != output_format::csv) return;
    out_.append("input,x,x_bits,exp,exp_bits");
    if (show_flags_) out_.append(",flags");
    if (show_ulps_) out_.append(",ulp_error,ulps_from_correctly_rounded");
    out_.append('\n');
}

// std::to_chars without a format gives the fewest significant digits that
// read back to the same bits, in fixed or scientific notation, whichever is
// shorter. But in fixed notation it writes integers exactly: 2^65 as
// 36893488147419103232, 20 digits, where 3.6893488147419103e+19 has the 17
// that identify it. Below 2^53 every digit of an integer is needed, so the
// two agree; from 2^53 up the notation is scientific, which always holds the
// shortest digits.
char* write_shortest(char* p, double v) noexcept {
    if (std::fabs(v) >= 0x1p53 && std::isfinite(v)) {
        return std::to_chars(p, p + max_number_length, v, std::chars_format::scientific).ptr;
    }
    return std::to_chars(p, p + max_number_length, v).ptr;
}

std::string shortest_decimal(double v) {
    char text[max_number_length];
    return {text, write_shortest(text, v)};
}

namespace {

char* write_encoding(char* p, double v) noexcept {
    return math_kernel::verification::write_encoding_hex(p, std::bit_cast<std::uint64_t>(v));
}

char* write_text(char* p, std::string_view s) noexcept {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

}  // namespace

void record_writer::number(double v) {
    char* start = out_.reserve(max_number_length);
    out_.commit_to(write_shortest(start, v));
}

// JSON has no infinities or NaNs: those are written as the strings "inf",
// "-inf", "nan" (and "-nan" for a NaN with its sign bit set).
void record_writer::json_number(double v) {
    if (std::isfinite(v)) return number(v);
    out_.append('"');
    number(v);
    out_.append('"');
}

void record_writer::integer(std::uint64_t v) {
    char* start = out_.reserve(max_number_length);
    out_.commit_to(std::to_chars(start, start + max_number_length, v).ptr);
}

void record_writer::encoding(double v) {
    char* start = out_.reserve(encoding_length);
    out_.commit_to(write_encoding(start, v));
}

void record_writer::flags(unsigned raised) { out_.append(math_kernel::verification::flag_names(raised)); }


void record_writer::write(const result_record& r) {
    switch (format_) {
        case output_format::text:
            if (!show_flags_ && !show_ulps_ && r.input.size() <= plain_line_max_input) {
                char* p = out_.reserve(r.input.size() + plain_line_extra);
                p = write_text(p, r.input);
                p = write_text(p, " -> ");
                p = write_shortest(p, r.y);
                p = write_text(p, " (");
                p = write_encoding(p, r.y);
                p = write_text(p, ")\n");
                out_.commit_to(p);
                return;
            }
            out_.append(r.input);
            out_.append(" -> ");
            number(r.y);
            out_.append(" (");
            encoding(r.y);
            out_.append(')');
            if (show_flags_) {
                out_.append(" flags=");
                flags(r.flags);
            }
            if (show_ulps_ && r.measured) {
                out_.append(" ulp_error=");
                number(r.measured->error_ulps);
                out_.append(" ulps_from_correctly_rounded=");
                integer(r.measured->ulps_from_correctly_rounded);
            }
            break;
        case output_format::csv:
            out_.append(r.input);  // a parsed argument: nothing in it for CSV to quote
            out_.append(',');
            number(r.x);
            out_.append(',');
            encoding(r.x);
            out_.append(',');
            number(r.y);
            out_.append(',');
            encoding(r.y);
            if (show_flags_) {
                out_.append(',');
                flags(r.flags);
            }
            if (show_ulps_ && r.measured) {
                out_.append(',');
                number(r.measured->error_ulps);
                out_.append(',');
                integer(r.measured->ulps_from_correctly_rounded);
            }
            break;
        case output_format::json:
            out_.append("{\"input\":\"");
            out_.append(r.input);  // a parsed argument: nothing in it for JSON to escape
            out_.append('"');
            out_.append(",\"x\":");
            json_number(r.x);
            out_.append(",\"x_bits\":\"");
            encoding(r.x);
            out_.append("\",\"exp\":");
            json_number(r.y);
            out_.append(",\"exp_bits\":\"");
            encoding(r.y);
            out_.append('"');
            if (show_flags_) {
                out_.append(",\"flags\":[");
                bool first = true;
                for (const named_flag& f : ieee_flags) {
                    if (r.flags & f.flag) {
                        if (!first) out_.append(',');
                        out_.append('"');
                        out_.append(f.name);
                        out_.append('"');
                        first = false;
                    }
                }
                out_.append(']');
            }
            if (show_ulps_ && r.measured) {
                out_.append(",\"ulp_error\":");
                json_number(r.measured->error_ulps);
                out_.append(",\"ulps_from_correctly_rounded\":");
                integer(r.measured->ulps_from_correctly_rounded);
            }
            out_.append('}');
            break;
    }
    out_.append('\n');
}

}  // namespace exp64
