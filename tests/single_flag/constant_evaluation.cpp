// SPDX-License-Identifier: MIT
// math_kernel.hpp evaluated by the compiler in a file compiled with one
// consumer flag (check_single_flag.cmake): every directed case's bits, from
// the model, or a refusal with the library's message.
#include <bit>
#include <cstdint>

#include "exp_directed_cases.h"
#include "math_kernel.hpp"

namespace {

constexpr bool is_nan(std::uint64_t bits) {
    return (bits & 0x7FF0000000000000u) == 0x7FF0000000000000u && (bits & 0x000FFFFFFFFFFFFFu) != 0;
}

constexpr bool every_directed_case_matches() {
    for (const auto& c : math_kernel::directed::exp_cases) {
        const std::uint64_t r = std::bit_cast<std::uint64_t>(math_kernel::exp(std::bit_cast<double>(c.argument)));
        if (r != c.result && !(is_nan(r) && is_nan(c.result))) return false;
    }
    return true;
}
static_assert(every_directed_case_matches(), "the constant evaluation differs from the model's directed cases");

}  // namespace
