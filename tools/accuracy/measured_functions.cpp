// Compiled with -fno-builtin: every exp below is the library call itself,
// never a value the compiler computed or an inline expansion of its own.
#include "measured_functions.h"

#include <cmath>

#include <sleef.h>

#include "math_kernel.h"

namespace math_kernel::accuracy {
namespace {

// Called through pointers held in volatile storage, so that not even a
// compiler that ignores -fno-builtin can see which function runs.
double (*volatile libm_exp)(double) = static_cast<double (*)(double)>(&::exp);
decltype(&Sleef_exp_u10) volatile sleef_exp = &Sleef_exp_u10;  // declared with a const-qualified return type

double call_library(double x) { return __ieee754_exp(x); }
double call_libm(double x) { return libm_exp(x); }
double call_sleef(double x) { return sleef_exp(x); }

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
