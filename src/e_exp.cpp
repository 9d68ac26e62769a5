// SPDX-License-Identifier: MIT
// e^x for binary64, with a fixed sequence of binary64 operations.
//
// The method and its operation sequence are in exp_sequence.h, the one
// definition this run-time routine and the constexpr math_kernel::exp share
// (the batch kernel runs its own vector form of it; the model in
// verification/ and the proofs in proofs/ restate it apart on purpose:
// exp_sequence.h says how each is held to it). This file
// gives the sequence the machine it runs on here: the optimisation barriers,
// the register layout of the integer steps, and the overflow product, which
// exists for its IEEE flags.
//
// Reproducibility is the point of this file: every arithmetic operation of
// the sequence is one binary64 operation, rounded by itself, executed at run
// time, in the order written. The discipline header and the barriers keep it
// that way when this file is compiled with flags we do not control.

#include "floating_point_discipline.h"

#include "exp_constants.h"
#include "exp_sequence.h"
#include "math_kernel.h"
#include "optimization_barriers.h"

// On x86 with SSE2 the reduction and the scaling keep their integer steps in
// vector registers (x86_register_layout.h). Defining
// MATH_KERNEL_PORTABLE_LAYOUT selects the layout every other target uses, so
// that it can be tested on x86 too; the bits are the same.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(MATH_KERNEL_PORTABLE_LAYOUT)
#include "x86_register_layout.h"
namespace {
using register_layout = math_kernel::detail::x86_register_layout;
}
#else
namespace {
using register_layout = math_kernel::detail::portable_layout<math_kernel::detail::run_time_barriers>;
}
#endif

namespace {

using namespace math_kernel::detail;

struct run_time_machine : run_time_barriers, register_layout {
    // +inf to nearest, the largest finite value toward zero or downward;
    // raises overflow and inexact.
    static double overflowed() { return runtime_value(exp_constants::big_value) * exp_constants::big_value; }
};

}  // namespace

// Never inlined or analysed into a caller, even where this file is compiled
// together with it (a unity build, link-time optimisation): the caller's own
// arithmetic on the result could then be fused with the routine's last
// operation, a - e^x with the overflow product or with the multiplication
// by 2^-1000 into one fused multiply-add, and the caller's bits would change.
// In the usual build the call is an external one anyway; the machine code of
// the routine is the same.
#if defined(__clang__)
#define MATH_KERNEL_OPAQUE_CALL __attribute__((noinline))
#elif defined(__GNUC__)
#define MATH_KERNEL_OPAQUE_CALL __attribute__((noipa))
#elif defined(_MSC_VER)
#define MATH_KERNEL_OPAQUE_CALL __declspec(noinline)
#else
#define MATH_KERNEL_OPAQUE_CALL
#endif

extern "C" MATH_KERNEL_API MATH_KERNEL_OPAQUE_CALL double __ieee754_exp(double x) {
    return exp_steps<run_time_machine>(x);
}
