// SPDX-License-Identifier: MIT
// Small helpers shared by the tests.
#ifndef MATH_KERNEL_TEST_SUPPORT_H
#define MATH_KERNEL_TEST_SUPPORT_H

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "binary64_mpfr.h"
#include "exp_directed_cases.h"
#include "hex_digits.h"
#include "ieee_flags.h"

namespace math_kernel::verification {
// Lets GoogleTest name parameterised cases by rounding direction.
inline void PrintTo(rounding mode, std::ostream* out) { *out << rounding_name(mode); }
}  // namespace math_kernel::verification

namespace math_kernel::testing {

inline std::uint64_t bits_of(double v) { return std::bit_cast<std::uint64_t>(v); }
inline double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

inline std::string hex(std::uint64_t b) {
    char text[verification::encoding_hex_length];
    return {text, verification::write_encoding_hex(text, b)};
}

// Bit identity, with every NaN equal to every other: the NaN payload of x + x
// is the platform's business.
inline bool same_result(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || bits_of(a) == bits_of(b);
}

// The rounding directions and their scoped setting, under the tests' names.
using verification::all_roundings;
using verification::scoped_rounding;

// The IEEE flags raised since the last feclearexcept, in ieee_flags.h's bits
// (all five are watched, so that an unexpected divide-by-zero would show),
// and their names for messages.
inline unsigned raised_flags() { return verification::from_fenv(std::fetestexcept(verification::all_fenv_flags)); }
using verification::flag_names;

}  // namespace math_kernel::testing

#endif  // MATH_KERNEL_TEST_SUPPORT_H
