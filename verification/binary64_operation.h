// SPDX-License-Identifier: MIT
// The binary64 operations the exponential is built from, as the platform
// probe names them and as the MPFR model records them: +, -, *, /, the
// ordered comparisons < and >, truncation to a signed 32-bit integer and
// conversion from one. Shared by the model (which lists the operations a
// computation performs) and the matrix rows (which evaluate them on a
// platform). Header-only and free of the C library, for hosted and
// freestanding builds.
#ifndef MATH_KERNEL_BINARY64_OPERATION_H
#define MATH_KERNEL_BINARY64_OPERATION_H

#include <cstddef>
#include <cstdint>

namespace math_kernel::probe {

enum class operation : std::uint8_t { add, sub, mul, div, less, greater, to_int32, from_int32 };
inline constexpr std::size_t operation_count = 8;

// The operation's name in the probe's text format.
constexpr const char* operation_name(operation op) noexcept {
    switch (op) {
        case operation::add: return "add";
        case operation::sub: return "sub";
        case operation::mul: return "mul";
        case operation::div: return "div";
        case operation::less: return "lt";
        case operation::greater: return "gt";
        case operation::to_int32: return "to_int32";
        case operation::from_int32: return "from_int32";
    }
    return "?";
}

// Operands as encodings. For from_int32, `a` holds the integer's 32-bit
// two's-complement pattern; b is unused by the two conversions.
struct probe_case {
    operation op;
    std::uint64_t a;
    std::uint64_t b;
};

}  // namespace math_kernel::probe

#endif  // MATH_KERNEL_BINARY64_OPERATION_H
