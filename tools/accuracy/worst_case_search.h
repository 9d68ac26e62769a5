// SPDX-License-Identifier: MIT
// The worst-case search: pushes the largest known error of this library's
// routine up, starting from the largest errors the campaign found.
//
// The routine's error is the approximation error of e^r on the reduced
// argument r plus the roundings of the last few operations. Neighbouring
// encodings share almost the same r, and so the same approximation error,
// while their final roundings vary: around a large error, more large errors
// are likely. Structured arguments add the places where |r| is largest,
// x near (k + 1/2) ln 2 for every k, where the approximation is least accurate,
// and random arguments over the whole slice of r just above -ln2/2 (see
// slice_samples), where the error analysis says the largest errors are.
#ifndef MATH_KERNEL_TOOLS_WORST_CASE_SEARCH_H
#define MATH_KERNEL_TOOLS_WORST_CASE_SEARCH_H

#include <cstdint>
#include <vector>

#include "error_statistics.h"
#include "worst_cases.h"

namespace math_kernel::accuracy {

struct search_settings {
    std::uint64_t radius = 1024;             // encodings explored on each side of a seed
    std::uint64_t structured_radius = 64;    // on each side of each (k + 1/2) ln 2
    unsigned rounds = 3;                     // rounds of exploring around the newest worst cases
    std::uint64_t slice_samples = 0;         // random arguments with r in [-ln2/2, -ln2/2 + slice_width)
    double slice_width = 0.0554;             // the slice where the error bound is above one ulp
    std::uint64_t seed = 1;                  // of the slice samples
    std::size_t kept = 64;                   // worst cases kept, and explored each round
    unsigned threads = 1;
    bool progress = false;
};

struct search_result {
    worst_list worst;
    error_statistics library;  // over every argument the search evaluated
};

search_result search_worst_cases(const std::vector<found_case>& seeds, const search_settings& settings);

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_WORST_CASE_SEARCH_H
