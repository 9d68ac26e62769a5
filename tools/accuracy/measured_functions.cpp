// SPDX-License-Identifier: MIT
// Compiled with -fno-builtin: every exp below is the library call itself,
// never a value the compiler computed or an inline expansion of its own.
#include "measured_functions.h"

#include <atomic>
#include <cfenv>
#include <cmath>
#include <stdexcept>
#include <string>

#include <sleef.h>

#include "math_kernel.h"
#include "rounding_direction.h"

namespace math_kernel::accuracy {
namespace {

// Called through pointers held in volatile storage, so that not even a
// compiler that ignores -fno-builtin can see which function runs.
double (*volatile libm_exp)(double) = static_cast<double (*)(double)>(&::exp);
decltype(&Sleef_exp_u10) volatile sleef_exp = &Sleef_exp_u10;  // declared with a const-qualified return type

std::atomic<int> call_direction{FE_TONEAREST};

// f(x) under the chosen direction, and the caller's direction restored.
template <typename Function>
double under_direction(Function f, double x) {
    const int direction = call_direction.load(std::memory_order_relaxed);
    if (direction == FE_TONEAREST) return f(x);
    const int saved = std::fegetround();
    std::fesetround(direction);
    const double y = f(x);
    std::fesetround(saved);
    return y;
}

double call_library(double x) { return under_direction([](double v) { return __ieee754_exp(v); }, x); }
double call_libm(double x) { return under_direction([](double v) { return libm_exp(v); }, x); }
double call_sleef(double x) { return under_direction([](double v) { return sleef_exp(v); }, x); }

}  // namespace

const std::array<measured_function, function_count>& measured_functions() {
    static const std::array<measured_function, function_count> functions{{
        {"math_kernel", &call_library},
        {"libm", &call_libm},
        {"sleef_u10", &call_sleef},
    }};
    return functions;
}

}  // namespace math_kernel::accuracy

namespace math_kernel::accuracy {

void measure_under_rounding(std::string_view direction) {
    using namespace verification;
    const rounding_direction* named = find_rounding_named(direction);
    if (named == nullptr) throw std::invalid_argument("unknown rounding direction '" + std::string(direction) + "'");
    // Tried once here, so that a direction the platform lacks, refuses or
    // ignores is refused by name instead of measured as another one.
    const int saved = std::fegetround();
    const direction_outcome outcome = try_rounding_direction(*named);
    std::fesetround(saved);
    if (outcome != direction_outcome::set)
        throw std::invalid_argument("rounding direction '" + std::string(direction) + "': " + describe(outcome));
    call_direction = named->macro;
}

}  // namespace math_kernel::accuracy
