// SPDX-License-Identifier: MIT
// The parts of repro_oracle that its end-to-end tests cannot pin down: the
// operations a trace lists, which mismatches are traced, and which probe
// lines are accepted.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probe_results.h"
#include "stream_comparison.h"

namespace {

using repro_oracle::case_text;
using repro_oracle::operation;
using repro_oracle::parse_probe_line;
using repro_oracle::probe_case;
using repro_oracle::select_evenly;
using repro_oracle::trace_operations;

std::string kinds_of(const std::vector<probe_case>& operations) {
    std::string kinds;
    for (const probe_case& c : operations) {
        kinds += (kinds.empty() ? "" : " ") + std::string(math_kernel::probe::operation_name(c.op));
    }
    return kinds;
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The sequences follow the routine's source, one operation per arithmetic
// operator, comparison and conversion, in the order they are written.
TEST(OracleTrace, ListsEveryOperationOfTheRoutineWithItsOperands) {
    constexpr std::uint64_t big = 0x7E37E43C8800759Cu;
    constexpr std::uint64_t inv_ln2 = 0x3FF71547652B82FEu;
    constexpr std::uint64_t one = 0x3FF0000000000000u;
    struct row {
        std::uint64_t argument;
        const char* kinds;
        std::vector<probe_case> leading;  // the first operations, operands and all
    };
    const row table[] = {
        // 2: the general reduction with k = 3, then the rational approximation
        // (11 operations) and the reconstruction, unscaled.
        {0x4000000000000000u,
         "mul add to_int32 from_int32 mul sub mul sub mul mul add mul add mul add mul add mul sub mul sub div sub sub sub",
         {{operation::mul, inv_ln2, 0x4000000000000000u},
          {operation::add, 0x40071547652B82FEu, 0x3FE0000000000000u},  // 2 * (1/ln2), exact
          {operation::to_int32, bits(std::bit_cast<double>(0x40071547652B82FEu) + 0.5), 0},
          {operation::from_int32, 3, 0},
          {operation::mul, bits(3.0), 0x3FE62E42FEE00000u}}},
        // -800: below the underflow threshold, known from the comparisons alone.
        {bits(-800.0), "gt lt", {{operation::greater, bits(-800.0), 0x40862E42FEFA39EFu}}},
        // 800: overflow, huge * huge.
        {bits(800.0), "gt mul", {{operation::greater, bits(800.0), 0x40862E42FEFA39EFu}, {operation::mul, big, big}}},
        // 2^-30: 1 + x, after the sum with huge that raises inexact.
        {0x3E10000000000000u, "add gt add",
         {{operation::add, big, 0x3E10000000000000u}, {operation::greater, big, one}, {operation::add, one, 0x3E10000000000000u}}},
        // -740: past the first filter but above the underflow threshold;
        // k = -1068, so the result is scaled by 2^-1000 at the end.
        {bits(-740.0),
         "gt lt mul add to_int32 from_int32 mul sub mul sub mul mul add mul add mul add mul add mul sub mul sub div sub "
         "sub sub mul",
         {{operation::greater, bits(-740.0), 0x40862E42FEFA39EFu},
          {operation::less, bits(-740.0), 0xC0874910D52D3051u},
          {operation::mul, inv_ln2, bits(-740.0)}}},
        // -0.5: one reduction step by -ln2, k = -1.
        {bits(-0.5), "sub sub mul mul add mul add mul add mul add mul sub mul sub div sub sub sub",
         {{operation::sub, bits(-0.5), 0xBFE62E42FEE00000u}}},
        // NaNs and infinities are decided on the encoding.
        {0x7FF8000000000000u, "", {}},
        {0xFFF0000000000000u, "", {}},
    };
    for (const row& r : table) {
        const std::vector<probe_case> trace = trace_operations(r.argument, repro_oracle::rounding::nearest);
        EXPECT_EQ(kinds_of(trace), r.kinds) << std::hex << r.argument;
        for (std::size_t i = 0; i < r.leading.size() && i < trace.size(); ++i) {
            EXPECT_EQ(case_text(trace[i]), case_text(r.leading[i])) << std::hex << r.argument << " #" << i;
        }
    }
}

TEST(OracleSelection, SpreadsOverAllMismatchesFromTheFirstToTheLast) {
    struct row {
        std::size_t available;
        std::size_t wanted;
        std::vector<std::size_t> expected;
    };
    const row table[] = {
        {0, 500, {}},
        {3, 500, {0, 1, 2}},             // fewer than wanted: all
        {5, 5, {0, 1, 2, 3, 4}},
        {10, 1, {0}},
        {10, 2, {0, 9}},
        {10, 3, {0, 4, 9}},
        {1000, 4, {0, 333, 666, 999}},
        {7, 6, {0, 1, 2, 3, 4, 6}},      // steps of at least one: distinct
    };
    for (const row& r : table) {
        EXPECT_EQ(select_evenly(r.available, r.wanted), r.expected) << r.available << " choose " << r.wanted;
    }
    // Many: distinct, increasing, and reaching the last one.
    const std::vector<std::size_t> many = select_evenly(1000003, 500);
    ASSERT_EQ(many.size(), 500u);
    for (std::size_t i = 1; i < many.size(); ++i) EXPECT_LT(many[i - 1], many[i]);
    EXPECT_EQ(many.back(), 1000002u);
}

TEST(OracleProbeLine, ReadsEachResultFormAndRejectsOthers) {
    struct row {
        const char* text;
        std::optional<std::uint64_t> result;  // empty: not a line with a result
    };
    const row table[] = {
        {"add 0x3ff0000000000000 0x3ca0000000000000 0x3ff0000000000000\n", 0x3ff0000000000000u},
        {"div 0x3ff0000000000000 0x4008000000000000 0x3FD5555555555555\r\n", 0x3fd5555555555555u},
        {"lt 0x8000000000000000 0x0000000000000000 0", 0},
        {"gt 0x3ff0000000000001 0x3ff0000000000000 1", 1},
        {"to_int32 0xc1dfffffffc00000 - 0x80000001", 0x80000001u},
        {"from_int32 0xffffffff - 0xbff0000000000000", 0xbff0000000000000u},
        {"add 0x3ff0000000000000 0x3ca0000000000000", std::nullopt},                     // no result
        {"add 0x3ff0000000000000 0x3ca0000000000000 0x3ff00000000000", std::nullopt},     // 14 digits
        {"to_int32 0xc1dfffffffc00000 - 0x0000000080000001", std::nullopt},            // 16 digits
        {"lt 0x8000000000000000 0x0000000000000000 2", std::nullopt},
        {"gt 0x3ff0000000000001 0x3ff0000000000000 0x0000000000000001", std::nullopt},
        {"mul 0x4000000000000000 0x4008000000000000 0x4018000000000000 extra", std::nullopt},
        {"to_int32 0xc1dfffffffc00000 -x 0x80000001", std::nullopt},
        {"pow 0x4000000000000000 0x4008000000000000 0x4020000000000000", std::nullopt},
    };
    for (const row& r : table) {
        const auto line = parse_probe_line(r.text);
        ASSERT_EQ(line.has_value(), r.result.has_value()) << r.text;
        if (line) {
            EXPECT_EQ(line->result, *r.result) << r.text;
        }
    }
}

TEST(OracleProbeLine, NaNResultsAgreeWhateverTheirPayload) {
    EXPECT_TRUE(repro_oracle::same_result(operation::div, 0xfff8000000000000u, 0x7ff8000000000000u));
    EXPECT_FALSE(repro_oracle::same_result(operation::div, 0x7ff0000000000000u, 0x7ff8000000000000u));
}

}  // namespace
