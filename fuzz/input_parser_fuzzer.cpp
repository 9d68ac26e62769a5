// SPDX-License-Identifier: MIT
// libFuzzer target for exp64's input side: arbitrary bytes are split into
// lines and every line is parsed and, when it is a number, formatted in every
// output format. Besides crashes and sanitizer reports it traps on wrong
// answers:
// - a decimal or hex-float text that is accepted must read the same with
//   strtod, and one that is refused must be one strtod does not read whole;
// - the shortest decimal written for a value must parse back to its bits;
// - a reported error column lies within the line;
// - an accepted text holds a character other than letters, digits and
//   ".+-:_()": the writers put it into CSV and JSON unquoted and unescaped.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>

#include "ieee_flags.h"
#include "input_parser.h"
#include "line_reader.h"
#include "output_buffer.h"
#include "output_format.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool same_value(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void check_line(std::string_view raw, exp64::record_writer* writers, std::size_t writer_count) {
    const exp64::parsed_input in = exp64::parse_input(raw);
    const bool raw_form = in.text.starts_with(exp64::raw_encoding_marker);
    const std::string text(in.text);  // NUL-terminated for strtod; an inner NUL ends it early
    char* end = nullptr;
    const double by_strtod = std::strtod(text.c_str(), &end);
    const bool strtod_reads_whole = !text.empty() && end == text.c_str() + text.size();

    if (!in.ok) {
        check(in.column >= 1 && in.column <= raw.size() + 1);
        check(raw_form || !strtod_reads_whole);
        return;
    }
    if (!raw_form) check(strtod_reads_whole && same_value(in.value, by_strtod));
    check(in.text.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.+-:_()") ==
          std::string_view::npos);

    const std::string shortest = exp64::shortest_decimal(in.value);
    const exp64::parsed_input again = exp64::parse_input(shortest);
    check(again.ok && same_value(again.value, in.value));
    if (!std::isnan(in.value)) check(std::bit_cast<std::uint64_t>(again.value) == std::bit_cast<std::uint64_t>(in.value));

    for (std::size_t i = 0; i < writer_count; ++i) {
        writers[i].write({in.text, in.value, in.value,
                          math_kernel::verification::flag_inexact | math_kernel::verification::flag_underflow,
                          exp64::accuracy{0.25, 1}});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int null_fd = ::open("/dev/null", O_WRONLY);
    static exp64::output_buffer out(null_fd, 1 << 12);
    static exp64::record_writer writers[] = {
        exp64::record_writer(out, exp64::output_format::text, false, false),  // the one-reservation line
        exp64::record_writer(out, exp64::output_format::text, true, true),
        exp64::record_writer(out, exp64::output_format::csv, true, true),
        exp64::record_writer(out, exp64::output_format::json, true, true),
    };

    // The first byte picks how the input arrives: in pieces of 1 to 256 bytes.
    if (size == 0) return 0;
    const std::size_t piece = static_cast<std::size_t>(data[0]) + 1;
    std::size_t offset = 1;
    exp64::line_reader reader(
        [&](char* buffer, std::size_t capacity) {
            const std::size_t n = std::min({piece, capacity, size - offset});
            std::memcpy(buffer, data + offset, n);
            offset += n;
            return n;
        },
        256, 64);  // a small limit, so that overlong lines are common
    exp64::input_line line;
    std::uint64_t expected_number = 1;
    while (reader.next(line)) {
        check(line.number == expected_number++);
        if (line.overlong) {
            check(line.length > 256);
        } else {
            check(line.text.size() <= 256 && line.text.find('\n') == std::string_view::npos);
            check_line(line.text, writers, std::size(writers));
        }
    }
    return 0;
}
