// SPDX-License-Identifier: MIT
// Throughput of the 256-bit (AVX2) instructions that the batch kernel is made
// of, alone and in the kernel's own mix, measured on the machine itself: the
// port bound of the fixed operation sequence, against which the kernel's
// measured time is judged. llvm-mca has no model of every core the kernel
// runs on, and a guest without hardware counters cannot say which unit is
// saturated, so the bound is measured instead of estimated.
//
// Every probe is a block of independent instructions written in asm (the
// compiler can neither fold, reorder nor remove them): each reads only
// registers that no instruction of the block writes, and writes a register
// that none reads, so nothing waits for anything and only the execution
// units, the scheduler and the issue width limit the rate. It is the best
// case for the instructions concerned: the kernel's own loops, with the
// dependencies of the sequence within each vector, can at most reach it.
//
// - throughput/<instruction>: per_op is the time per instruction, 64 per
//   iteration. vmulpd_subnormal_result multiplies to an inexact subnormal
//   result, as the kernel's final multiplication does for results below
//   2^-1022; vmulpd_normal_result is the same instruction on normal numbers.
// - throughput/<loop>_mix[_registers]: per_vector is the time per vector of
//   four lanes, 16 per iteration, of the instructions that the kernel's two
//   AVX2 loops execute per vector, in their forms as GCC compiles them
//   (scripts/bench-batch prints those loops through llvm-mca): the
//   reduction loop, the loop that corrects one vector and finishes another,
//   and both. "_registers" leaves out the loads and stores to the L1 buffers
//   and arrays (a load folded into an arithmetic instruction becomes its
//   register form), which shows what the memory operations add.
//
// scripts/bench-batch converts both counters to cycles with the clock of the
// same run (op_latency/addsd).

#include <benchmark/benchmark.h>

