// SPDX-License-Identifier: MIT
// Latency of the single instructions on the routine's critical path, measured
// as chains of dependent instructions written in asm (so that the compiler can
// neither fold, reorder nor remove them): each reports per_op, the time of one
// link of the chain.
//
// op_latency/addsd is the clock: a binary64 addition takes 3 cycles on the
// cores this was tuned on (AMD Zen 2/3, Intel since Skylake), so 3 / per_op is
// the clock rate during the run, and scripts/bench converts every time of the
// same run to cycles with it. The others check the per-instruction latencies
// that the latency limit in docs/performance.md adds up.

#include <benchmark/benchmark.h>

namespace {

#if defined(__x86_64__)

// Each iteration runs a chain of 64 links.
#define MATH_KERNEL_CHAIN(body) ".rept 64\n\t" body ".endr\n\t"

void set_per_op(benchmark::State& state) {
    state.counters["per_op"] = benchmark::Counter(
        64.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void addsd(benchmark::State& state) {
    double a = 1.0;
    const double b = 0x1p-60;
    for (auto _ : state) {
        __asm__ volatile(MATH_KERNEL_CHAIN("addsd %1, %0\n\t") : "+x"(a) : "x"(b));
    }
    set_per_op(state);
}

void mulsd(benchmark::State& state) {
    double a = 1.0;
    const double b = 1.0;
    for (auto _ : state) {
        __asm__ volatile(MATH_KERNEL_CHAIN("mulsd %1, %0\n\t") : "+x"(a) : "x"(b));
    }
    set_per_op(state);
}

// The division of the routine: a quotient of about r*c by about 2, with a
// normal result. Dividing by 1 keeps the operand fixed.
void divsd(benchmark::State& state) {
    double a = 0.0123456789;
    const double b = 1.0;
    for (auto _ : state) {
        __asm__ volatile(MATH_KERNEL_CHAIN("divsd %1, %0\n\t") : "+x"(a) : "x"(b));
    }
    set_per_op(state);
}

// Truncation to a 32-bit integer and conversion back, through an integer
// register (the scalar forms) and within the vector register (packed forms).
// pxor breaks the false dependency of cvtsi2sd on its destination, as
// compilers emit it.
void cvttsd2si_cvtsi2sd(benchmark::State& state) {
    double a = 5.0;
    int k = 0;
    for (auto _ : state) {
        __asm__ volatile(MATH_KERNEL_CHAIN("cvttsd2si %0, %1\n\tpxor %0, %0\n\tcvtsi2sd %1, %0\n\t") : "+x"(a), "+r"(k));
    }
    set_per_op(state);
}

void cvttpd2dq_cvtdq2pd(benchmark::State& state) {
    double a = 5.0;
    double k = 0.0;
    for (auto _ : state) {
        __asm__ volatile(MATH_KERNEL_CHAIN("cvttpd2dq %0, %1\n\tcvtdq2pd %1, %0\n\t") : "+x"(a), "+x"(k));
    }
    set_per_op(state);
}

// Truncation to an integral binary64 without leaving the register (SSE4.1):
// the one instruction that could produce kd directly from t, in parallel with
// the conversion that produces k.
void roundsd(benchmark::State& state) {
    double a = 5.5;
    for (auto _ : state) {
        __asm__ volatile(MATH_KERNEL_CHAIN("roundsd $11, %0, %0\n\t") : "+x"(a));
    }
    set_per_op(state);
}

// The way out of a vector register to an integer register and back (movq
// both ways), and the integer addition done in the vector register instead.
void movq_round_trip(benchmark::State& state) {
    double a = 5.0;
    long bits = 0;
    for (auto _ : state) {
        __asm__ volatile(MATH_KERNEL_CHAIN("movq %0, %1\n\tmovq %1, %0\n\t") : "+x"(a), "+r"(bits));
    }
    set_per_op(state);
}

void paddq(benchmark::State& state) {
    double a = 5.0;
    const double b = 0.0;
    for (auto _ : state) {
        __asm__ volatile(MATH_KERNEL_CHAIN("paddq %1, %0\n\t") : "+x"(a) : "x"(b));
    }
    set_per_op(state);
}

BENCHMARK(addsd)->Name("op_latency/addsd");
BENCHMARK(mulsd)->Name("op_latency/mulsd");
BENCHMARK(divsd)->Name("op_latency/divsd");
BENCHMARK(cvttsd2si_cvtsi2sd)->Name("op_latency/cvttsd2si+cvtsi2sd");
BENCHMARK(cvttpd2dq_cvtdq2pd)->Name("op_latency/cvttpd2dq+cvtdq2pd");
BENCHMARK(roundsd)->Name("op_latency/roundsd");
BENCHMARK(movq_round_trip)->Name("op_latency/movq+movq");
BENCHMARK(paddq)->Name("op_latency/paddq");

#endif

}  // namespace
