#include "command_line.h"

#include <cstdio>
#include <map>
#include <string_view>

#include <CLI/CLI.hpp>

#include "input_parser.h"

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

// Options that take their value as the next word on the command line.
bool takes_next_word(std::string_view word) {
    return word == "--format" || word == "--round" || word == "--stream";
}

}  // namespace

// The numbers are taken out before CLI11 sees the command line: "-inf",
// "-nan" and "-0x1p3" look like clusters of short options to it, and "1e5"
// after "--round up" must stay in its place among the other numbers. A word
// is a number, or a bad number to be reported in its place, unless it is an
// option: it starts with '-' and does not read as a number or start like one.
command_line_result read_command_line(int argc, char** argv) {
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
            option_words.emplace_back(word);
            if (takes_next_word(word) && i + 1 < argc) option_words.emplace_back(argv[++i]);
        } else {
            o.arguments.emplace_back(word);
        }
    }

    CLI::App app(description, "exp64");
    app.footer(examples);
    app.set_version_flag("--version", "exp64 " EXP64_VERSION);
    const std::map<std::string, output_format> formats{
        {"text", output_format::text}, {"csv", output_format::csv}, {"json", output_format::json}};
    const std::map<std::string, rounding> modes{{"nearest", rounding::nearest},
                                                {"up", rounding::upward},
                                                {"down", rounding::downward},
                                                {"zero", rounding::toward_zero}};
    app.add_option("--format", o.format, "text (default): X -> e^X (ENCODING); csv: with a header line; json: one object per line")
        ->transform(CLI::CheckedTransformer(formats))
        ->option_text("text|csv|json");
    app.add_option("--round", o.mode, "the rounding direction of the evaluation (default nearest)")
        ->transform(CLI::CheckedTransformer(modes))
        ->option_text("nearest|up|down|zero");
    app.add_flag("--flags", o.show_flags, "list the IEEE flags the call raised");
    app.add_flag("--ulp", o.show_ulps, "add the error in ulps against MPFR's e^X, and how many ulps the result is from MPFR's correctly rounded e^X");
    app.add_option("--stream", o.stream_count,
                       "write the reproducibility stream instead: e^x for the first N arguments of the "
                       "deterministic argument stream, 8 bytes little-endian each, NaNs as 0x7FF8000000000000")
            ->option_text("N")
            // CLI11 would read "-1" as 2^64 - 1.
            ->check(CLI::Validator(
                [](std::string& value) {
                    return value.find_first_not_of("0123456789") == std::string::npos ? std::string()
                                                                                     : "N is a count: digits only";
                },
                "N"));

    try {
        std::vector<std::string> reversed(option_words.rbegin(), option_words.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return {std::nullopt, status == 0 ? 0 : 2};
    }
    // Checked here rather than with CLI11's excludes(), which would clutter
    // every line of --help.
    if (o.stream_count && (app.count("--format") || o.show_flags || o.show_ulps)) {
        std::fprintf(stderr, "exp64: --stream writes binary results and takes only --round\n");
        return {std::nullopt, 2};
    }
    if (o.stream_count && !o.arguments.empty()) {
        std::fprintf(stderr, "exp64: --stream takes no numbers to evaluate (got \"%s\")\n", o.arguments[0].c_str());
        return {std::nullopt, 2};
    }
    return {std::move(o), 0};
}

}  // namespace exp64
