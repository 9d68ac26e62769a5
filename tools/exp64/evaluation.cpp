// SPDX-License-Identifier: MIT
// Compiled with -frounding-math: the compiler must not fold, hoist or sink
// floating-point work across the changes of rounding direction.
#include "evaluation.h"

#include <cfenv>

#include "math_kernel.h"

namespace exp64 {

evaluation evaluate(double x, rounding mode, bool watch_flags) noexcept {
    // Round-to-nearest is what the process runs under: the common case
    // changes nothing.
    const bool directed = mode != rounding::nearest;
    if (directed) std::fesetround(math_kernel::verification::direction_of(mode).macro);
    if (watch_flags) std::feclearexcept(FE_ALL_EXCEPT);
    const double result = __ieee754_exp(x);
    const int raised = watch_flags ? std::fetestexcept(FE_ALL_EXCEPT) : 0;
    if (directed) std::fesetround(FE_TONEAREST);
    return {result, math_kernel::verification::from_fenv(raised)};
}

}  // namespace exp64
