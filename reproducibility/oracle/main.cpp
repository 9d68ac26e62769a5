// SPDX-License-Identifier: MIT
// repro_oracle: the host side of the reproducibility matrix. It answers, from
// the MPFR model of the routine and MPFR's binary64 arithmetic alone, what a
// row should have produced, and when a row's stream differs, whether the
// platform's own arithmetic is to blame:
//   stream       the model's result stream, which the expected digests hash
//   check-probe  a row's platform_probe output against IEEE 754
//   trace        the operations the model performs for the arguments where a
//                row's stream differs, for that row's platform_probe --check
//   attribute    each such argument to a wrong operation of the platform
//   evaluate     the model's result for each argument of a list, for the
//                tests of ports that cannot link the model (go/)
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "count_text.h"
#include "exp_model.h"
#include "hex_digits.h"
#include "probe_results.h"
#include "result_stream.h"
#include "stream_comparison.h"

namespace {

using namespace repro_oracle;
using math_kernel::verification::stream_record_size;

constexpr int exit_success = 0;
constexpr int exit_failure = 1;  // a wrong, unexplained or missing result
// Also the status when stdout cannot be written, so a failed write is not taken for a wrong result
// of the row.
constexpr int exit_usage = 2;    // the inputs could not be used

// An input that cannot be used; main reports it and exits with exit_usage.
struct input_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The array holds exactly 2 + 16 characters and no terminator, so the string is built with an
// explicit length. Leading zeros stay: 1 becomes 0x0000000000000001.
std::string hex64(std::uint64_t v) {
    char text[18] = {'0', 'x'};
    math_kernel::verification::write_hex_digits(text + 2, v, 16, math_kernel::verification::hex_case::lower);
    return {text, sizeof text};
}

// Text from a file for a message: at most 80 bytes, anything outside
// printable ASCII as \xHH.
std::string printable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < 80; ++i) {
        // Plain char may be signed, and a byte such as 0xE9 would then be negative; the cast gives
        // the range test and the escape its value from 0 to 255. A tab comes out as \x09, DEL
        // (0x7F) as \x7f.
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
        } else {
            char escape[4] = {'\\', 'x'};
            math_kernel::verification::write_hex_digits(escape + 2, u, 2, math_kernel::verification::hex_case::lower);
            out.append(escape, sizeof escape);
        }
    }
    // The limit counts input bytes, not output: 80 bytes that all need escaping become 320
    // characters. The dots appear only when something was cut off.
    if (text.size() > 80) out += "...";
    return out;
}

// The whole of `path`, or of standard input when `path` is empty.
std::string read_all(const std::string& path, const std::string& name) {
    // An empty path selects standard input, which stays open at the end because this function did
    // not open it. `name` serves the error messages only.
    std::FILE* in = path.empty() ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) throw input_error("cannot open " + name + ": " + std::strerror(errno));
    std::string bytes;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error, so only ferror tells a complete
    // read from a broken one. errno is copied before fclose, which may overwrite it.
    const bool failed = std::ferror(in) != 0;
    const int error = errno;
    if (!path.empty()) std::fclose(in);
    if (failed) throw input_error("cannot read " + name + ": " + std::strerror(error));
    return bytes;
}

std::string file_name(const std::string& what, const std::string& path) {
    return path.empty() ? what + " (standard input)" : what + " '" + path + "'";
}

// Throws input_error unless the stream holds at least one entry and only whole ones, so the
// division by the record size in select_mismatches is exact. A file of 20 bytes, for instance,
// leaves 4 over and is refused.
std::vector<unsigned char> read_row_stream(const std::string& path) {
    const std::string name = file_name("row stream", path);
    const std::string bytes = read_all(path, name);
    if (bytes.empty()) throw input_error(name + " is empty");
    if (bytes.size() % stream_record_size != 0) {
        throw input_error(name + " is " + std::to_string(bytes.size()) +
                          " bytes long, not a whole number of 8-byte entries");
    }
    return {bytes.begin(), bytes.end()};
}

