// SPDX-License-Identifier: MIT
#include "campaign.h"

#include <bit>
#include <memory>

#include "argument_ranges.h"
#include "argument_stream.h"
#include "exp_reference.h"
#include "parallel_chunks.h"
#include "progress_bar.h"

namespace math_kernel::accuracy {
namespace {

// Runs one pass over a single index space: the indices below settings.samples are random
// arguments, the rest walk the windows limit by limit. run_in_chunks hands out index intervals,
// and measure evaluates the functions at each argument and records their errors in the
// thread_state it is given. Once sampling ends, the other states are merged into the first one's
// statistics to form the result.
constexpr double plot_low = -745.14;
// Just above the overflow threshold, because the plot interval excludes its upper end and the
// largest random argument must still land in a bin.
constexpr double plot_high = 709.79;

// The accumulators one worker updates while sampling. The two row vectors follow the order of the
// range and limit tables, which lets run_campaign index them directly.
struct thread_state {
    explicit thread_state(const campaign_settings& s)
        : ranges(argument_ranges().size()),
          neighbourhoods(accuracy::neighbourhoods().size()),
          whole_range(plot_low, plot_high, s.bins),
          near_zero(-2.0, 2.0, s.bins),
          library_worst(s.worst_kept) {}

    error_meter meter;
    std::vector<function_statistics> ranges;
    std::vector<function_statistics> neighbourhoods;
    binned_maximum whole_range;
    binned_maximum near_zero;
    error_histogram histogram;
    worst_list library_worst;
};

// Measures the three functions at x into `row`; returns their errors.
std::array<double, function_count> measure(thread_state& state, function_statistics& row, double x) {
    // Must come before the measure calls below, which compare each function's result with the
    // exact value for this argument.
    state.meter.set_argument(x);
    const std::uint64_t argument_bits = std::bit_cast<std::uint64_t>(x);
    std::array<double, function_count> errors{};
    for (std::size_t f = 0; f < function_count; ++f) {
        const double y = measured_functions()[f].evaluate(x);
        const measurement m = state.meter.measure(y);
        const std::uint64_t result_bits = std::bit_cast<std::uint64_t>(y);
        row[f].add(argument_bits, result_bits, m);
        errors[f] = m.ulps;
        if (f == library_function) state.library_worst.add({argument_bits, result_bits, m.ulps});
    }
    return errors;
}

}  // namespace

double random_sample(std::uint64_t seed, std::uint64_t index) noexcept {
    const auto ranges = argument_ranges();
    // The seed is mixed before the index is added; otherwise seed 2 at index 0 would repeat seed 1
    // at index 1.
    const std::uint64_t random = verification::mix64(verification::mix64(seed) + index);
    return random_argument(ranges[index % ranges.size()], random);
}

campaign_result run_campaign(const campaign_settings& settings) {
    const auto ranges = argument_ranges();
    const auto limits = neighbourhoods();
    const std::uint64_t window_size = 2 * settings.window;
    // With the default window of 4096 and 14 limits this is 8192 * 14 = 114688 arguments on top of
    // the random ones.
    const std::uint64_t dense = window_size * limits.size();
    const std::uint64_t total = settings.samples + dense;

    progress_bar progress("sampling", total, settings.progress);
    auto states = run_in_chunks<thread_state>(
        total, settings.threads, progress, [&] { return std::make_unique<thread_state>(settings); },
        [&](thread_state& state, std::uint64_t begin, std::uint64_t end) {
            for (std::uint64_t i = begin; i < end; ++i) {
                if (i < settings.samples) {
                    const double x = random_sample(settings.seed, i);
                    // The row index must use the same modulus as random_sample, or errors would be
                    // filed under the wrong range.
                    const auto errors = measure(state, state.ranges[i % ranges.size()], x);
                    state.whole_range.add(x, errors);
                    state.near_zero.add(x, errors);
                    state.histogram.add(errors);
                } else {
                    // With 1000000 samples and a window of 4096, i = 1010000 gives j = 10000,
                    // hence limit 1 and offset 1808. A window of 0 makes total equal samples, so
                    // this branch and its division are not reached.
                    const std::uint64_t j = i - settings.samples;
                    const std::size_t limit = j / window_size;
                    const double x = neighbourhood_argument(limits[limit], settings.window, j % window_size);
                    measure(state, state.neighbourhoods[limit], x);
                }
            }
        });

    // Needs at least one state. Its contents are moved out, so the merge loop starts at 1.
    thread_state& first = *states.front();
    // Aggregate initialisation: the order must match the fields of campaign_result.
    campaign_result result{std::move(first.ranges), std::move(first.neighbourhoods), std::move(first.whole_range),
                           std::move(first.near_zero), first.histogram, std::move(first.library_worst), settings.window};
    for (std::size_t t = 1; t < states.size(); ++t) {
        const thread_state& s = *states[t];
        for (std::size_t r = 0; r < ranges.size(); ++r)
            for (std::size_t f = 0; f < function_count; ++f) result.ranges[r][f].merge(s.ranges[r][f]);
        for (std::size_t n = 0; n < limits.size(); ++n)
            for (std::size_t f = 0; f < function_count; ++f) result.neighbourhoods[n][f].merge(s.neighbourhoods[n][f]);
        result.whole_range.merge(s.whole_range);
        result.near_zero.merge(s.near_zero);
        result.histogram.merge(s.histogram);
        result.library_worst.merge(s.library_worst);
    }
    return result;
}

}  // namespace math_kernel::accuracy
