// SPDX-License-Identifier: MIT
// One call of __ieee754_exp under a chosen rounding direction, with the IEEE
// flags that call raised.
#ifndef EXP64_EVALUATION_H
#define EXP64_EVALUATION_H

#include "ieee_flags.h"          // the IEEE flags' bits and names, shared with the tests
#include "rounding_direction.h"  // the rounding directions shared with the tests and references

namespace exp64 {

using math_kernel::verification::rounding;
using math_kernel::verification::scoped_rounding;  // sets the thread's direction for a scope

struct evaluation {
    double result;
    unsigned flags;  // ieee_flags.h bits; 0 unless asked for
};

// Sets the direction just around the call and restores round-to-nearest
// after it, so that parsing and formatting always run under round-to-nearest.
// The caller's environment must be round-to-nearest.
evaluation evaluate(double x, rounding mode, bool watch_flags) noexcept;

}  // namespace exp64

#endif  // EXP64_EVALUATION_H
