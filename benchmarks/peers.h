// SPDX-License-Identifier: MIT
// The functions the benchmarks compare: this library and two peers that
// compute e^x by other methods, the system libm's exp and SLEEF's scalar
// Sleef_exp_u10 (1-ulp accuracy class).
//
// All three are called through a function pointer that the caller reads from
// a volatile once before its loop, so the compiler can neither constant-fold
// nor inline any of them (GCC and Clang treat exp as a builtin), and all three
// pay the same call.
#ifndef MATH_KERNEL_BENCHMARKS_PEERS_H
#define MATH_KERNEL_BENCHMARKS_PEERS_H

#include "math_kernel.h"

#include <array>
#include <cmath>
#include <string_view>

#include <sleef.h>

namespace math_kernel::benchmarks {

using unary_function = double (*)(double);

struct peer {
    std::string_view name;
    unary_function function;
};

// sleef.h declares its scalar functions as returning const double, a distinct
// function type in C++ with the same calling convention; the cast avoids a
// wrapper, which would add a jump to every call.
inline unary_function sleef_exp_u10() { return reinterpret_cast<unary_function>(&Sleef_exp_u10); }

inline const std::array<peer, 3>& peers() {
    static const std::array<peer, 3> list{{
        {"math_kernel", &__ieee754_exp},
        {"libm", static_cast<unary_function>(&::exp)},
        {"sleef_u10", sleef_exp_u10()},
    }};
    return list;
}

// The pointer, read at run time.
inline unary_function opaque(unary_function f) {
    volatile unary_function hidden = f;
    return hidden;
}

}  // namespace math_kernel::benchmarks

#endif  // MATH_KERNEL_BENCHMARKS_PEERS_H
