// SPDX-License-Identifier: MIT
// The five IEEE exception flags: the library's own bits for them, the same on
// every platform (unlike <cfenv>'s macros, whose values differ by
// architecture and which a soft-float or WebAssembly build may lack), their
// names, and the conversion to and from <cfenv>. exp64's output, the tests'
// messages and the directed cases CMake generates from
// tests/data/exp_directed_cases.csv (cmake/DirectedCases.cmake) all use this
// one encoding.
//
// Header-only and free of MPFR, so that the cross-compiled row programs can
// use it too.
#ifndef MATH_KERNEL_IEEE_FLAGS_H
#define MATH_KERNEL_IEEE_FLAGS_H

#include <cfenv>
#include <string>

namespace math_kernel::verification {

enum ieee_flag : unsigned {
    flag_invalid = 1u,
    flag_divbyzero = 2u,
    flag_overflow = 4u,
    flag_underflow = 8u,
    flag_inexact = 16u,
};

struct named_flag {
    ieee_flag flag;
    const char* name;  // as messages and exp64 spell it, and as the directed cases' file does
    int macro;         // the <cfenv> macro, or 0 where the platform does not define it
};

// In the order in which names are listed.
inline constexpr named_flag ieee_flags[] = {
#ifdef FE_INVALID
    {flag_invalid, "invalid", FE_INVALID},
#else
    {flag_invalid, "invalid", 0},
#endif
#ifdef FE_DIVBYZERO
    {flag_divbyzero, "divbyzero", FE_DIVBYZERO},
#else
    {flag_divbyzero, "divbyzero", 0},
#endif
#ifdef FE_OVERFLOW
    {flag_overflow, "overflow", FE_OVERFLOW},
#else
    {flag_overflow, "overflow", 0},
#endif
#ifdef FE_UNDERFLOW
    {flag_underflow, "underflow", FE_UNDERFLOW},
#else
    {flag_underflow, "underflow", 0},
#endif
#ifdef FE_INEXACT
    {flag_inexact, "inexact", FE_INEXACT},
#else
    {flag_inexact, "inexact", 0},
#endif
};

// The library's bits of the <cfenv> flags in `raised` (fetestexcept's result).
constexpr unsigned from_fenv(int raised) noexcept {
    unsigned flags = 0;
    for (const named_flag& f : ieee_flags) {
        if (f.macro != 0 && (raised & f.macro) != 0) flags |= f.flag;
    }
    return flags;
}

// The <cfenv> flags of the library's bits `flags`; a flag the platform does
// not define contributes nothing.
constexpr int to_fenv(unsigned flags) noexcept {
    int raised = 0;
    for (const named_flag& f : ieee_flags) {
        if ((flags & f.flag) != 0) raised |= f.macro;
    }
    return raised;
}

// All five flags, as <cfenv> values: what the tests and programs watch, so
// that an unexpected divide-by-zero would show.
inline constexpr int all_fenv_flags =
    to_fenv(flag_invalid | flag_divbyzero | flag_overflow | flag_underflow | flag_inexact);

// "overflow|inexact", or "none".
inline std::string flag_names(unsigned flags) {
    std::string names;
    for (const named_flag& f : ieee_flags) {
        if ((flags & f.flag) == 0) continue;
        if (!names.empty()) names += '|';
        names += f.name;
    }
    return names.empty() ? "none" : names;
}

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_IEEE_FLAGS_H
