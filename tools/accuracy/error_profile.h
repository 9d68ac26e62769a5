// SPDX-License-Identifier: MIT
// The data behind the plots: the largest error per bin of x, and the
// distribution of the errors, for each measured function.
#ifndef MATH_KERNEL_TOOLS_ERROR_PROFILE_H
#define MATH_KERNEL_TOOLS_ERROR_PROFILE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "measured_functions.h"

namespace math_kernel::accuracy {

// Largest error per function in each of `count` equal bins of [low, high).
class binned_maximum {
public:
    // count must be at least 1 and low below high, as add divides by the width and uses the last
    // bin's index. Maxima start at 0, so only samples() tells an empty bin from one without error.
    binned_maximum(double low, double high, std::size_t count)
        : low_(low), high_(high), samples_(count, 0), max_(count, std::array<double, function_count>{}) {}

    void add(double x, const std::array<double, function_count>& errors) noexcept {
        // Written as a negation so that a NaN is dropped too.
        if (!(x >= low_ && x < high_)) return;
        // Over [-2, 2) with 400 bins, x = 0.5 gives 2.5 / 4 * 400 = bin 250. The min guards
        // against rounding up to size() for x just below high.
        const auto bin = std::min(samples_.size() - 1,
                                  static_cast<std::size_t>((x - low_) / (high_ - low_) * static_cast<double>(samples_.size())));
        ++samples_[bin];
        for (std::size_t f = 0; f < function_count; ++f) max_[bin][f] = std::max(max_[bin][f], errors[f]);
    }

    // Both objects must have the same bounds and bin count; neither is checked.
    void merge(const binned_maximum& other) noexcept {
        for (std::size_t b = 0; b < samples_.size(); ++b) {
            samples_[b] += other.samples_[b];
            for (std::size_t f = 0; f < function_count; ++f) max_[b][f] = std::max(max_[b][f], other.max_[b][f]);
        }
    }

    std::size_t size() const noexcept { return samples_.size(); }
    double bin_low(std::size_t b) const noexcept { return low_ + (high_ - low_) * static_cast<double>(b) / static_cast<double>(size()); }
    // Reusing bin_low makes neighbouring bins share exactly the same edge; for the last bin it is
    // evaluated at size().
    double bin_high(std::size_t b) const noexcept { return bin_low(b + 1); }
    std::uint64_t samples(std::size_t b) const noexcept { return samples_[b]; }
    double max_error(std::size_t b, std::size_t f) const noexcept { return max_[b][f]; }

private:
    double low_;
    double high_;
    std::vector<std::uint64_t> samples_;
    std::vector<std::array<double, function_count>> max_;
};

// Counts of errors in bins of 1/200 ulp over [0, 1), and one bin for 1 ulp
// and more.
class error_histogram {
public:
    static constexpr std::size_t bins_per_ulp = 200;
    // The extra bin, index 200, holds errors of 1 ulp and more.
    static constexpr std::size_t bin_count = bins_per_ulp + 1;

    void add(const std::array<double, function_count>& errors) noexcept {
        for (std::size_t f = 0; f < function_count; ++f) {
            const double scaled = errors[f] * static_cast<double>(bins_per_ulp);
            // An error of 0.853 scales to 170.6 and goes to bin 170. Infinity and NaN fail the
            // comparison and go to the last bin, so neither reaches the integer cast, where it
            // would be undefined.
            const std::size_t bin = scaled < static_cast<double>(bins_per_ulp) ? static_cast<std::size_t>(scaled) : bins_per_ulp;
            ++counts_[bin][f];
        }
    }

    void merge(const error_histogram& other) noexcept {
        for (std::size_t b = 0; b < bin_count; ++b)
            for (std::size_t f = 0; f < function_count; ++f) counts_[b][f] += other.counts_[b][f];
    }

    std::uint64_t count(std::size_t bin, std::size_t f) const noexcept { return counts_[bin][f]; }

private:
    // The braces zero the counters; add and merge only ever increase them.
    std::array<std::array<std::uint64_t, function_count>, bin_count> counts_{};
};

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_ERROR_PROFILE_H
