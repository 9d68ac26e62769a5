// SPDX-License-Identifier: MIT
// exp64's options. exp64 reads them itself: the table in command_line.cpp
// holds each option's name, value check and help line, in one place, and
// --help is written from it.
#ifndef EXP64_COMMAND_LINE_H
#define EXP64_COMMAND_LINE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation.h"
#include "output_format.h"

namespace exp64 {

struct options {
    std::vector<std::string> arguments;  // the numbers to evaluate, in order; none means standard input
    output_format format = output_format::text;
    rounding mode = rounding::nearest;
    bool show_flags = false;
    bool show_ulps = false;
    std::optional<std::uint64_t> stream_count;
};

// What the command line asks for. Reading it writes nothing: the caller
// writes the help or version text and the usage message, and so can report a
// failed write like any other.
struct command_line_result {
    std::optional<options> parsed;  // empty: the program is done
    int exit_status;                // when it is done: 0 after --help or --version, 2 for a usage error
    std::string standard_output;    // when it is done: the help or version text
    std::string standard_error;     // when it is done: the usage error, ending in a newline
};

command_line_result read_command_line(int argc, const char* const* argv);

// The names --round accepts are those of the shared rounding directions
// (nearest, up, down, zero); --format's are these, exactly as written here.
using math_kernel::verification::rounding_directions;
struct named_format {
    std::string_view name;
    output_format format;
};
inline constexpr named_format format_names[] = {
    {"text", output_format::text}, {"csv", output_format::csv}, {"json", output_format::json}};

}  // namespace exp64

#endif  // EXP64_COMMAND_LINE_H
