// SPDX-License-Identifier: MIT
// The sampling campaign: random arguments in every range, and every encoding
// of a window next to each regime limit and threshold, measured for the three
// functions in one pass (one exact e^x per argument).
//
// Argument i is a pure function of the seed and i, and all the statistics
// merge exactly, so a campaign's output depends on its settings only: not on
// the thread count or the machine.
#ifndef MATH_KERNEL_TOOLS_CAMPAIGN_H
#define MATH_KERNEL_TOOLS_CAMPAIGN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "error_profile.h"
#include "error_statistics.h"
#include "measured_functions.h"
#include "worst_cases.h"

namespace math_kernel::accuracy {

struct campaign_settings {
    std::uint64_t samples = 1000000;    // random arguments, shared equally by the ranges
    std::uint64_t seed = 1;
    std::uint64_t window = 4096;        // half the width of each neighbourhood, in encodings
    std::size_t bins = 400;             // bins of x per plot
    std::size_t worst_kept = 64;        // the library's largest errors, kept for the search
    unsigned threads = 1;
    bool progress = false;
};

using function_statistics = std::array<error_statistics, function_count>;

struct campaign_result {
    std::vector<function_statistics> ranges;          // argument_ranges() order
    std::vector<function_statistics> neighbourhoods;  // neighbourhoods() order
    binned_maximum whole_range;  // x in [-745.14, 709.79)
    binned_maximum near_zero;    // x in [-2, 2)
    error_histogram histogram;
    worst_list library_worst;
    std::uint64_t window;  // as in the settings
};

// The random arguments feed the range rows, the plots and the histogram; the
// windows feed their own rows. Both feed the library's worst list.
campaign_result run_campaign(const campaign_settings& settings);

// Argument `index` of the random part: range index % (number of ranges).
double random_sample(std::uint64_t seed, std::uint64_t index) noexcept;

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_CAMPAIGN_H
