// SPDX-License-Identifier: MIT
// math_kernel for C++20: e^x that also works in constant expressions.
//
//   #include <math_kernel.hpp>
//   constexpr double e = math_kernel::exp(1.0);   // the bits __ieee754_exp(1.0) returns
//
// In a constant expression math_kernel::exp evaluates the library's own
// sequence of binary64 operations, the one the compiled routine executes (the
// same source, math_kernel/detail/exp_sequence.h), so it yields exactly the
// bits __ieee754_exp returns for the same argument under round-to-nearest. A
// constant evaluation always rounds to nearest, whatever the rounding
// direction of the program will be, and raises no flags. Every argument is
// accepted: a NaN gives the argument with its quiet bit set (so a signaling
// NaN gives its quiet form), which is what x + x in the routine returns on
// hardware that keeps a NaN's sign and payload, such as x86 and ARM (RISC-V
// returns its canonical NaN at run time); +-inf give +inf and +0, overflow
// gives +inf and complete underflow +0, without an arithmetic overflow in the
// evaluation.
//
// Outside a constant expression it calls __ieee754_exp, so the result, the
// flags and the behaviour in the other rounding directions are the library's.
// Link with the library as for the C header.
#ifndef MATH_KERNEL_HPP
#define MATH_KERNEL_HPP

// std::bit_cast and std::is_constant_evaluated are C++20. Say so, rather than
// let an older standard fail somewhere inside the detail headers. (MSVC
// reports the standard in _MSVC_LANG; __cplusplus stays 199711L there unless
// /Zc:__cplusplus is given.)
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "math_kernel.hpp: C++20 is required (compile with -std=c++20 or later); from C or older C++, include math_kernel.h and call __ieee754_exp"
#endif

#include <type_traits>

#include "math_kernel.h"
#include "math_kernel/detail/exp_sequence.h"

namespace math_kernel {

constexpr double exp(double x) noexcept {
    if (std::is_constant_evaluated()) {
        return detail::exp_steps<detail::constant_evaluation>(x);
    }
    return __ieee754_exp(x);
}

}  // namespace math_kernel

#endif  // MATH_KERNEL_HPP
