// SPDX-License-Identifier: MIT
// Optimisation barriers: a value passes through unchanged, but the optimiser
// can no longer see where it came from. They are what keeps each binary64
// operation of the routine a separate operation, rounded by itself, when the
// compiler's options would let it fuse, negate or fold them. These are the
// scalar routine's, on doubles; the batch kernels' barriers on whole vectors
// are in src/batch/vector_barriers-inl.h, with the same names and reasons.
//
// The empty asm emits no instruction: the value stays in the register it is
// in. Unknown targets fall back to a round trip through memory, which is
// slower but still correct.

#ifndef MATH_KERNEL_OPTIMIZATION_BARRIERS_H
#define MATH_KERNEL_OPTIMIZATION_BARRIERS_H

namespace math_kernel::detail {
// Internal linkage: these never become symbols of the library.
namespace {

// ---------------------------------------------------------------------------
// binary64 values, as the barrier policy of the routine's operation sequence
// (exp_sequence.h) for the machine code of the run-time routine.

struct run_time_barriers {
    // opaque(v) is v, in a floating-point register, unknown to the optimiser.
    // Soft-float ARM and wasm32 need no barrier: they have no fused
    // multiply-add to contract into, and their arithmetic rounds to nearest
    // only (WebAssembly has no other direction; the software routines ignore
    // the direction), where the rewrites the barriers stop give the same bits.
    [[gnu::always_inline]] static double opaque(double v) noexcept {
#if defined(__GNUC__) || defined(__clang__)
#if defined(__x86_64__) || defined(__i386__)
        __asm__("" : "+x"(v));
#elif defined(__aarch64__) || (defined(__arm__) && !defined(__SOFTFP__))
        __asm__("" : "+w"(v));
#elif (defined(__riscv) && defined(__riscv_flen) && __riscv_flen >= 64) || defined(__s390__) || \
    defined(__loongarch__) || (defined(__mips__) && defined(__mips_hard_float))
        __asm__("" : "+f"(v));
#elif defined(__powerpc__) || defined(__powerpc64__)
        __asm__("" : "+d"(v));
#elif defined(__wasm__) || defined(__SOFTFP__) || (defined(__riscv) && !defined(__riscv_flen))
        // Nothing to fuse into, and round-to-nearest only.
#else
        __asm__("" : "+m"(v));
#endif
#endif
        return v;
    }

    // unfused(a * b): the rounded product cannot be merged with the following
    // addition into a fused multiply-add, whatever -ffp-contract or -march
    // say.
    [[gnu::always_inline]] static double unfused(double product) noexcept { return opaque(product); }

    // a - b where b is the rounded result of a subtraction, a product or a
    // quotient. An optimiser that assumes round-to-nearest may compute
    // a + (-b) by negating b's own operation instead: a - (c - d) as
    // a + (d - c), or a - p/(2 - q) as a + p/(q - 2). Under round-to-nearest
    // and toward zero the rounding is symmetric and the bits are the same;
    // upward and downward they are not. Passing b through the barrier leaves
    // the optimiser nothing to negate but the value itself, which is exact.
    [[gnu::always_inline]] static double exact_negation_barrier(double rounded) noexcept { return opaque(rounded); }

    // A read the compiler must perform at run time. Used where the value of
    // an operation is known in advance and only its IEEE flags matter:
    // without it, big_value * big_value would be folded at compile time (to
    // +inf, assuming round-to-nearest, and without the overflow flag), and the
    // tiny-argument comparison of big_value + x with 1.0 would be dropped as
    // always true.
    static double runtime_value(const double& constant) noexcept {
        return *static_cast<const volatile double*>(&constant);
    }
};

}  // namespace
}  // namespace math_kernel::detail

#endif  // MATH_KERNEL_OPTIMIZATION_BARRIERS_H
