// Compiled with -frounding-math: the compiler must not fold, hoist or sink
// floating-point work across the changes of rounding direction.
#include "evaluation.h"

#include <cfenv>

#include "math_kernel.h"

namespace exp64 {
namespace {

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
    if (directed) std::fesetround(math_kernel::verification::direction_of(mode).macro);
    if (watch_flags) std::feclearexcept(FE_ALL_EXCEPT);
    const double result = __ieee754_exp(x);
    const int raised = watch_flags ? std::fetestexcept(FE_ALL_EXCEPT) : 0;
    if (directed) std::fesetround(FE_TONEAREST);
    return {result, to_ieee_flags(raised)};
}

}  // namespace exp64