// The probe lines of a file, blank lines skipped. A file without any is an
// error: a row whose probe died early must not pass for a row without faults.
std::vector<probe_line> read_probe_lines(const std::string& path, const std::string& what) {
    const std::string name = file_name(what, path);
    const std::string text = read_all(path, name);
    std::vector<probe_line> lines;
    std::size_t line_number = 0;
    // Splits without needing a final newline. For "a\nb" (3 bytes) the second search finds
    // nothing, end becomes 3 and start 4, which stops the loop; for "a\n" start becomes 2, the
    // size, so no empty last line is made up.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // Counted before blank lines are skipped, so the number in an error message is the line's
        // place in the file.
        ++line_number;
        if (is_blank(line)) continue;
        const std::optional<probe_line> parsed = parse_probe_line(line);
        if (!parsed) {
            throw input_error(name + " line " + std::to_string(line_number) +
                              " is not an operation with its result: \"" + printable(line) + "\"");
        }
        lines.push_back(*parsed);
    }
    if (lines.empty()) throw input_error(name + " holds no operations");
    return lines;
}

// Both results are formatted by the operation's own result_text, since what a result's bits mean
// depends on the operation.
std::string wrong_text(const probe_case& c, std::uint64_t platform, std::uint64_t ieee) {
    return case_text(c) + ": platform " + result_text(c.op, platform) + ", IEEE " + result_text(c.op, ieee);
}

// Writes the stream in blocks of 16384 entries through one reused buffer, so memory use does not
// grow with `count`. The default of 1000000 makes 61 full blocks (999424 entries) and a last one
// of 576. A count of 0 writes nothing and succeeds.
int write_model_stream(rounding mode, std::uint64_t count) {
    constexpr std::size_t block = 1 << 14;
    std::vector<unsigned char> bytes(block * stream_record_size);
    for (std::uint64_t first = 0; first < count; first += block) {
        // Compares what is left with the block size, and narrows to size_t only in the branch
        // where the remainder is known to be smaller than a block.
        const std::size_t n = count - first < block ? static_cast<std::size_t>(count - first) : block;
        fill_model_stream(first, n, mode, bytes.data());
        const std::size_t size = n * stream_record_size;
        if (std::fwrite(bytes.data(), 1, size, stdout) != size) {
            std::perror("repro_oracle: writing the stream");
            return exit_usage;
        }
    }
    // stdout is buffered, so a full disk or a closed pipe may show only here; without this check a
    // truncated stream could end with exit status 0.
    if (std::fflush(stdout) != 0) {
        std::perror("repro_oracle: writing the stream");
        return exit_usage;
    }
    return exit_success;
}

// Recomputes every line with MPFR in the row's direction and goes on past a wrong one, so one run
// lists them all. Lines are not deduplicated: an operation that stands twice in the file is
// counted twice, in the total and among the wrong ones.
int check_probe(rounding mode, const std::string& path) {
    const std::vector<probe_line> lines = read_probe_lines(path, "probe output");
    binary64_mpfr f(mode);
    std::size_t wrong = 0;
    for (const probe_line& line : lines) {
        const std::uint64_t ieee = ieee_result(line.c, f);
        // Compared through same_result, which is given the operation, rather than by plain
        // equality of the bits; attribute uses the same test, so both commands judge a result
        // alike.
        if (!same_result(line.c.op, line.result, ieee)) {
            ++wrong;
            std::printf("wrong: %s\n", wrong_text(line.c, line.result, ieee).c_str());
        }
    }
    std::printf("probe: %zu operations, %zu wrong\n", lines.size(), wrong);
    return wrong == 0 ? exit_success : exit_failure;
}

// What trace and attribute both start from. `examined` holds copies of entries of `mismatches`, so
// its size never exceeds that of `mismatches`.
struct selection {
    std::size_t count;                  // entries in the row's stream
    std::vector<mismatch> mismatches;   // all of them
    std::vector<mismatch> examined;     // the ones chosen to trace
};

selection select_mismatches(rounding mode, const std::string& row_path, std::size_t max_arguments) {
    const std::vector<unsigned char> row = read_row_stream(row_path);
    // Aggregate initialisation: the values go to the fields in the order declared, so reordering
    // the fields means changing this line too.
    selection s{row.size() / stream_record_size, find_mismatches(row, mode), {}};
    for (const std::size_t i : select_evenly(s.mismatches.size(), max_arguments)) s.examined.push_back(s.mismatches[i]);
    return s;
}

