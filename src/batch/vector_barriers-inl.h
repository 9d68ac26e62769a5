// SPDX-License-Identifier: MIT
// Optimisation barriers on whole SIMD vectors, for the batch kernels: the
// vector forms of the scalar routine's barriers (src/optimization_barriers.h,
// whose comments give the reasons for opaque, unfused and
// exact_negation_barrier), and two that only the kernels need
// (behind_branch, evaluate_for_flags).
//
// Compiled once per instruction set, as Highway's -inl.h files are: include
// it after hwy/highway.h in a file that foreach_target.h includes, and the
// barriers for hn::Vec appear in math_kernel::batch::HWY_NAMESPACE. The
// register constraint is chosen per target below; a target without one (a
// future one, WebAssembly's SIMD128 among them) takes a round trip through
// memory, which is slower but as correct.

// Per-target include guard, the Highway convention.
#if defined(MATH_KERNEL_VECTOR_BARRIERS_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef MATH_KERNEL_VECTOR_BARRIERS_H_
#undef MATH_KERNEL_VECTOR_BARRIERS_H_
#else
#define MATH_KERNEL_VECTOR_BARRIERS_H_
#endif

#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace math_kernel::batch::HWY_NAMESPACE {
namespace {

#if HWY_HAVE_SCALABLE
template <class V>
HWY_INLINE V& register_of(V& v) {
    return v;  // SVE vectors are sizeless register types themselves
}
#else
template <class V>
HWY_INLINE auto& register_of(V& v) {
    return v.raw;
}
#endif

#undef MATH_KERNEL_VECTOR_REGISTER
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
#define MATH_KERNEL_VECTOR_REGISTER "v"  // zmm0-31
#elif HWY_ARCH_X86
#define MATH_KERNEL_VECTOR_REGISTER "x"  // xmm/ymm
#elif HWY_ARCH_ARM_A64
#define MATH_KERNEL_VECTOR_REGISTER "w"  // NEON v0-31, SVE z0-31
#elif HWY_ARCH_WASM
#define MATH_KERNEL_VECTOR_REGISTER "r"  // a v128 local
#endif

// opaque(v): every lane of v, in the same register, unknown to the optimiser,
// as run_time_barriers::opaque in src/optimization_barriers.h.
template <class V>
HWY_INLINE V opaque(V v) {
#if defined(MATH_KERNEL_VECTOR_REGISTER)
    __asm__("" : "+" MATH_KERNEL_VECTOR_REGISTER(register_of(v)));
#else
    __asm__("" : "+m"(v));
#endif
    return v;
}

// unfused(a * b) and exact_negation_barrier(b), lane by lane, for the reasons
// given in run_time_barriers (src/optimization_barriers.h).
template <class V>
HWY_INLINE V unfused(V product) {
    return opaque(product);
}
template <class V>
HWY_INLINE V exact_negation_barrier(V rounded) {
    return opaque(rounded);
}

// behind_branch(v): v, through a volatile asm statement, which the compiler
// may neither delete nor execute on a path where the source does not. Every
// operation on the result therefore stays behind the branch that leads to
// it. A test of the lanes' regime followed by the arithmetic of that regime
// needs this: GCC 12 for SVE hoists predicated floating-point operations
// above such a branch (it takes them for operations that cannot trap), and
// then computes, for instance, x*x on arguments the test sends elsewhere,
// raising their overflow or underflow.
template <class V>
HWY_INLINE V behind_branch(V v) {
#if defined(MATH_KERNEL_VECTOR_REGISTER)
    __asm__ volatile("" : "+" MATH_KERNEL_VECTOR_REGISTER(register_of(v)));
#else
    __asm__ volatile("" : "+m"(v));
#endif
    return v;
}

// Makes the compiler compute v, whose value is not used: the operation is
// there for the flag it raises.
template <class V>
HWY_INLINE void evaluate_for_flags(V v) {
#if defined(MATH_KERNEL_VECTOR_REGISTER)
    __asm__ volatile("" : : MATH_KERNEL_VECTOR_REGISTER(register_of(v)));
#else
    __asm__ volatile("" : : "m"(v));
#endif
}

}  // namespace
}  // namespace math_kernel::batch::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target vector barriers
