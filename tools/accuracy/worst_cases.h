// SPDX-License-Identifier: MIT
// The arguments with the largest errors of this library's routine: the seeds
// of the worst-case search and the rows of the worst-case data file.
#ifndef MATH_KERNEL_TOOLS_WORST_CASES_H
#define MATH_KERNEL_TOOLS_WORST_CASES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace math_kernel::accuracy {

struct found_case {
    std::uint64_t argument_bits;
    std::uint64_t result_bits;
    double ulps;
};

// The `capacity` largest errors seen, each argument once; ties are broken by
// encoding so that merges in any order give the same list.
class worst_list {
public:
    explicit worst_list(std::size_t capacity) : capacity_(capacity) {}

    void add(const found_case& c) {
        if (cases_.size() >= capacity_ && !before(c, cases_.back())) return;
        const auto at = std::lower_bound(cases_.begin(), cases_.end(), c, before);
        if (at != cases_.end() && at->argument_bits == c.argument_bits) return;
        for (const found_case& existing : cases_)
            if (existing.argument_bits == c.argument_bits) return;
        cases_.insert(at, c);
        if (cases_.size() > capacity_) cases_.pop_back();
    }

    void merge(const worst_list& other) {
        for (const found_case& c : other.cases_) add(c);
    }

    const std::vector<found_case>& cases() const noexcept { return cases_; }

private:
    static bool before(const found_case& a, const found_case& b) noexcept {
        return a.ulps > b.ulps || (a.ulps == b.ulps && a.argument_bits < b.argument_bits);
    }

    std::size_t capacity_;
    std::vector<found_case> cases_;  // sorted, worst first
};

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_WORST_CASES_H