// Prints each distinct operation once, in the order first met, however many arguments share it.
// Finding differences is not a failure here: the status is nonzero only when the inputs cannot be
// used or the output cannot be written. A row that agrees with the model gives an empty list.
int trace(rounding mode, const std::string& row_path, std::size_t max_arguments) {
    const selection s = select_mismatches(mode, row_path, max_arguments);
    // Goes to stderr because stdout is fed to platform_probe --check and must hold nothing but
    // operations.
    std::fprintf(stderr, "trace: %zu of %zu entries differ from the model; tracing %zu of them\n",
                 s.mismatches.size(), s.count, s.examined.size());
    std::set<operation_key> printed;
    for (const mismatch& m : s.examined) {
        for (const probe_case& c : trace_operations(m.argument, mode)) {
            if (printed.insert(key_of(c)).second) std::printf("%s\n", case_text(c).c_str());
        }
    }
    return std::fflush(stdout) == 0 ? exit_success : exit_usage;
}

// Walks the same traces as trace and looks up in the platform's results each operation trace
// printed. The row stream, direction and --max-arguments should therefore be those given to trace:
// a larger M here can examine arguments whose operations were never probed, and these then count
// as missing.
int attribute(rounding mode, const std::string& row_path, const std::string& probe_path, std::size_t max_arguments) {
    const selection s = select_mismatches(mode, row_path, max_arguments);
    std::map<operation_key, std::uint64_t> platform;
    for (const probe_line& line : read_probe_lines(probe_path, "probe results")) {
        // emplace keeps the first result for an operation. A repeated line is accepted if its
        // result agrees; two that differ are an input error, since no verdict could rest on
        // either.
        const auto [where, inserted] = platform.emplace(key_of(line.c), line.result);
        if (!inserted && !same_result(line.c.op, where->second, line.result)) {
            throw input_error(file_name("probe results", probe_path) + " gives two results for " + case_text(line.c));
        }
    }

    std::printf("mismatches: %zu of %zu entries\n", s.mismatches.size(), s.count);
    if (s.mismatches.empty()) {
        std::printf("the row agrees with the model: nothing to attribute\n");
        return exit_success;
    }

    binary64_mpfr f(mode);
    std::vector<std::string> examples;
    std::vector<std::string> unexplained;
    std::set<operation> wrong_kinds;
    std::size_t traced = 0;
    std::set<operation_key> missing;
    std::string first_missing;
    for (const mismatch& m : s.examined) {
        const std::string entry = "argument " + hex64(m.argument) + ": row " + hex64(m.row) + ", model " + hex64(m.model);
        std::optional<std::string> first_wrong;
        std::size_t missing_here = 0;
        // The loop does not stop at the first wrong operation: the later ones still add to the
        // kinds of wrong operation and to the missing results. Only the first wrong one is quoted
        // as the cause.
        for (const probe_case& c : trace_operations(m.argument, mode)) {
            const auto found = platform.find(key_of(c));
            if (found == platform.end()) {
                ++missing_here;
                // insert reports whether the operation is new, and a size of 1 right after that
                // means it is the first missing one of the whole run, the one the summary quotes.
                if (missing.insert(key_of(c)).second && missing.size() == 1) first_missing = case_text(c);
                continue;
            }
            const std::uint64_t ieee = ieee_result(c, f);
            if (!same_result(c.op, found->second, ieee)) {
                wrong_kinds.insert(c.op);
                if (!first_wrong) first_wrong = wrong_text(c, found->second, ieee);
            }
        }
        // One wrong operation is enough to explain an argument, even if other operations of its
        // trace have no result; those still make the run fail through `missing`.
        if (first_wrong) {
            ++traced;
            // Explained arguments are shown as five samples at most, while unexplained ones are
            // all kept, as each needs looking into.
            if (examples.size() < 5) examples.push_back(entry + "; wrong operation " + *first_wrong);
        } else {
            // Without the suffix, every operation of the trace had a result and each was right,
            // yet the row's result differs, so the cause lies outside the probed operations.
            unexplained.push_back("UNEXPLAINED " + entry +
                                  (missing_here == 0 ? std::string()
                                                     : "; " + std::to_string(missing_here) +
                                                           " operations of its trace have no probe result"));
        }
    }

    std::printf("examined: %zu\n", s.examined.size());
    std::printf("traced to a wrong platform operation: %zu\n", traced);
    std::string kinds;
    // The set holds each kind once, so a kind that is wrong in hundreds of traces is named a
    // single time.
    for (const operation op : wrong_kinds) kinds += (kinds.empty() ? "" : ", ") + std::string(math_kernel::probe::operation_name(op));
    std::printf("wrong operations: %s\n", kinds.empty() ? "none" : kinds.c_str());
    for (const std::string& line : examples) std::printf("%s\n", line.c_str());
    for (const std::string& line : unexplained) std::printf("%s\n", line.c_str());
    if (!missing.empty()) {
        std::printf("missing: %zu operations of the traces have no result in %s, the first: %s\n", missing.size(),
                    file_name("probe results", probe_path).c_str(), first_missing.c_str());
    }
    // Both conditions are needed: with 500 examined and 500 traced, a single missing operation
    // still gives exit status 1, and so does 499 traced with nothing missing.
    return traced == s.examined.size() && missing.empty() ? exit_success : exit_failure;
}

