// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cfenv>

#include "count_text.h"
#include "input_parser.h"
#include "quoting.h"

#ifndef EXP64_VERSION
#error "EXP64_VERSION must be defined by the build"
#endif

namespace exp64 {
namespace {

constexpr const char* description =
    "exp64: e^x in binary64, the same bits on every machine.\n"
    "\n"
    "For each argument X, prints X, e^X as the shortest decimal that reads back\n"
    "to the same bits, and the encoding of e^X in hex. With no arguments, reads\n"
    "one X per line from standard input.\n"
    "\n"
    "X is decimal or hex-float text in any form strtod reads (1, -2.5e-3, inf,\n"
    "nan, 0x1.8p+1), or a raw encoding: \"bits:\" and exactly 16 hex digits\n"
    "(bits:4000000000000000 is 2.0; 0x4000000000000000 alone is the hex-float 2^62).\n"
    "Bad input is reported on stderr with its line number; the other lines are\n"
    "still evaluated, and the exit status is then 1.\n";

constexpr const char* examples =
    "\nExamples:\n"
    "  exp64 1 -720 0x1p-30 bits:7FF0000000000000\n"
    "  exp64 --round down --flags 710\n"
    "  exp64 --ulp --format csv 1 2 3\n"
    "  printf '1\\n2\\n' | exp64 --format json\n"
    "  exp64 --stream 1000000 | sha256sum\n"
    "\n"
    "Exit status: 0 when every input was a number, 1 when some were not, 2 for a\n"
    "usage or I/O error.\n";

using math_kernel::verification::plain_count_rule;  // --stream takes a plain count

template <std::size_t N, typename Named>
std::string name_list(const Named (&names)[N], std::string_view separator) {
    std::string list;
    for (const Named& n : names) list += (list.empty() ? "" : std::string(separator)) + std::string(n.name);
    return list;
}

// The entry of `names` spelt exactly `value`, or nullptr.
template <std::size_t N, typename Named>
const Named* find_name(const Named (&names)[N], std::string_view value) {
    for (const Named& n : names) {
        if (n.name == value) return &n;
    }
    return nullptr;
}

// What the command line has said so far.
struct reading {
    options o;
    bool help = false;
    bool version = false;
    bool format_given = false;
};

// One option: everything exp64 knows of it. `apply` checks the value (empty
// for an option that takes none) and records it; it returns the message of
// a refusal, or nothing.
struct option_entry {
    std::string_view name;
    std::string_view short_name;  // or empty
    std::string value_text;       // the value's form in the help; empty: the option takes no value
    std::string help;
    std::string needed;           // what the value must be, for the message when it is missing
    std::string (*apply)(reading&, std::string_view value);
};

const std::vector<option_entry>& option_table() {
    static const std::vector<option_entry> table = {
        {"--help", "-h", "", "print this help and exit", "",
         [](reading& r, std::string_view) { return r.help = true, std::string(); }},
        {"--version", "", "", "print the version and exit", "",
         [](reading& r, std::string_view) { return r.version = true, std::string(); }},
        {"--format", "", name_list(format_names, "|"),
         "text (default): X -> e^X (ENCODING); csv: with a header line; json: one object per line",
         "one of " + name_list(format_names, ", "),
         [](reading& r, std::string_view value) -> std::string {
             const named_format* f = find_name(format_names, value);
             if (!f) return "--format: " + quote_text(value) + " is not one of " + name_list(format_names, ", ");
             r.o.format = f->format;
             r.format_given = true;
             return {};
         }},
        {"--round", "", name_list(rounding_directions, "|"),
         "the rounding direction of the evaluation (default nearest)", "one of " + name_list(rounding_directions, ", "),
         [](reading& r, std::string_view value) -> std::string {
             using namespace math_kernel::verification;
             const rounding_direction* d = find_rounding_direction(value);
             if (!d) return "--round: " + quote_text(value) + " is not one of " + name_list(rounding_directions, ", ");
             // A direction the platform lacks, or accepts and ignores, would
             // give round-to-nearest results under its name. The caller runs
             // under round-to-nearest, which is restored after the check.
             const direction_outcome outcome = try_rounding_direction(*d);
             std::fesetround(FE_TONEAREST);
             if (outcome != direction_outcome::set) {
                 return "--round " + std::string(d->name) + ": this platform does not offer it (" +
                        describe(outcome) + ")";
             }
             r.o.mode = d->mode;
             return {};
         }},
        {"--flags", "", "", "list the IEEE flags the call raised", "",
         [](reading& r, std::string_view) { return r.o.show_flags = true, std::string(); }},
        {"--ulp", "", "",
         "add the error in ulps against MPFR's e^X, and how many ulps the result is from MPFR's correctly "
         "rounded e^X",
         "", [](reading& r, std::string_view) { return r.o.show_ulps = true, std::string(); }},
        {"--stream", "", "N",
         "write the reproducibility stream instead: e^x for the first N arguments of the deterministic argument "
         "stream, 8 bytes little-endian each, NaNs as 0x7FF8000000000000; N is " +
             std::string(plain_count_rule),
         "a count",
         [](reading& r, std::string_view value) -> std::string {
             r.o.stream_count = math_kernel::verification::parse_plain_count(value);
             if (!r.o.stream_count) return "--stream: " + quote_text(value) + " is not a count: " + plain_count_rule;
             return {};
         }},
    };
    return table;
}

const option_entry* find_option(std::string_view name) {
    for (const option_entry& s : option_table()) {
        if (s.name == name || (!s.short_name.empty() && s.short_name == name)) return &s;
    }
    return nullptr;
}

std::string help_text() {
    std::string text = std::string(description) + "\nUsage: exp64 [OPTIONS] [--] [X...]\n\nOptions:\n";
    constexpr std::size_t column = 30;
    for (const option_entry& s : option_table()) {
        std::string left = "  " + (s.short_name.empty() ? "" : std::string(s.short_name) + ",") + std::string(s.name);
        if (!s.value_text.empty()) left += " " + s.value_text;
        text += left.size() < column ? left + std::string(column - left.size(), ' ') : left + "\n" + std::string(column, ' ');
        text += s.help + "\n";
    }
    return text + examples;
}

command_line_result usage_error(const std::string& message) {
    return {std::nullopt, 2, {}, "exp64: " + message + "\n"};
}

}  // namespace

// One pass over the words, in order. The numbers stay where they are:
// "-inf", "-nan" and "-0x1p3" are numbers, not options, and "1e5" after
// "--round up" keeps its place among the other numbers. A word is a number,
// or a bad number to be reported in its place, unless it is an option: it
// starts with '-' and does not read as a number or start like one. After
// "--" every word is a number.
//
// A value is the rest of the word after '=' or the next word, and is taken
// as text and checked by its option's `apply`: nothing is read as octal,
// wraps beyond 2^64 or passes for a name by a number. A missing or empty
// value, a value given to an option that takes none and an option given
// twice with a value are refused, each naming what it is.
command_line_result read_command_line(int argc, const char* const* argv) {
    reading r;
    std::vector<std::string_view> seen;  // the value options given so far
    bool only_numbers = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (only_numbers) {
            r.o.arguments.emplace_back(word);
            continue;
        }
        if (word == "--") {
            only_numbers = true;
            continue;
        }
        const bool option_like = word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9') &&
                                 word[1] != '.' && !parse_input(word).ok;
        if (!option_like) {
            r.o.arguments.emplace_back(word);
            continue;
        }
        const std::size_t equals = word.find('=');
        const bool inline_value = equals != std::string_view::npos;
        const option_entry* entry = find_option(word.substr(0, equals));
        if (!entry) return usage_error("unknown option " + quote_text(word) + " (exp64 --help lists the options)");
        std::string_view value;
        if (entry->value_text.empty()) {
            if (inline_value) return usage_error(std::string(entry->name) + " takes no value (got " + quote_text(word) + ")");
        } else {
            // "--stream -- 1 --help": the "--" ends the options, so the count
            // is missing; taken as the value, it would leave "--help" to be
            // read as an option after the end of options.
            if (inline_value ? equals + 1 == word.size()
                             : i + 1 == argc || argv[i + 1][0] == '\0' || std::string_view(argv[i + 1]) == "--") {
                return usage_error(std::string(entry->name) + " needs a value: " + entry->needed);
            }
            for (const std::string_view name : seen) {
                if (name == entry->name) return usage_error(std::string(entry->name) + " is given twice");
            }
            seen.push_back(entry->name);
            value = inline_value ? word.substr(equals + 1) : std::string_view(argv[++i]);
        }
        if (std::string refusal = entry->apply(r, value); !refusal.empty()) return usage_error(refusal);
    }

    if (r.help) return {std::nullopt, 0, help_text(), {}};
    if (r.version) return {std::nullopt, 0, "exp64 " EXP64_VERSION "\n", {}};
    if (r.o.stream_count && (r.format_given || r.o.show_flags || r.o.show_ulps)) {
        return usage_error("--stream writes binary results and takes only --round");
    }
    if (r.o.stream_count && !r.o.arguments.empty()) {
        return usage_error("--stream takes no numbers to evaluate (got " + quote_text(r.o.arguments[0]) + ")");
    }
    return {std::move(r.o), 0, {}, {}};
}

}  // namespace exp64
