// SPDX-License-Identifier: MIT
#include "report_csv.h"

#include <bit>
#include <charconv>
#include <cmath>

#include "argument_ranges.h"
#include "exp_thresholds.h"
#include "measured_functions.h"

namespace math_kernel::accuracy {
namespace {

// Formats finished results as CSV text; no function is evaluated here. All summary rows pass
// through write_row, so random ranges, neighbourhoods and the search share one set of twelve
// columns. The writers match names to results by position, so argument_ranges(), neighbourhoods()
// and measured_functions() must keep the order in which the campaign filled its arrays.
void write_row(std::ostream& out, std::string_view row, std::string_view kind, double low, double high,
               std::string_view function, const error_statistics& s) {
    out << '"' << row << "\"," << kind << ',' << shortest(low) << ',' << shortest(high) << ',' << function << ','
        << s.count() << ',';
    // Without samples there is no maximum or mean, so the six columns after the count stay empty:
    // five more commas follow the one already written.
    if (s.count() == 0) {
        out << ",,,,,\n";
        return;
    }
    out << shortest(s.max_error()) << ',' << shortest(std::bit_cast<double>(s.max_argument_bits())) << ','
        << hex_bits(s.max_argument_bits()) << ',' << hex_bits(s.max_result_bits()) << ',' << shortest(s.mean_error())
        << ',' << shortest(s.correctly_rounded_share()) << '\n';
}

}  // namespace

std::string shortest(double v) {
    char text[32];
    // to_chars writes no terminating zero, so the string is built from the end pointer. The
    // longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters and
    // fits.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, end) : std::string("nan");
}

std::string hex_bits(std::uint64_t bits) {
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, bits, 16);
    // to_chars drops leading zeros, so they are put back: 0x3FF gives three digits and gets 13
    // zeros in front.
    std::string text = "0x" + std::string(16 - static_cast<std::size_t>(end - digits), '0') + std::string(digits, end);
    // The x of the prefix lies outside a to f and stays lower-case.
    for (char& c : text)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

void write_summary(std::ostream& out, const campaign_result& campaign, const search_result* search) {
    out << "range,sampling,low,high,function,count,max_error_ulps,max_error_argument,max_error_argument_bits,"
           "max_error_result_bits,mean_error_ulps,correctly_rounded_share\n";
    const auto ranges = argument_ranges();
    for (std::size_t r = 0; r < ranges.size(); ++r) {
        // A range sampled on both signs is reported as the symmetric interval from -high to high.
        const double low = ranges[r].both_signs ? -ranges[r].high : ranges[r].low;
        for (std::size_t f = 0; f < function_count; ++f)
            write_row(out, ranges[r].name, ranges[r].both_signs ? "random_both_signs" : "random", low, ranges[r].high,
                      measured_functions()[f].name, campaign.ranges[r][f]);
    }
    const auto limits = neighbourhoods();
    for (std::size_t n = 0; n < limits.size(); ++n) {
        // The window's extent: the values of its two extreme encodings.
        const double a = neighbourhood_argument(limits[n], campaign.window, 0);
        // Offsets run from 0 to 2 * window - 1. Either end may be the smaller value, since for
        // negative doubles a larger encoding is a lower number; fmin and fmax put them in order.
        const double b = neighbourhood_argument(limits[n], campaign.window, 2 * campaign.window - 1);
        for (std::size_t f = 0; f < function_count; ++f)
            write_row(out, limits[n].name, "every_encoding", std::fmin(a, b), std::fmax(a, b),
                      measured_functions()[f].name, campaign.neighbourhoods[n][f]);
    }
    // Null when the search was skipped. The limits are the thresholds because the search passes
    // over arguments without a finite, nonzero result.
    if (search != nullptr) {
        write_row(out, "worst-case search", "search", verification::underflow_threshold,
                  verification::overflow_threshold, measured_functions()[library_function].name, search->library);
    }
}

void write_bins(std::ostream& out, const campaign_result& campaign) {
    out << "view,bin_low,bin_high,samples";
    for (const auto& f : measured_functions()) out << ',' << f.name;
    out << '\n';
    const auto write_view = [&](std::string_view view, const binned_maximum& bins) {
        for (std::size_t b = 0; b < bins.size(); ++b) {
            out << view << ',' << shortest(bins.bin_low(b)) << ',' << shortest(bins.bin_high(b)) << ',' << bins.samples(b);
            for (std::size_t f = 0; f < function_count; ++f) {
                out << ',';
                // An empty bin gets an empty field, so that it is not read as an error of zero.
                if (bins.samples(b) > 0) out << shortest(bins.max_error(b, f));
            }
            out << '\n';
        }
    };
    write_view("whole", campaign.whole_range);
    write_view("near_zero", campaign.near_zero);
}

void write_histogram(std::ostream& out, const campaign_result& campaign) {
    out << "error_low_ulps,error_high_ulps";
    for (const auto& f : measured_functions()) out << ',' << f.name;
    out << '\n';
    constexpr auto per_ulp = static_cast<double>(error_histogram::bins_per_ulp);
    for (std::size_t b = 0; b < error_histogram::bin_count; ++b) {
        // The last bin has no upper limit and collects every larger error. The others are 1/200
        // ulp wide: bin 100 spans 0.5 to 0.505.
        const bool last = b + 1 == error_histogram::bin_count;
        out << shortest(static_cast<double>(b) / per_ulp) << ',' << (last ? std::string("inf") : shortest(static_cast<double>(b + 1) / per_ulp));
        for (std::size_t f = 0; f < function_count; ++f) out << ',' << campaign.histogram.count(b, f);
        out << '\n';
    }
}

void write_worst_cases(std::ostream& out, const std::vector<found_case>& cases, const std::string& provenance) {
    out << "# Largest errors found for __ieee754_exp, in ulps of the exact e^x (round-to-nearest).\n";
    out << "# " << provenance << '\n';
    out << "argument_bits,result_bits,error_ulps,argument,range\n";
    for (const found_case& c : cases) {
        const double x = std::bit_cast<double>(c.argument_bits);
        // An argument that belongs to no range has a null pointer here and is labelled "other".
        const argument_range* range = range_of(x);
        out << hex_bits(c.argument_bits) << ',' << hex_bits(c.result_bits) << ',' << shortest(c.ulps) << ','
            << shortest(x) << ",\"" << (range != nullptr ? range->name : std::string_view("other")) << "\"\n";
    }
}

}  // namespace math_kernel::accuracy