// One encoding per line, 16 hex digits with or without 0x; blank lines and
// lines starting with # are skipped. Prints "argument result", both as 0x and
// 16 upper-case hex digits, in the order read.
int evaluate(rounding mode, const std::string& path) {
    const std::string name = file_name("argument list", path);
    const std::string text = read_all(path, name);
    std::size_t line_number = 0;
    std::size_t count = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (is_blank(line) || line.front() == '#') continue;
        std::string_view digits = line;
        // from_chars in base 16 does not accept a 0x prefix itself; it would read the 0 and stop
        // at the x.
        if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
        std::uint64_t bits = 0;
        const auto [end_of_number, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        // The length test refuses shortened encodings such as 3FF, and 16 digits cannot overflow
        // 64 bits. The end pointer catches a number that breaks off early: in 3FF000000000000g
        // parsing succeeds but stops before the g.
        if (digits.size() != 16 || error != std::errc() || end_of_number != digits.data() + digits.size()) {
            throw input_error(name + " line " + std::to_string(line_number) +
                              " is not a binary64 encoding of 16 hex digits: \"" + printable(line) + "\"");
        }
        const double result = math_kernel::verification::model_exp(std::bit_cast<double>(bits), mode);
        std::printf("0x%016llX 0x%016llX\n", static_cast<unsigned long long>(bits),
                    static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(result)));
        // Counts results, not lines, so a list of nothing but comments and blank lines is refused
        // below instead of passing as an empty success.
        ++count;
    }
    if (count == 0) throw input_error(name + " holds no arguments");
    return std::fflush(stdout) == 0 ? exit_success : exit_usage;
}

// Used by the --round validator and again by main after parsing, so the names accepted and the
// names converted cannot drift apart.
std::optional<rounding> direction_named(const std::string& name) {
    const auto* direction = math_kernel::verification::find_rounding_direction(name);
    if (direction == nullptr) return std::nullopt;
    return direction->mode;
}

