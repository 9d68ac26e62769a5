// SPDX-License-Identifier: MIT
// The command line shared by the row programs: "--round <direction>" and,
// for the stream, "--count <n>" (a plain count, count_text.h). Kept to the standard library so that the
// programs build with nothing but a cross compiler.
#ifndef MATH_KERNEL_ROW_OPTIONS_H
#define MATH_KERNEL_ROW_OPTIONS_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "count_text.h"
#include "rounding_direction.h"

namespace math_kernel::row {

using verification::describe;
using verification::direction_outcome;
using verification::find_rounding_direction;
using verification::rounding_direction;
using verification::rounding_directions;
using verification::set_rounding_direction;
using verification::try_rounding_direction;

// Exit statuses: the scripts tell a usage error from a direction the
// platform refuses.
inline constexpr int exit_usage = 2;
inline constexpr int exit_direction_refused = 3;

struct row_options {
    const rounding_direction* direction = &rounding_directions[0];
    bool direction_given = false;  // for programs that otherwise check every direction
    std::uint64_t count = 1000000;
    bool check = false;  // the probe: evaluate cases read from stdin
};

// Parses argv; on an error prints it, naming the bad word, and returns false.
inline bool parse_row_options(int argc, char** argv, const char* program, bool takes_count, bool takes_check,
                              row_options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        const bool has_value = i + 1 < argc;
        if (std::strcmp(word, "--round") == 0 && has_value) {
            o.direction = find_rounding_direction(argv[++i]);
            o.direction_given = true;
            if (o.direction == nullptr) {
                std::fprintf(stderr, "%s: unknown rounding direction '%s' (nearest, up, down, zero)\n", program, argv[i]);
                return false;
            }
        } else if (takes_count && std::strcmp(word, "--count") == 0 && has_value) {
            const char* text = argv[++i];
            const auto count = verification::parse_plain_count(text);
            if (!count) {
                std::fprintf(stderr, "%s: --count needs a non-negative integer, not '%s'\n", program, text);
                return false;
            }
            o.count = *count;
        } else if (takes_check && std::strcmp(word, "--check") == 0) {
            o.check = true;
        } else {
            std::fprintf(stderr, "%s: unexpected argument '%s'\nusage: %s --round nearest|up|down|zero%s%s\n", program,
                         word, program, takes_count ? " [--count N]" : "", takes_check ? " [--check]" : "");
            return false;
        }
    }
    return true;
}

// Sets the direction the options name and checks that the platform's
// arithmetic follows it; otherwise says why not. The programs then exit with
// exit_direction_refused, which the matrix reads as "not offered".
inline bool apply_rounding_direction(const row_options& o, const char* program) {
    const direction_outcome outcome = try_rounding_direction(*o.direction);
    if (outcome == direction_outcome::set) return true;
    std::fprintf(stderr, "%s: the platform does not offer rounding direction '%s': %s\n", program, o.direction->name,
                 describe(outcome));
    return false;
}

}  // namespace math_kernel::row

#endif  // MATH_KERNEL_ROW_OPTIONS_H
