// SPDX-License-Identifier: MIT
// The tool's CSV outputs. Numbers are written by std::to_chars in their
// shortest form that reads back to the same double; encodings as 0x and 16
// upper-case hexadecimal digits.
#ifndef MATH_KERNEL_TOOLS_REPORT_CSV_H
#define MATH_KERNEL_TOOLS_REPORT_CSV_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "campaign.h"
#include "worst_case_search.h"
#include "worst_cases.h"

namespace math_kernel::accuracy {

std::string shortest(double v);
std::string hex_bits(std::uint64_t bits);

// One row per range or neighbourhood and function: count, largest error and
// its argument, mean error, share correctly rounded. The search adds one row
// for this library.
void write_summary(std::ostream& out, const campaign_result& campaign, const search_result* search);

// The largest error per bin of x, both views: "whole" and "near_zero".
void write_bins(std::ostream& out, const campaign_result& campaign);

// Error distribution: counts per 1/200-ulp bin and function.
void write_histogram(std::ostream& out, const campaign_result& campaign);

// The worst-case data file: comment lines starting with '#' (what produced
// it), a header, then argument_bits,result_bits,error_ulps,argument,range.
void write_worst_cases(std::ostream& out, const std::vector<found_case>& cases, const std::string& provenance);

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_REPORT_CSV_H
