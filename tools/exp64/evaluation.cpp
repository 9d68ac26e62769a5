// Compiled with -frounding-math: the compiler must not fold, hoist or sink
// floating-point work across the changes of rounding direction.
#include "evaluation.h"

#include <cfenv>

#include "math_kernel.h"

namespace exp64 {
namespace {

int fenv_direction(rounding mode) noexcept {
    switch (mode) {
        case rounding::upward: return FE_UPWARD;
        case rounding::downward: return FE_DOWNWARD;
        case rounding::toward_zero: return FE_TOWARDZERO;
        case rounding::nearest: break;
    }
    return FE_TONEAREST;
}

unsigned to_ieee_flags(int raised) noexcept {
    unsigned flags = 0;
    if (raised & FE_INVALID) flags |= flag_invalid;
    if (raised & FE_DIVBYZERO) flags |= flag_divbyzero;
    if (raised & FE_OVERFLOW) flags |= flag_overflow;
    if (raised & FE_UNDERFLOW) flags |= flag_underflow;
    if (raised & FE_INEXACT) flags |= flag_inexact;
    return flags;
}

}  // namespace

evaluation evaluate(double x, rounding mode, bool watch_flags) noexcept {
    // Round-to-nearest is what the process runs under: the common case
    // changes nothing.
    const bool directed = mode != rounding::nearest;
    if (directed) std::fesetround(fenv_direction(mode));
    if (watch_flags) std::feclearexcept(FE_ALL_EXCEPT);
    const double result = __ieee754_exp(x);
    const int raised = watch_flags ? std::fetestexcept(FE_ALL_EXCEPT) : 0;
    if (directed) std::fesetround(FE_TONEAREST);
    return {result, to_ieee_flags(raised)};
}

scoped_rounding::scoped_rounding(rounding mode) noexcept : saved_(std::fegetround()) {
    std::fesetround(fenv_direction(mode));
}

scoped_rounding::~scoped_rounding() { std::fesetround(saved_); }

}  // namespace exp64
