// SPDX-License-Identifier: MIT
// The exp64 command end to end: it is run as a user runs it, and its output
// is checked against the MPFR references, never against the library.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "argument_stream.h"
#include "binary64_mpfr.h"
#include "exp_model.h"
#include "exp_reference.h"
#include "output_format.h"
#include "test_support.h"

namespace {

using math_kernel::testing::from_bits;
using math_kernel::testing::hex;
using math_kernel::verification::model_exp;
using math_kernel::verification::rounding;

// Starts the built exp64 binary as a child process and compares its exit status, stdout and stderr
// with exact text or with rows rebuilt from the reference model. Most tests go through run(),
// which uses the shell and temporary files for the three standard streams. The lost-write test
// uses run_with_broken_stdout instead, which forks and execs directly so that it can damage
// descriptor 1 before the program starts. Both return a run_result, whose status is -1 when the
// child did not exit normally. The Exp64Rounding tests repeat for each rounding direction.
struct run_result {
    int status;
    std::string out;
    std::string err;
};

// Binary mode keeps the bytes of --stream output unchanged. A file that cannot be opened reads as
// an empty string, so a missing output file shows up as a failed comparison in the test.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs exp64 with `args` (each passed as one word) and `input` on stdin.
run_result run(const std::vector<std::string>& args, const std::string& input = "") {
    // One set of files per test and process: CTest runs the tests in parallel.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // For parameterised tests both parts contain slashes, as in "EachDirection/Exp64Rounding" and
    // "StreamMatchesTheModel/up". The loop below turns them into underscores; otherwise the path
    // would point into directories that do not exist.
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const std::string base = ::testing::TempDir() + "exp64_" + name + "_" + std::to_string(::getpid());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell opens it for reading.
    std::ofstream(base + ".in", std::ios::binary) << input;
    std::string command = std::string("'") + EXP64_PATH + "'";
    for (const std::string& a : args) {
        std::string quoted = "'";
        // Inside single quotes the shell treats every character literally except the single quote
        // itself. That one closes the quoting, adds an escaped quote and opens it again: a'b
        // becomes 'a'\''b'. This lets spaces, empty words and leading dashes reach exp64 as
        // written.
        for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += " " + quoted + "'";
    }
    // The file names are quoted too, since the temporary directory may contain spaces. Stdin is
    // always a file, so a command that reads it gets the end of input instead of waiting for a
    // terminal.
    command += " <'" + base + ".in' >'" + base + ".out' 2>'" + base + ".err'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, so it has to be decoded. The output
    // files are read here, before the next line deletes them.
    run_result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(base + ".out"), read_file(base + ".err")};
    for (const char* suffix : {".in", ".out", ".err"}) std::remove((base + suffix).c_str());
    return result;
}

// Follows std::getline: a final separator does not add an empty part, so "a\nb\n" gives two parts,
// while an empty part in the middle is kept. An empty string gives no parts at all. The line
// counts in the tests below depend on this.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The printed form of a number; the digits themselves are judged against
// Python's repr by check_shortest_digits.py.
std::string shortest(double v) { return exp64::shortest_decimal(v); }

// Results known to the bit, for each way of writing an argument.
TEST(Exp64Command, PrintsEachArgumentWithTheShortestDecimalAndTheEncoding) {
    // The inputs cover decimal, hexadecimal and raw-encoding notation. 1e-400 is too small for
    // binary64 and reads as zero, hence the result 1; -720 has a subnormal result, which needs
    // fewer digits; and the blanks around 0.25 are accepted but not echoed.
    const run_result r = run({"1", "-720", "0x1p-30", "bits:4000000000000000", "-0x1.628p+9",
                              "1e-400", "-inf", "inf", "nan", "  0.25 "});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "1 -> 2.7182818284590455 (0x4005BF0A8B14576A)\n"
              "-720 -> 2.0322308024e-313 (0x0000000993B4DC95)\n"
              "0x1p-30 -> 1.0000000009313226 (0x3FF0000000400000)\n"
              "bits:4000000000000000 -> 7.38905609893065 (0x401D8E64B8D4DDAE)\n"
              "-0x1.628p+9 -> 1.216780750623423e-308 (0x0008BFE55DE02338)\n"  // -709
              "1e-400 -> 1 (0x3FF0000000000000)\n"
              "-inf -> 0 (0x0000000000000000)\n"
              "inf -> inf (0x7FF0000000000000)\n"
              "nan -> nan (0x7FF8000000000000)\n"
              "0.25 -> 1.2840254166877414 (0x3FF48B5E3C3E8186)\n");
}

