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

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_MEASURED_FUNCTIONS_H