namespace {

#if defined(__x86_64__)

// The operands: registers 14 and 15 hold 1.5 and 1.25 in every lane (normal
// numbers whose products, sums and quotients are normal), 12 and 13 a pair
// whose product is an inexact subnormal number. Results go to 0 to 11.
#define MATH_KERNEL_OPERANDS                                  \
    "vbroadcastsd %[a], %%ymm14\n\t"                          \
    "vbroadcastsd %[b], %%ymm15\n\t"                          \
    "vbroadcastsd %[tiny], %%ymm12\n\t"                       \
    "vbroadcastsd %[small], %%ymm13\n\t"
#define MATH_KERNEL_CLOBBERS                                                                          \
    "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", \
        "xmm12", "xmm13", "xmm14", "xmm15", "eax", "memory"

// The reduction loop's instructions for one vector: t = log2(e) * x + (+-0.5
// by the sign of x, a blend), its truncation to int32 and to an integral
// binary64, r_hi, r_lo, r and s = r * r, and the test that the next vector
// takes the straight path (magnitude, offset, comparison, mask).
#define MATH_KERNEL_REDUCTION_ARITHMETIC          \
    "vmulpd %%ymm15, %%ymm14, %%ymm0\n\t"         \
    "vblendvpd %%ymm15, %%ymm14, %%ymm15, %%ymm1\n\t" \
    "vaddpd %%ymm15, %%ymm14, %%ymm2\n\t"         \
    "vcvttpd2dq %%ymm14, %%xmm3\n\t"              \
    "vroundpd $0xb, %%ymm14, %%ymm4\n\t"          \
    "vmulpd %%ymm15, %%ymm14, %%ymm5\n\t"         \
    "vmulpd %%ymm15, %%ymm14, %%ymm6\n\t"         \
    "vsubpd %%ymm15, %%ymm14, %%ymm7\n\t"         \
    "vsubpd %%ymm15, %%ymm14, %%ymm8\n\t"         \
    "vmulpd %%ymm15, %%ymm14, %%ymm9\n\t"         \
    "vandpd %%ymm15, %%ymm14, %%ymm10\n\t"        \
    "vpaddq %%ymm15, %%ymm14, %%ymm11\n\t"        \
    "vpcmpgtq %%ymm15, %%ymm14, %%ymm0\n\t"       \
    "vmovmskpd %%ymm14, %%eax\n\t"
// Its memory operations: r_hi, r_lo, r, s and k stored (k as four int32),
// the next vector of x loaded.
#define MATH_KERNEL_REDUCTION_MEMORY              \
    "vmovapd %%ymm14, 64(%[buffer])\n\t"          \
    "vmovapd %%ymm14, 96(%[buffer])\n\t"          \
    "vmovapd %%ymm14, 128(%[buffer])\n\t"         \
    "vmovapd %%ymm14, 160(%[buffer])\n\t"         \
    "vmovdqa %%xmm14, 192(%[buffer])\n\t"         \
    "vmovupd 0(%[buffer]), %%ymm1\n\t"

// The correcting and finishing loop's instructions for one vector: the
// Horner steps and c = r - s * P (correction), then r * c, 2 - c, the
// quotient, the three subtractions and the scaling of the encoding by k.
// The forms with a memory operand are those GCC folds a buffer load into.
#define MATH_KERNEL_FINISHING(load_c, load_r, load_k)  \
    "vmulpd %%ymm15, %%ymm14, %%ymm0\n\t"              \
    "vaddpd %%ymm15, %%ymm14, %%ymm1\n\t"              \
    "vmulpd %%ymm15, %%ymm14, %%ymm2\n\t"              \
    "vaddpd %%ymm15, %%ymm14, %%ymm3\n\t"              \
    "vmulpd %%ymm15, %%ymm14, %%ymm4\n\t"              \
    "vaddpd %%ymm15, %%ymm14, %%ymm5\n\t"              \
    "vmulpd %%ymm15, %%ymm14, %%ymm6\n\t"              \
    "vaddpd %%ymm15, %%ymm14, %%ymm7\n\t"              \
    "vmulpd %%ymm15, %%ymm14, %%ymm8\n\t"              \
    "vsubpd %%ymm15, %%ymm14, %%ymm9\n\t"              \
    "vmulpd " load_c ", %%ymm14, %%ymm10\n\t"          \
    "vsubpd %%ymm15, %%ymm14, %%ymm11\n\t"             \
    "vdivpd %%ymm15, %%ymm14, %%ymm0\n\t"              \
    "vsubpd %%ymm15, %%ymm14, %%ymm1\n\t"              \
    "vsubpd " load_r ", %%ymm14, %%ymm2\n\t"           \
    "vpmovsxdq " load_k ", %%ymm3\n\t"                 \
    "vsubpd %%ymm15, %%ymm14, %%ymm4\n\t"              \
    "vpsllq $0x34, %%ymm15, %%ymm5\n\t"                \
    "vpaddq %%ymm15, %%ymm14, %%ymm6\n\t"
#define MATH_KERNEL_FINISHING_ARITHMETIC MATH_KERNEL_FINISHING("%%ymm15", "%%ymm15", "%%xmm15")
// With its memory: s, r_lo and r loaded for the correction, the correction
// stored, r_hi, r and the correction loaded for the finishing, the folded
// loads of r, r_hi and k, and y stored.
#define MATH_KERNEL_FINISHING_WITH_MEMORY                          \
    "vmovapd 0(%[buffer]), %%ymm7\n\t"                             \
    "vmovapd 32(%[buffer]), %%ymm8\n\t"                            \
    "vmovapd %%ymm14, 224(%[buffer])\n\t"                          \
    "vmovapd 64(%[buffer]), %%ymm9\n\t"                            \
    "vmovapd 96(%[buffer]), %%ymm10\n\t"                           \
    MATH_KERNEL_FINISHING("128(%[buffer])", "160(%[buffer])", "192(%[buffer])") \
    "vmovupd %%ymm14, 256(%[buffer])\n\t"

alignas(64) double buffer[64];
const double a = 1.5;
const double b = 1.25;
const double tiny = 0x1.123456789abcdp-1000;
const double small = 0x1.8p-40;  // tiny * small: about 2^-1040, subnormal and inexact

bool avx2_or_skip(benchmark::State& state) {
    if (__builtin_cpu_supports("avx2")) return true;
    state.SkipWithError("this CPU does not support AVX2");
    for (auto _ : state) {
    }
    return false;
}

void set_rate(benchmark::State& state, const char* counter, double units_per_iteration) {
    state.counters[counter] = benchmark::Counter(
        units_per_iteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One probe: `block` repeated `repeat` times per iteration, `units` units
// (instructions or vectors) in all.
#define MATH_KERNEL_PROBE(name, repeat, block, counter)                                             \
    void name(benchmark::State& state) {                                                           \
        if (!avx2_or_skip(state)) return;                                                          \
        for (auto _ : state) {                                                                     \
            __asm__ volatile(MATH_KERNEL_OPERANDS ".rept " #repeat "\n\t" block ".endr\n\t"        \
                             :                                                                     \
                             : [a] "m"(a), [b] "m"(b), [tiny] "m"(tiny), [small] "m"(small),       \
                               [buffer] "r"(buffer)                                                \
                             : MATH_KERNEL_CLOBBERS);                                              \
        }                                                                                          \
        set_rate(state, counter, repeat);                                                          \
    }

MATH_KERNEL_PROBE(vmulpd_normal_result, 64, "vmulpd %%ymm15, %%ymm14, %%ymm0\n\t", "per_op")
MATH_KERNEL_PROBE(vmulpd_subnormal_result, 64, "vmulpd %%ymm13, %%ymm12, %%ymm0\n\t", "per_op")
MATH_KERNEL_PROBE(vaddpd, 64, "vaddpd %%ymm15, %%ymm14, %%ymm0\n\t", "per_op")
MATH_KERNEL_PROBE(vdivpd, 64, "vdivpd %%ymm15, %%ymm14, %%ymm0\n\t", "per_op")
MATH_KERNEL_PROBE(vroundpd, 64, "vroundpd $0xb, %%ymm14, %%ymm0\n\t", "per_op")
MATH_KERNEL_PROBE(vpand, 64, "vpand %%ymm15, %%ymm14, %%ymm0\n\t", "per_op")
MATH_KERNEL_PROBE(store_256, 64, "vmovapd %%ymm14, 64(%[buffer])\n\t", "per_op")
MATH_KERNEL_PROBE(load_256, 64, "vmovapd 0(%[buffer]), %%ymm0\n\t", "per_op")

MATH_KERNEL_PROBE(reduction_mix_registers, 16, MATH_KERNEL_REDUCTION_ARITHMETIC, "per_vector")
MATH_KERNEL_PROBE(reduction_mix, 16, MATH_KERNEL_REDUCTION_ARITHMETIC MATH_KERNEL_REDUCTION_MEMORY, "per_vector")
MATH_KERNEL_PROBE(finishing_mix_registers, 16, MATH_KERNEL_FINISHING_ARITHMETIC, "per_vector")
MATH_KERNEL_PROBE(finishing_mix, 16, MATH_KERNEL_FINISHING_WITH_MEMORY, "per_vector")
MATH_KERNEL_PROBE(kernel_mix_registers, 16, MATH_KERNEL_REDUCTION_ARITHMETIC MATH_KERNEL_FINISHING_ARITHMETIC,
                  "per_vector")
MATH_KERNEL_PROBE(kernel_mix, 16,
                  MATH_KERNEL_REDUCTION_ARITHMETIC MATH_KERNEL_REDUCTION_MEMORY MATH_KERNEL_FINISHING_WITH_MEMORY,
                  "per_vector")

BENCHMARK(vmulpd_normal_result)->Name("throughput/vmulpd_normal_result");
BENCHMARK(vmulpd_subnormal_result)->Name("throughput/vmulpd_subnormal_result");
BENCHMARK(vaddpd)->Name("throughput/vaddpd");
BENCHMARK(vdivpd)->Name("throughput/vdivpd");
BENCHMARK(vroundpd)->Name("throughput/vroundpd");
BENCHMARK(vpand)->Name("throughput/vpand");
BENCHMARK(store_256)->Name("throughput/store_256");
BENCHMARK(load_256)->Name("throughput/load_256");
BENCHMARK(reduction_mix_registers)->Name("throughput/reduction_mix_registers");
BENCHMARK(reduction_mix)->Name("throughput/reduction_mix");
BENCHMARK(finishing_mix_registers)->Name("throughput/finishing_mix_registers");
BENCHMARK(finishing_mix)->Name("throughput/finishing_mix");
BENCHMARK(kernel_mix_registers)->Name("throughput/kernel_mix_registers");
BENCHMARK(kernel_mix)->Name("throughput/kernel_mix");

#endif

}  // namespace
