// SPDX-License-Identifier: MIT
// Evaluates the probe's binary64 operations with this platform's arithmetic
// under the rounding direction given with --round, one line per case (see
// probe_evaluation.h). Without --check it runs the built-in hard cases; with
// --check it reads cases, one per line, from stdin.
#include <cstdio>
#include <cstring>

#include "probe_evaluation.h"
#include "row_options.h"

namespace {

using namespace math_kernel;

bool emit(const probe::probe_case& c) {
    char line[probe::max_line_length];
    const std::size_t n = probe::format_line(c, probe::evaluate(c), line);
    return std::fwrite(line, 1, n, stdout) == n;
}

int check_from_stdin() {
    char text[256];
    unsigned long line_number = 0;
    int status = 0;
    while (std::fgets(text, sizeof text, stdin) != nullptr) {
        ++line_number;
        const std::size_t length = std::strlen(text);
        if (length == 0 || (length == 1 && text[0] == '\n')) continue;
        probe::probe_case c{};
        if (!probe::parse_case(text, text + length, c)) {
            std::fprintf(stderr, "platform_probe: line %lu is not a case: %s%s", line_number, text,
                         text[length - 1] == '\n' ? "" : "\n");
            status = 1;
            continue;
        }
        if (!emit(c)) return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    row::row_options o;
    if (!row::parse_row_options(argc, argv, "platform_probe", false, true, o)) return row::exit_usage;
    if (!row::apply_rounding_direction(o, "platform_probe")) return row::exit_direction_refused;
    if (o.check) return check_from_stdin();
    for (std::size_t i = 0; i < probe::probe_case_count; ++i) {
        if (!emit(probe::probe_case_at(i))) return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