// Arguments around every regime limit, where the directed roundings move the
// results; x_bits and exp_bits come back in the CSV columns.
constexpr std::uint64_t regime_arguments[] = {
    0x0000000000000001, 0xBE20000000000000, 0x3FD62E42FFFFFFFF, 0x3FD62E4300000000, 0x3FF0000000000000,
    0xBFF0A2B1FFFFFFFF, 0x3FF0A2B200000000, 0x4059000000000000, 0x40862E42FEFA39EF, 0x40862E42FEFA39F0,
    0xC086231EB851EB85, 0xC086800000000000, 0xC0874910D52D3051, 0xC0874910D52D3052, 0x7FEFFFFFFFFFFFFF,
};

// The --round names and the model's directions.
struct direction {
    const char* name;
    rounding mode;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter.
// Without it the struct would be shown as raw bytes.
void PrintTo(const direction& d, std::ostream* out) { *out << d.name; }

// Holds no state of its own; GetParam() supplies the option name for the command line and the
// matching mode for the model, so both sides use the same direction.
class Exp64Rounding : public ::testing::TestWithParam<direction> {};

TEST_P(Exp64Rounding, ResultsMatchTheModelUnderTheChosenDirection) {
    std::vector<std::string> args = {"--round", GetParam().name, "--format", "csv"};
    // hex() puts "0x" in front, which the bits: notation does not take, so the first two
    // characters are dropped: 0x3FF0000000000000 is passed as bits:3FF0000000000000. Raw encodings
    // give the program exactly the intended argument, with no decimal conversion in between.
    for (std::uint64_t a : regime_arguments) args.push_back("bits:" + hex(a).substr(2));
    const run_result r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split(r.out, '\n');
    // One header and one row for each of the 15 arguments, so 16 lines. This is an ASSERT because
    // the loop below indexes lines[i + 1] and must not run past the end.
    ASSERT_EQ(lines.size(), std::size(regime_arguments) + 1);
    EXPECT_EQ(lines[0], "input,x,x_bits,exp,exp_bits");
    for (std::size_t i = 0; i < std::size(regime_arguments); ++i) {
        const double x = from_bits(regime_arguments[i]);
        const double expected = model_exp(x, GetParam().mode);
        // The whole row is rebuilt from the argument's bits and the model's result, so one
        // comparison covers the echoed input, the decimals and both encodings.
        const std::string row = "bits:" + hex(regime_arguments[i]).substr(2) + "," + shortest(x) + "," +
                                hex(regime_arguments[i]) + "," + shortest(expected) + "," +
                                hex(std::bit_cast<std::uint64_t>(expected));
        EXPECT_EQ(lines[i + 1], row);
    }
}

// The generator names each instance after its direction, as in ".../up", and run() builds its file
// names from that. Names must therefore stay unique and consist of letters, digits or underscores.
// The instantiation covers every TEST_P of the fixture, including the stream test at the end.
INSTANTIATE_TEST_SUITE_P(EachDirection, Exp64Rounding,
                         ::testing::Values(direction{"nearest", rounding::nearest}, direction{"up", rounding::upward},
                                           direction{"down", rounding::downward},
                                           direction{"zero", rounding::toward_zero}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Exp64Command, FlagsListWhatTheCallRaised) {
    // bits:7FF0000000000001 is a signalling NaN: its quiet bit is clear, so using it raises
    // invalid, and the result has the quiet bit set with the payload kept. -709 gives a subnormal
    // result and raises underflow, while -1000 is expected to give zero with no flag.
    const run_result r = run({"--flags", "0", "1", "710", "-709", "bits:7FF0000000000001", "-inf", "-1000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0 -> 1 (0x3FF0000000000000) flags=none\n"
              "1 -> 2.7182818284590455 (0x4005BF0A8B14576A) flags=inexact\n"
              "710 -> inf (0x7FF0000000000000) flags=overflow|inexact\n"
              "-709 -> 1.216780750623423e-308 (0x0008BFE55DE02338) flags=underflow|inexact\n"
              "bits:7FF0000000000001 -> nan (0x7FF8000000000001) flags=invalid\n"
              "-inf -> 0 (0x0000000000000000) flags=none\n"
              "-1000 -> 0 (0x0000000000000000) flags=none\n");
    // Toward zero, overflow gives the largest finite value, still flagged.
    EXPECT_EQ(run({"--flags", "--round", "zero", "710"}).out,
              "710 -> 1.7976931348623157e+308 (0x7FEFFFFFFFFFFFFF) flags=overflow|inexact\n");
}

// Both measures against MPFR: the error against the exact e^x, and the
// distance in binary64 steps from the correctly rounded e^x.
TEST(Exp64Command, UlpErrorIsMeasuredAgainstMpfr) {
    const run_result r = run({"--ulp", "--format", "csv", "1", "-709", "100", "nan", "inf", "-inf", "710"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = split(r.out, '\n');
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "input,x,x_bits,exp,exp_bits,ulp_error,ulps_from_correctly_rounded");
    const double finite[] = {1.0, -709.0, 100.0};
    for (std::size_t i = 0; i < 3; ++i) {
        const double x = finite[i];
        const double y = model_exp(x, rounding::nearest);
        const double error = math_kernel::verification::exp_error_in_ulps(x, y);
        // For positive doubles, neighbouring values have neighbouring encodings, so the difference
        // of the bit patterns counts the binary64 steps between them. Signed integers are used
        // because the result may lie on either side of the correctly rounded one; the sign is
        // removed in the comparison below.
        const std::int64_t steps = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(y)) -
                                   static_cast<std::int64_t>(
                                       std::bit_cast<std::uint64_t>(math_kernel::verification::correctly_rounded_exp(x)));
        const std::vector<std::string> columns = split(lines[i + 1], ',');
        ASSERT_EQ(columns.size(), 7u) << lines[i + 1];
        EXPECT_EQ(columns[5], shortest(error)) << lines[i + 1];
        EXPECT_EQ(columns[6], std::to_string(steps < 0 ? -steps : steps)) << lines[i + 1];
        // e^x is irrational for every nonzero rational x, so for these three arguments no double
        // is exact and the error cannot be zero.
        EXPECT_GT(error, 0.0);
        EXPECT_LT(error, 1.0);
    }
    // e^1 is one ulp above the correctly rounded value: more than half an ulp off.
    EXPECT_GT(std::stod(split(lines[1], ',')[5]), 0.5);
    EXPECT_EQ(split(lines[1], ',')[6], "1");
    // NaN, infinities and overflow: the correctly rounded value itself.
    for (std::size_t i = 4; i < 8; ++i) EXPECT_TRUE(lines[i].ends_with(",0,0")) << lines[i];
}

TEST(Exp64Command, JsonLinesHoldEveryField) {
    // Zero raises nothing, which JSON shows as an empty array where the text format prints "none".
    // Infinity is a quoted string in both "x" and "exp", because JSON has no number for it, while
    // finite values stay bare numbers.
    const run_result r = run({"--format", "json", "--flags", "--ulp", "0", "inf"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"input\":\"0\",\"x\":0,\"x_bits\":\"0x0000000000000000\",\"exp\":1,\"exp_bits\":\"0x3FF0000000000000\","
              "\"flags\":[],\"ulp_error\":0,\"ulps_from_correctly_rounded\":0}\n"
              "{\"input\":\"inf\",\"x\":\"inf\",\"x_bits\":\"0x7FF0000000000000\",\"exp\":\"inf\","
              "\"exp_bits\":\"0x7FF0000000000000\",\"flags\":[],\"ulp_error\":0,\"ulps_from_correctly_rounded\":0}\n");
    // With several flags raised the names are separate array elements, not one string joined with
    // '|' as in text and CSV.
    EXPECT_EQ(run({"--format", "json", "--flags", "-709"}).out,
              "{\"input\":\"-709\",\"x\":-709,\"x_bits\":\"0xC086280000000000\",\"exp\":1.216780750623423e-308,"
              "\"exp_bits\":\"0x0008BFE55DE02338\",\"flags\":[\"underflow\",\"inexact\"]}\n");
}

// Bad lines of every kind between good ones: each is reported with its line
// number and text, every good line is still evaluated, in order, and the
// exit status says something was wrong.
TEST(Exp64Command, BadLinesAreReportedAndTheOthersKept) {
    // Longer than the reader's default limit of 65536 bytes, so only its first 48 bytes and its
    // full length appear in the message.
    const std::string overlong(100000, '7');
    const std::string input = std::string("1\n") + "1.5x\n" + std::string("2\0003\n", 4) + "\x01\xFF\xFE garbage\n" +
                              "-0\r\n" + overlong + "\n" + "\n" + "0x\n" + "bits:12\n" + "0x1p1\n" + "--1\n" + "3";
    const run_result r = run({}, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "1 -> 2.7182818284590455 (0x4005BF0A8B14576A)\n"
              "-0 -> 1 (0x3FF0000000000000)\n"
              "0x1p1 -> 7.38905609893065 (0x401D8E64B8D4DDAE)\n"
              "3 -> 20.085536923187668 (0x403415E5BF6FB106)\n");
    const std::vector<std::string> errors = split(r.err, '\n');
    const std::vector<std::string> expected = {
        "exp64: line 2: unexpected text after the number: \"1.5x\" (at column 4)",
        "exp64: line 3: unexpected text after the number: \"2\\x003\" (at column 2)",
        "exp64: line 4: not a number: \"\\x01\\xFF\\xFE garbage\" (at column 1)",
        "exp64: line 6: longer than 65536 bytes (100000): \"" + std::string(48, '7') + "\"...",
        "exp64: line 7: empty: \"\" (at column 1)",
        "exp64: line 8: not a number: \"0x\" (at column 3)",
        "exp64: line 9: a raw encoding is \"bits:\" and exactly 16 hex digits: \"bits:12\" (at column 8)",
        "exp64: line 11: not a number: \"--1\" (at column 2)",
    };
    // Comparing whole vectors also catches an extra, missing or reordered message, not just a
    // wrong text.
    EXPECT_EQ(errors, expected);
}

TEST(Exp64Command, BadArgumentsAreReportedInPlace) {
    // Bad arguments are numbered by their place among the numbers, from 1, and the column points
    // at the offending byte: the 'x' of "-1e5x" is column 5.
    const run_result r = run({"1", "one", "-inf", "-1e5x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "1 -> 2.7182818284590455 (0x4005BF0A8B14576A)\n"
              "-inf -> 0 (0x0000000000000000)\n");
    EXPECT_EQ(r.err,
              "exp64: argument 2: not a number: \"one\" (at column 1)\n"
              "exp64: argument 4: unexpected text after the number: \"-1e5x\" (at column 5)\n");
}

// Options and numbers mix on the command line: numbers that start with '-'
// stay numbers, an option's value stays with it, and after "--" every word
// is a number (or a bad one).
TEST(Exp64Command, NumbersKeepTheirPlaceAmongOptions) {
    // Options and their values are not counted as arguments, so the word after "--" is argument 4,
    // following 1, -inf and -0x1p1. Its first dash is read as a sign, which puts the problem at
    // column 2.
    const run_result r = run({"1", "--round", "up", "-inf", "--format", "text", "-0x1p1", "--", "--flags"});
    EXPECT_EQ(r.status, 1);
    std::string expected;
    // --round stands after the first number but applies to all of them, so "1" is expected rounded
    // upward as well.
    for (const auto& [text, x] : {std::pair{"1", 1.0}, std::pair{"-inf", -std::numeric_limits<double>::infinity()}, std::pair{"-0x1p1", -2.0}}) {
        const double y = model_exp(x, rounding::upward);
        expected += std::string(text) + " -> " + shortest(y) + " (" + hex(std::bit_cast<std::uint64_t>(y)) + ")\n";
    }
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "exp64: argument 4: not a number: \"--flags\" (at column 2)\n");
}

// Every option value that could be misread: the exact names, counts in
// plain decimal, and for everything else a usage error that names the value,
// exit status 2 and nothing on stdout. Nothing waits for stdin (run() gives
// it an empty file, so a command that fell through to reading it would show
// as status 0 with no output).
TEST(Exp64Command, OptionValuesAreReadExactlyOrRefused) {
    // The number in the message is 2^64 - 1, the largest std::uint64_t. The cases below include
    // the next value up, 18446744073709551616, which must be refused and not wrap to 0.
    const std::string counts = " is not a count: decimal digits without a sign or leading zeros, at most 18446744073709551615\n";
    const std::string directions = " is not one of nearest, up, down, zero\n";
    const std::string formats = " is not one of text, csv, json\n";
    struct usage {
        std::vector<std::string> args;
        int status;
        std::string err;        // exactly
        std::size_t out_bytes;  // of stdout, for the accepted ones
    };
    // The accepted --stream cases write 8 bytes per entry: 10 entries give 80 bytes and 3 give 24.
    // Repeating --flags is allowed, and its one text line is 59 bytes with the newline, whereas
    // repeating --round or --stream is an error. Several cases put --help or --version after a
    // mistake, to check that the mistake is still what gets reported.
    const usage cases[] = {
        {{"--stream", "0"}, 0, "", 0},
        {{"--stream", "10"}, 0, "", 80},
        {{"--stream=3", "--round", "up"}, 0, "", 24},
        {{"--stream", "010"}, 2, "exp64: --stream: \"010\"" + counts, 0},
        {{"--stream", "01000000"}, 2, "exp64: --stream: \"01000000\"" + counts, 0},
        {{"--stream", "00"}, 2, "exp64: --stream: \"00\"" + counts, 0},
        {{"--stream", "+5"}, 2, "exp64: --stream: \"+5\"" + counts, 0},
        {{"--stream", "-1"}, 2, "exp64: --stream: \"-1\"" + counts, 0},
        {{"--stream", "1e6"}, 2, "exp64: --stream: \"1e6\"" + counts, 0},
        {{"--stream", "0x10"}, 2, "exp64: --stream: \"0x10\"" + counts, 0},
        {{"--stream", " 5"}, 2, "exp64: --stream: \" 5\"" + counts, 0},
        {{"--stream", "18446744073709551616"}, 2, "exp64: --stream: \"18446744073709551616\"" + counts, 0},
        {{"--stream", "99999999999999999999999"}, 2, "exp64: --stream: \"99999999999999999999999\"" + counts, 0},
        {{"--stream", ""}, 2, "exp64: --stream needs a value: a count\n", 0},
        {{"--stream="}, 2, "exp64: --stream needs a value: a count\n", 0},
        {{"--stream"}, 2, "exp64: --stream needs a value: a count\n", 0},
        {{"--stream", "--", "1", "--help"}, 2, "exp64: --stream needs a value: a count\n", 0},
        {{"--format", "--", "--version"}, 2, "exp64: --format needs a value: one of text, csv, json\n", 0},
        {{"--round", "2"}, 2, "exp64: --round: \"2\"" + directions, 0},
        {{"--round", "1"}, 2, "exp64: --round: \"1\"" + directions, 0},  // the direction forgotten
        {{"--round", "UP", "1"}, 2, "exp64: --round: \"UP\"" + directions, 0},
        {{"--round", "sideways", "1"}, 2, "exp64: --round: \"sideways\"" + directions, 0},
        {{"--round", "--flags", "1"}, 2, "exp64: --round: \"--flags\"" + directions, 0},
        {{"--round", ""}, 2, "exp64: --round needs a value: one of nearest, up, down, zero\n", 0},
        {{"--round=", "1"}, 2, "exp64: --round needs a value: one of nearest, up, down, zero\n", 0},
        {{"1", "--round"}, 2, "exp64: --round needs a value: one of nearest, up, down, zero\n", 0},
        {{"--format", "2", "1"}, 2, "exp64: --format: \"2\"" + formats, 0},
        {{"--format", "xml", "1"}, 2, "exp64: --format: \"xml\"" + formats, 0},
        {{"--format", "JSON", "1"}, 2, "exp64: --format: \"JSON\"" + formats, 0},
        {{"--format", "", "1"}, 2, "exp64: --format needs a value: one of text, csv, json\n", 0},
        {{"--ulp=0", "1"}, 2, "exp64: --ulp takes no value (got \"--ulp=0\")\n", 0},
        {{"--flags=yes", "1"}, 2, "exp64: --flags takes no value (got \"--flags=yes\")\n", 0},
        {{"--version=3"}, 2, "exp64: --version takes no value (got \"--version=3\")\n", 0},
        {{"--stream", "3", "1"}, 2, "exp64: --stream takes no numbers to evaluate (got \"1\")\n", 0},
        {{"--stream", "3", "--flags"}, 2, "exp64: --stream writes binary results and takes only --round\n", 0},
        {{"--stream", "3", "--format", "json"}, 2, "exp64: --stream writes binary results and takes only --round\n", 0},
        {{"--round", "up", "--round=down", "1"}, 2, "exp64: --round is given twice\n", 0},
        {{"--stream", "1", "--stream", "1"}, 2, "exp64: --stream is given twice\n", 0},
        {{"--flags", "--flags", "1"}, 0, "", 59},
        {{"--bogus", "1"}, 2, "exp64: unknown option \"--bogus\" (exp64 --help lists the options)\n", 0},
        {{"-x", "--help"}, 2, "exp64: unknown option \"-x\" (exp64 --help lists the options)\n", 0},
    };
    for (const usage& c : cases) {
        // The arguments are joined only to label failures, since every case goes through the same
        // expectations.
        std::string words;
        for (const std::string& a : c.args) words += " '" + a + "'";
        const run_result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << words;
        EXPECT_EQ(r.err, c.err) << words;
        // Only the size is compared, because the accepted --stream cases produce binary data; the
        // contents are checked by StreamMatchesTheModel.
        EXPECT_EQ(r.out.size(), c.out_bytes) << words;
    }
}

TEST(Exp64Command, HelpAndVersion) {
    const run_result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // Only a few landmarks are searched for, so the help text can be reworded without breaking the
    // test as long as these strings stay.
    EXPECT_NE(help.out.find("bits:4000000000000000"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Examples:"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("nearest|up|down|zero"), std::string::npos) << help.out;
    EXPECT_EQ(run({"-h"}).out, help.out);
    const run_result version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // EXP64_VERSION has to be a macro for a string literal, as it is joined with its neighbours at
    // compile time.
    EXPECT_EQ(version.out, "exp64 " EXP64_VERSION "\n");
}

// Standard output that cannot take what exp64 writes: a closed descriptor,
// a full device, and a pipe whose reader has gone while SIGPIPE is ignored
// (as in many service managers and language runtimes). Each output path must
// say so on stderr and exit with 2.
enum class broken_output { closed, full, no_reader };

// Runs exp64 with an unusable stdout and returns its exit status and stderr; the out field is
// always empty. It does not go through run(), whose shell command redirects stdout to an ordinary
// file.
run_result run_with_broken_stdout(const std::vector<std::string>& args, broken_output how) {
    // err_pipe carries the child's stderr back to this process. out_pipe serves only the no_reader
    // case, but is created and closed for all of them.
    int err_pipe[2], out_pipe[2];
    if (::pipe(err_pipe) != 0 || ::pipe(out_pipe) != 0) return {-1, "", "pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(err_pipe[0]);
        ::dup2(err_pipe[1], STDERR_FILENO);
        // With /dev/null as stdin, a command that reads it sees the end of input at once and
        // cannot hang the test.
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, STDIN_FILENO);
        switch (how) {
            case broken_output::closed:
                ::close(STDOUT_FILENO);
                break;
            case broken_output::full:
                ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
                // /dev/full is a Linux device that accepts being opened but fails every write with
                // ENOSPC.
                break;
            case broken_output::no_reader:
                ::signal(SIGPIPE, SIG_IGN);  // kept across exec
                ::close(out_pipe[0]);        // no reader, before anything is written
                ::dup2(out_pipe[1], STDOUT_FILENO);
                break;
        }
        // execv wants an array of non-const pointers ending in a null pointer, hence the casts and
        // the final nullptr. The pointers refer to the strings in args, which stay alive until the
        // exec replaces the process.
        std::vector<char*> argv{const_cast<char*>(EXP64_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(EXP64_PATH, argv.data());
        ::_exit(127);
    }
    ::close(err_pipe[1]);
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    std::string err;
    char buffer[4096];
    // Reads until the end of the pipe, which comes only once every write end is closed; that is
    // why the parent closes its own copy first. Draining the pipe before waitpid keeps a child
    // with a lot of output from blocking on a full pipe while the parent waits for it.
    for (ssize_t n; (n = ::read(err_pipe[0], buffer, sizeof buffer)) > 0;) err.append(buffer, static_cast<std::size_t>(n));
    ::close(err_pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", err};
}

TEST(Exp64Command, EveryOutputPathReportsALostWrite) {
    // One command for each way of writing to stdout: help, version, the three formats and the
    // binary stream. The last entry is the counterexample, a usage error that leaves stdout alone.
    const std::vector<std::vector<std::string>> paths = {
        {"--help"}, {"--version"}, {"1", "2"}, {"--format", "csv", "1"}, {"--format", "json", "--ulp", "1"},
        {"--stream", "1000"}, {"--bogus-option-with-usage-on-stderr", "--help"},
    };
    // The texts are the system's messages for EBADF, ENOSPC and EPIPE, which std::system_error
    // appends to "cannot write the output: ".
    const std::pair<broken_output, const char*> ways[] = {{broken_output::closed, "Bad file descriptor"},
                                                          {broken_output::full, "No space left on device"},
                                                          {broken_output::no_reader, "Broken pipe"}};
    for (const auto& args : paths) {
        for (const auto& [how, reason] : ways) {
            const run_result r = run_with_broken_stdout(args, how);
            std::string words;
            for (const std::string& a : args) words += " " + a;
            if (args[0].starts_with("--bogus")) {
                // A usage error writes nothing to stdout: its status stays 2.
                EXPECT_EQ(r.status, 2) << words;
                continue;
            }
            EXPECT_EQ(r.status, 2) << words << " / " << reason;
            // The exact comparison also shows that the failure is reported once: flush() empties
            // the buffer before writing, so the destructor that runs during unwinding has nothing
            // left to write.
            EXPECT_EQ(r.err, std::string("exp64: cannot write the output: ") + reason + "\n") << words;
        }
    }
}

// The reproducibility stream under each direction against the model's bytes:
// 8 bytes per argument, little-endian, every NaN as the default quiet NaN.
TEST_P(Exp64Rounding, StreamMatchesTheModel) {
    // 65536 entries, or 524288 bytes, which is exactly one block of write_reproducibility_stream.
    constexpr std::uint64_t count = 1 << 16;
    const run_result r = run({"--stream", std::to_string(count), "--round", GetParam().name});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), count * 8);
    std::uint64_t mismatches = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        const double x = from_bits(math_kernel::verification::stream_argument_bits(i));
        const double y = model_exp(x, GetParam().mode);
        // The stream stores every NaN with one fixed encoding, so the model's NaN is replaced by
        // it before the bits are compared.
        const std::uint64_t expected = std::isnan(y) ? 0x7FF8000000000000 : std::bit_cast<std::uint64_t>(y);
        std::uint64_t got = 0;
        // Rebuilds the value from little-endian bytes, starting at the most significant one, byte
        // 7: the bytes 00 00 00 00 00 00 F0 3F give 0x3FF0000000000000. The cast to unsigned char
        // stops bytes from 0x80 up from being sign-extended and overwriting the higher bits.
        for (int b = 7; b >= 0; --b) got = (got << 8) | static_cast<unsigned char>(r.out[i * 8 + b]);
        // The increment runs only for entries that differ, so every mismatch is counted but only
        // the first ten are printed. The check after the loop then gives the total.
        if (got != expected && ++mismatches <= 10) {
            ADD_FAILURE() << "entry " << i << ", argument " << hex(std::bit_cast<std::uint64_t>(x)) << ": stream "
                          << hex(got) << ", model " << hex(expected);
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
