// SPDX-License-Identifier: MIT
// The three exponentials the tool measures side by side.
#ifndef MATH_KERNEL_TOOLS_MEASURED_FUNCTIONS_H
#define MATH_KERNEL_TOOLS_MEASURED_FUNCTIONS_H

#include <array>
#include <cstddef>
#include <string_view>

namespace math_kernel::accuracy {

struct measured_function {
    std::string_view name;  // a CSV column-friendly identifier
    double (*evaluate)(double);
};

inline constexpr std::size_t function_count = 3;
inline constexpr std::size_t library_function = 0;  // index of this library's routine

// This library's __ieee754_exp, the system libm's exp, SLEEF's Sleef_exp_u10.
const std::array<measured_function, function_count>& measured_functions();

// The rounding direction the three functions are called under, on every
// thread, from now on, by its identifier-style name (verification's
// rounding_name): "nearest" (the default), "upward", "downward" or
// "toward_zero". Only the calls change direction; the measurement does not.
// Throws std::invalid_argument for another name, and for a direction the
// platform does not honour.
void measure_under_rounding(std::string_view direction);

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_MEASURED_FUNCTIONS_H
