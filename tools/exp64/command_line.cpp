#include "command_line.h"

#include <cfenv>
#include <charconv>
#include <sstream>

#include <CLI/CLI.hpp>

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
    "still evaluated, and the exit status is then 1.";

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

// The long options as the pre-pass below reads them: whether each takes a
// value (as the next word or after '='). The flags take none.
struct known_option {
    std::string_view name;
    bool takes_value;
};
constexpr known_option known_options[] = {
    {"--format", true}, {"--round", true},    {"--stream", true},   {"--flags", false},
    {"--ulp", false},   {"--help", false},    {"--version", false},
};

template <std::size_t N, typename Named>
std::string name_list(const Named (&names)[N], std::string_view separator = ", ") {
    std::string list;
    for (const Named& n : names) list += (list.empty() ? "" : std::string(separator)) + std::string(n.name);
    return list;
}

// What the value of a value option must be, for the message when it is missing.
std::string needed_value(std::string_view option) {
    if (option == "--format") return "one of " + name_list(format_names);
    if (option == "--round") return "one of " + name_list(rounding_directions);
    return "a count";
}

using math_kernel::verification::plain_count_rule;  // --stream takes a plain count

command_line_result usage_error(const std::string& message) {
    return {std::nullopt, 2, {}, "exp64: " + message + "\n"};
}

// The entry of `names` spelt exactly `value`, or nullptr.
template <std::size_t N, typename Named>
const Named* find_name(const Named (&names)[N], std::string_view value) {
    for (const Named& n : names) {
        if (n.name == value) return &n;
    }
    return nullptr;
}
template <std::size_t N, typename Named>
std::string unknown_name(const char* option, const Named (&names)[N], const std::string& value) {
    return std::string(option) + ": " + quote_text(value) + " is not one of " + name_list(names);
}

}  // namespace

// The numbers are taken out before CLI11 sees the command line: "-inf",
// "-nan" and "-0x1p3" look like clusters of short options to it, and "1e5"
// after "--round up" must stay in its place among the other numbers. A word
// is a number, or a bad number to be reported in its place, unless it is an
// option: it starts with '-' and does not read as a number or start like one.
//
// CLI11 gets each option value as "--option=value", so that no value is read
// as an option of its own ("--stream -1"). A missing or empty value, and a
// value given to a flag, are refused here.
// Values are taken as text and checked here, not by CLI11, which would read
// "010" as octal, wrap counts beyond 2^64 and accept the numbers behind the
// names of a mapping ("--round 2").
command_line_result read_command_line(int argc, const char* const* argv) {
    options o;
    std::vector<std::string> option_words;
    bool only_numbers = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (only_numbers) {
            o.arguments.emplace_back(word);
            continue;
        }
        if (word == "--") {
            only_numbers = true;
            continue;
        }
        const bool option_like = word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9') &&
                                 word[1] != '.' && !parse_input(word).ok;
        if (option_like) {
            // A missing or empty value is an error for every option; the
            // message says what the value should have been.
            const std::size_t equals = word.find('=');
            const bool inline_value = equals != std::string_view::npos;
            const known_option* known = find_name(known_options, word.substr(0, equals));
            if (known && known->takes_value) {
                // "--stream -- 1 --help": the "--" ends the options, so the
                // count is missing; taken as the value, it would leave
                // "--help" to be read as an option after the end of options.
                if (inline_value ? equals + 1 == word.size()
                                 : i + 1 == argc || argv[i + 1][0] == '\0' || std::string_view(argv[i + 1]) == "--") {
                    return usage_error(std::string(known->name) + " needs a value: " + needed_value(known->name));
                }
                option_words.push_back(inline_value ? std::string(word) : std::string(word) + "=" + argv[++i]);
            } else if (known && inline_value) {
                // CLI11 would read "--ulp=0" as off and "--ulp=48814" as on.
                return usage_error(std::string(known->name) + " takes no value (got " + quote_text(word) + ")");
            } else {
                option_words.emplace_back(word);  // unknown options are CLI11's to refuse
            }
        } else {
            o.arguments.emplace_back(word);
        }
    }

    CLI::App app(description, "exp64");
    app.footer(examples);
    app.set_version_flag("--version", "exp64 " EXP64_VERSION);
    std::string format_name, rounding_name, stream_text;
    app.add_option("--format", format_name,
                   "text (default): X -> e^X (ENCODING); csv: with a header line; json: one object per line")
        ->option_text(name_list(format_names, "|"));
    app.add_option("--round", rounding_name, "the rounding direction of the evaluation (default nearest)")
        ->option_text(name_list(rounding_directions, "|"));
    app.add_flag("--flags", o.show_flags, "list the IEEE flags the call raised");
    app.add_flag("--ulp", o.show_ulps,
                 "add the error in ulps against MPFR's e^X, and how many ulps the result is from MPFR's "
                 "correctly rounded e^X");
    app.add_option("--stream", stream_text,
                   "write the reproducibility stream instead: e^x for the first N arguments of the "
                   "deterministic argument stream, 8 bytes little-endian each, NaNs as 0x7FF8000000000000; "
                   "N is " + std::string(plain_count_rule))
        ->option_text("N");

    try {
        std::vector<std::string> reversed(option_words.rbegin(), option_words.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        std::ostringstream out, err;
        const int status = app.exit(e, out, err);
        return {std::nullopt, status == 0 ? 0 : 2, out.str(), err.str()};
    }

    if (app.count("--format")) {
        const named_format* f = find_name(format_names, format_name);
        if (!f) return usage_error(unknown_name("--format", format_names, format_name));
        o.format = f->format;
    }
    if (app.count("--round")) {
        const auto* r = find_name(rounding_directions, rounding_name);
        if (!r) return usage_error(unknown_name("--round", rounding_directions, rounding_name));
        // A direction the platform lacks, or accepts and ignores, would give
        // round-to-nearest results under its name. The caller runs under
        // round-to-nearest, which is restored after the check.
        const auto outcome = math_kernel::verification::try_rounding_direction(*r);
        std::fesetround(FE_TONEAREST);
        if (outcome != math_kernel::verification::direction_outcome::set) {
            return usage_error("--round " + std::string(r->name) + ": this platform does not offer it (" +
                               math_kernel::verification::describe(outcome) + ")");
        }
        o.mode = r->mode;
    }
    if (app.count("--stream")) {
        o.stream_count = math_kernel::verification::parse_plain_count(stream_text);
        if (!o.stream_count) {
            return usage_error("--stream: " + quote_text(stream_text) + " is not a count: " + plain_count_rule);
        }
    }
    // Checked here rather than with CLI11's excludes(), which would clutter
    // every line of --help.
    if (o.stream_count && (app.count("--format") || o.show_flags || o.show_ulps)) {
        return usage_error("--stream writes binary results and takes only --round");
    }
    if (o.stream_count && !o.arguments.empty()) {
        return usage_error("--stream takes no numbers to evaluate (got " + quote_text(o.arguments[0]) + ")");
    }
    return {std::move(o), 0, {}, {}};
}

}  // namespace exp64
