// SPDX-License-Identifier: MIT
// The worst cases found by the accuracy campaign (tests/data/exp_worst_cases.csv,
// written by tools/accuracy): for each recorded argument, the library returns
// the recorded bits, the independent model of the operation sequence agrees,
// and MPFR measures the recorded error, below one ulp and below the proved bound.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "exp_model.h"
#include "exp_reference.h"
#include "math_kernel.h"
#include "test_support.h"

namespace {

using math_kernel::testing::bits_of;
using math_kernel::testing::from_bits;
using math_kernel::testing::hex;

struct worst_case {
    int line;
    std::uint64_t argument_bits;
    std::uint64_t result_bits;
    double error_ulps;
};

bool parse_bits(std::string_view field, std::uint64_t& bits) {
    if (field.size() != 18 || field.substr(0, 2) != "0x") return false;
    const auto [end, ec] = std::from_chars(field.data() + 2, field.data() + field.size(), bits, 16);
    return ec == std::errc() && end == field.data() + field.size();
}

bool parse_error(std::string_view field, double& error) {
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), error);
    return ec == std::errc() && end == field.data() + field.size();
}

// Rows after the '#' comments and the header; a malformed row fails the test.
std::vector<worst_case> read_worst_cases() {
    std::ifstream file(MATH_KERNEL_WORST_CASES_FILE);
    EXPECT_TRUE(file) << "cannot read " << MATH_KERNEL_WORST_CASES_FILE;
    std::vector<worst_case> rows;
    std::string text;
    bool header_seen = false;
    for (int line = 1; std::getline(file, text); ++line) {
        if (text.empty() || text.front() == '#') continue;
        if (!header_seen) {
            EXPECT_EQ(text.rfind("argument_bits,result_bits,error_ulps,", 0), 0u) << "line " << line << ": " << text;
            header_seen = true;
            continue;
        }
        std::vector<std::string_view> fields;
        std::string_view rest = text;
        for (std::size_t comma; fields.size() < 3 && (comma = rest.find(',')) != std::string_view::npos;) {
            fields.push_back(rest.substr(0, comma));
            rest.remove_prefix(comma + 1);
        }
        worst_case row{line, 0, 0, 0};
        const bool ok = fields.size() == 3 && parse_bits(fields[0], row.argument_bits) &&
                        parse_bits(fields[1], row.result_bits) && parse_error(fields[2], row.error_ulps);
        EXPECT_TRUE(ok) << "line " << line << " is not argument_bits,result_bits,error_ulps,...: " << text;
        if (ok) rows.push_back(row);
    }
    return rows;
}

TEST(WorstCases, RecordedBitsAndErrorsHold) {
    const std::vector<worst_case> rows = read_worst_cases();
    // The file holds the campaign's largest errors and the worst of each
    // range; an emptied or truncated file must not pass for a checked one.
    ASSERT_GE(rows.size(), 32u);
    double largest = 0;
    for (const worst_case& row : rows) {
        const double x = from_bits(row.argument_bits);
        SCOPED_TRACE("line " + std::to_string(row.line) + ": x = " + hex(row.argument_bits));
        const double y = __ieee754_exp(x);
        EXPECT_EQ(hex(bits_of(y)), hex(row.result_bits)) << "library";
        const double modelled = math_kernel::verification::model_exp(x, math_kernel::verification::rounding::nearest);
        EXPECT_EQ(hex(bits_of(modelled)), hex(row.result_bits)) << "model";
        const double error = math_kernel::verification::exp_error_in_ulps(x, from_bits(row.result_bits));
        EXPECT_LT(error, 1.0);
        // The bound docs/accuracy.md states as proved must cover every error seen.
        EXPECT_LE(error, MATH_KERNEL_PROVED_NEAREST_BOUND);
        EXPECT_NEAR(error, row.error_ulps, 1e-9);
        largest = std::fmax(largest, error);
    }
    // The file is worth keeping only if it holds errors well beyond half an
    // ulp: the cases where the routine is not correctly rounded.
    EXPECT_GT(largest, 0.85);
}

}  // namespace