// A plain count (count_text.h): CLI11 would read "-1" as 2^64 - 1 and
// "010" as 8.
const CLI::Validator plain_count(
    [](std::string& value) {
        // A CLI11 validator returns an empty string to accept and a message to refuse. It only
        // judges the text; CLI11 converts it to the number afterwards.
        return math_kernel::verification::parse_plain_count(value)
                   ? std::string()
                   : std::string("a count: ") + math_kernel::verification::plain_count_rule;
    },
    "N");

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("repro_oracle: what each row of the reproducibility matrix should produce, from the MPFR model\n"
                 "of the routine, and which of a row's own operations are wrong when it does not.",
                 "repro_oracle");
    // Exactly one subcommand must be given; the dispatch at the end of main relies on it.
    app.require_subcommand(1);
    app.footer(
        "\nExamples:\n"
        "  repro_oracle stream --round nearest --count 1000000 | sha256sum\n"
        "  platform_probe --round up | repro_oracle check-probe --round up\n"
        "  repro_oracle trace --round down --row-stream row.bin > trace.txt\n"
        "  platform_probe --round down --check < trace.txt > results.txt   (on the row's platform)\n"
        "  repro_oracle attribute --round down --row-stream row.bin --probe-results results.txt\n"
        "  repro_oracle evaluate --round nearest tests/data/exp_hard_cases_core_math.txt\n"
        "\nExit status: 0 for success, 1 for wrong or unexplained results, 2 for a usage or input error.\n");

    // The options write into these variables by reference during parse, and several subcommands
    // share them. That works because only one subcommand runs. An option left out keeps the value
    // set here.
    std::string direction;
    std::uint64_t count = 1000000;
    std::string probe_path;
    std::string row_path;
    std::string results_path;
    std::size_t max_arguments = 500;

    const auto add_round = [&](CLI::App* command) {
        command->add_option("--round", direction, "the rounding direction the row ran in")
            ->required()
            ->check(CLI::Validator(
                [](std::string& value) {
                    return direction_named(value) ? std::string()
                                                  : "unknown rounding direction '" + value + "' (nearest, up, down, zero)";
                },
                "DIRECTION"))
            ->option_text("nearest|up|down|zero");
    };
    const auto add_selection = [&](CLI::App* command) {
        command->add_option("--row-stream", row_path, "the row's result stream (exp_stream output)")
            ->required()
            ->option_text("FILE");
        command->add_option("--max-arguments", max_arguments,
                            "trace at most M of the mismatching arguments, spread evenly over all of them (default 500)")
            ->check(plain_count)
            ->check(CLI::Validator(
                [](std::string& value) { return value.find_first_not_of('0') == std::string::npos ? "M must be at least 1" : ""; },
                "M"))
            ->option_text("M");
    };

    CLI::App* stream = app.add_subcommand("stream", "write the model's result stream to stdout, 8 bytes little-endian per entry");
    add_round(stream);
    stream->add_option("--count", count, "entries to write (default 1000000)")->check(plain_count)->option_text("N");

    CLI::App* check = app.add_subcommand("check-probe", "check platform_probe output against IEEE 754");
    add_round(check);
    // Not required: left out, the path stays empty, which read_all takes as standard input. A lone
    // - is turned into the same empty path in the dispatch below.
    check->add_option("file", probe_path, "platform_probe output; - or none for standard input")->option_text("[FILE]");

    CLI::App* tracing = app.add_subcommand("trace", "list the operations the model performs where a row's stream differs");
    add_round(tracing);
    add_selection(tracing);

    CLI::App* attributing = app.add_subcommand("attribute", "find the wrong platform operation behind each traced mismatch");
    add_round(attributing);
    add_selection(attributing);
    attributing->add_option("--probe-results", results_path, "the row's platform_probe --check output for the trace")
        ->required()
        ->option_text("FILE");

    CLI::App* evaluating =
        app.add_subcommand("evaluate", "print the model's result for each argument encoding of a list, one per line");
    add_round(evaluating);
    std::string list_path;
    evaluating->add_option("file", list_path, "encodings, 16 hex digits a line; - or none for standard input")
        ->option_text("[FILE]");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit prints the help or the error and returns 0 for a help request. CLI11's own error
        // codes are folded into 2, to keep to the three statuses the footer promises.
        return app.exit(e) == 0 ? exit_success : exit_usage;
    }

    // The optional holds a value here because every subcommand goes through add_round, which makes
    // --round required and refuses unknown names. A new subcommand without add_round would
    // dereference an empty optional.
    const rounding mode = *direction_named(direction);
    try {
        if (*stream) return write_model_stream(mode, count);
        if (*check) return check_probe(mode, probe_path == "-" ? std::string() : probe_path);
        if (*tracing) return trace(mode, row_path, max_arguments);
        if (*evaluating) return evaluate(mode, list_path == "-" ? std::string() : list_path);
        // No test is needed for attribute, the one subcommand left. A new subcommand needs its own
        // test above this line, or it would run attribute.
        return attribute(mode, row_path, results_path, max_arguments);
    } catch (const std::exception& e) {
        // Catches every std::exception, not only input_error, so a failed allocation also ends
        // with a message and status 2, apart from status 1 for wrong results.
        std::fprintf(stderr, "repro_oracle: %s\n", e.what());
        return exit_usage;
    }
}
