// SPDX-License-Identifier: MIT
// What exp64 accepts as a number, and what it refuses, checked against the
// C library's strtod: every text accepted here reads the same with strtod,
// and every text refused here is one that strtod reads only partly (or is a
// malformed raw encoding).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "input_parser.h"
#include "test_support.h"

namespace {

using exp64::parse_input;
using math_kernel::testing::hex;

struct accepted {
    std::string text;
    std::uint64_t bits;
};

const std::string zeros400(400, '0');

const accepted accepted_cases[] = {
    {"1", 0x3FF0000000000000},
    {"+1", 0x3FF0000000000000},
    {"-0", 0x8000000000000000},
    {" \t2\r", 0x4000000000000000},  // white space around, as in CRLF files
    {"-2.5e-3", 0xBF647AE147AE147B},
    {".5", 0x3FE0000000000000},
    {"5.", 0x4014000000000000},
    {"1E+2", 0x4059000000000000},
    {"0.1", 0x3FB999999999999A},
    {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFF},
    {"4.9e-324", 0x0000000000000001},
    // Beyond the range: rounded to infinity or zero, with the sign kept.
    {"1.7976931348623159e308", 0x7FF0000000000000},
    {"-1e400", 0xFFF0000000000000},
    {"2e-324", 0x0000000000000000},
    {"-1e-400", 0x8000000000000000},
    {"1" + zeros400 + "e-50", 0x7FF0000000000000},   // 1e350: the digits, not the exponent, overflow
    {"0." + zeros400 + "1e50", 0x0000000000000000},  // 1e-351
    {"0." + zeros400 + "1e400", 0x3FB999999999999A},  // 0.1, in range after all
    // Hex-floats, with or without an exponent.
    {"0x1.8p+1", 0x4008000000000000},
    {"0X1P-3", 0x3FC0000000000000},
    {"-0x.8", 0xBFE0000000000000},
    {"0x10", 0x4030000000000000},
    {"0x4000000000000000", 0x43D0000000000000},  // 2^62, not the encoding of 2
    {"0x1p-1074", 0x0000000000000001},
    {"0x1p-1075", 0x0000000000000000},  // half the smallest subnormal: ties to even
    {"0x1.0000000000001p-1075", 0x0000000000000001},
    {"0x1p1024", 0x7FF0000000000000},
    {"inf", 0x7FF0000000000000},
    {"-Infinity", 0xFFF0000000000000},
    {"NaN", 0x7FF8000000000000},
    {"-nan", 0xFFF8000000000000},
    {"nan(123)", 0x7FF8000000000000},
    // Raw encodings, any case, signaling NaNs included.
    {"bits:4000000000000000", 0x4000000000000000},
    {"bits:7ff0000000000001", 0x7FF0000000000001},
    {"bits:FFF8000000000000", 0xFFF8000000000000},
};

bool same_bits(double a, std::uint64_t b) { return std::bit_cast<std::uint64_t>(a) == b; }

TEST(InputParser, AcceptsEveryForm) {
    for (const accepted& c : accepted_cases) {
        const auto parsed = parse_input(c.text);
        ASSERT_TRUE(parsed.ok) << '"' << c.text << "\": " << parsed.problem;
        EXPECT_EQ(hex(std::bit_cast<std::uint64_t>(parsed.value)), hex(c.bits)) << '"' << c.text << '"';
    }
}

// "Any form strtod accepts" is checked, not assumed: strtod must read each
// accepted decimal and hex-float text to its end, to the same value.
TEST(InputParser, AgreesWithStrtod) {
    for (const accepted& c : accepted_cases) {
        if (c.text.starts_with(exp64::raw_encoding_marker)) continue;
        const char* begin = c.text.c_str();
        char* end = nullptr;
        const double v = std::strtod(begin, &end);
        std::string rest(end);
        EXPECT_EQ(rest.find_first_not_of(" \t\r"), std::string::npos) << '"' << c.text << "\" read partly by strtod";
        const double ours = parse_input(c.text).value;
        if (std::isnan(v)) {
            EXPECT_TRUE(std::isnan(ours) && std::signbit(ours) == std::signbit(v)) << c.text;
        } else {
            EXPECT_TRUE(same_bits(ours, std::bit_cast<std::uint64_t>(v))) << '"' << c.text << '"';
        }
    }
}

struct refused {
    std::string text;
    std::size_t column;  // 1-based, where the text stops being a number
};

const refused refused_cases[] = {
    {"", 1},
    {"   ", 4},
    {"abc", 1},
    {"1.5x", 4},  // a number and more: an error, never a truncation to 1.5
    {"1e", 2},
    {"1e+", 2},
    {"1 2", 2},
    {"1,5", 2},
    {"--1", 2},
    {"+-1", 2},
    {"-", 2},
    {"0x", 3},
    {"0x.", 3},
    {"0xg", 3},
    {"0x1p", 4},
    {"0x1p+-1075", 4},  // from_chars alone would take this whole
    {"1e+-5", 2},
    {"0x-1", 3},
    {"0xinf", 3},
    {"-0x1.8q", 7},
    {"nan(", 4},
    {"nan(1", 4},
    {"infinit", 4},
    {std::string("1\0", 2), 2},
    {std::string("\0" "1", 2), 1},
    {"\xEF\xBC\x91", 1},  // a full-width digit one
    {"bits:", 6},
    {"bits:123", 9},
    {"bits:40000000000000000", 22},  // 17 digits
    {"bits:400000000000000g", 21},
    {"bits:-400000000000000", 6},
    {"bits: 4000000000000000", 6},
};

TEST(InputParser, RefusesPartialAndMalformedText) {
    for (const refused& c : refused_cases) {
        const auto parsed = parse_input(c.text);
        EXPECT_FALSE(parsed.ok) << '"' << c.text << "\" read as " << parsed.value;
        EXPECT_EQ(parsed.column, c.column) << '"' << c.text << "\": " << parsed.problem;
    }
}

// The refused decimal and hex-float texts are ones strtod does not read to
// the end either: the parser refuses nothing strtod accepts.
TEST(InputParser, RefusesOnlyWhatStrtodReadsPartly) {
    for (const refused& c : refused_cases) {
        if (c.text.starts_with(exp64::raw_encoding_marker)) continue;
        const char* begin = c.text.c_str();
        char* end = nullptr;
        (void)std::strtod(begin, &end);
        const bool read_whole = end != begin && end == begin + c.text.size();
        EXPECT_FALSE(read_whole) << '"' << c.text << "\" is read whole by strtod";
    }
}

}  // namespace
