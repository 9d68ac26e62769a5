// exp64's options, read with CLI11.
#ifndef EXP64_COMMAND_LINE_H
#define EXP64_COMMAND_LINE_H

#include <cstdint>
#include <optional>
#include <string>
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

struct command_line_result {
    std::optional<options> parsed;  // empty: the program is done
    int exit_status;                // when it is done: 0 after --help or --version, 2 for a usage error
};

command_line_result read_command_line(int argc, char** argv);

}  // namespace exp64

#endif  // EXP64_COMMAND_LINE_H
