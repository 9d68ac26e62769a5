// SPDX-License-Identifier: MIT
// The platform probe's lines read back with their results, and the result
// IEEE 754 prescribes for each operation, computed with MPFR.
//
// A row's line is "<op> <a> <b> <result>" (see probe_evaluation.h); the case
// is read by the probe's own parser, so the oracle and the rows cannot
// disagree on what a line names, and only the result field is read here.
#ifndef REPRO_ORACLE_PROBE_RESULTS_H
#define REPRO_ORACLE_PROBE_RESULTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "binary64_mpfr.h"
#include "probe_cases.h"

namespace repro_oracle {

using math_kernel::probe::operation;
using math_kernel::probe::probe_case;
using math_kernel::verification::binary64_mpfr;
using math_kernel::verification::rounding;

struct probe_line {
    probe_case c;
    std::uint64_t result;  // in the probe's convention: see ieee_result
};

// A line with its result, or nothing when the text is not one. The result
// must be written as the probe writes it: 0x and 16 hex digits, 0x and 8 for
// to_int32, 0 or 1 for the comparisons. A trailing newline is allowed.
std::optional<probe_line> parse_probe_line(std::string_view text);

// True for a line of blanks only, which the probe's readers skip.
bool is_blank(std::string_view text);

// What IEEE 754 gives for `c` under the direction `f` rounds in: a binary64
// encoding, the 32-bit pattern of a truncation, or 0/1 for a comparison.
std::uint64_t ieee_result(const probe_case& c, binary64_mpfr& f);

// Whether a platform's result is the IEEE one. Every NaN is as good as any
// other: the payload and sign of a NaN are not prescribed.
bool same_result(operation op, std::uint64_t platform, std::uint64_t ieee);

// "<op> <a> <b>" in the probe's text, which the probe's --check reads back.
std::string case_text(const probe_case& c);

// A result in the probe's text: 0x and 16 hex digits, 0x and 8, or 0/1.
std::string result_text(operation op, std::uint64_t result);

// Orders operations, for sets and maps of them.
using operation_key = std::tuple<operation, std::uint64_t, std::uint64_t>;
inline operation_key key_of(const probe_case& c) { return {c.op, c.a, c.b}; }

}  // namespace repro_oracle

#endif  // REPRO_ORACLE_PROBE_RESULTS_H
