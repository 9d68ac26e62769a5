// SPDX-License-Identifier: MIT
// Throughput of e^x over an array: __ieee754_exp_batch with the instruction
// set chosen at run time and with each compiled x86 instruction set forced,
// against the scalar routine in a loop and against peers that evaluate a
// whole vector per call by other methods, at each width the kernel has:
// glibc's libmvec (_ZGVbN2v_exp, _ZGVdN4v_exp, _ZGVeN8v_exp) and SLEEF's
// 1-ulp class (Sleef_expd2_u10sse4, Sleef_expd4_u10avx2,
// Sleef_expd8_u10avx512f), with glibc's scalar exp as a reference point.
//
// Every benchmark evaluates the same arguments into a second array, of two
// sizes. 4096 elements: 32 KiB in and 32 KiB out, which stay in L2 (the L1
// holds 32 to 48 KiB on the cores measured), so that what is measured is the
// arithmetic, not memory (4096 is also the array size of exp_benchmark, so
// the scalar figures of the two binaries can be compared). 10^6 elements:
// 8 MB each way, beyond L2, so that the memory traffic is included.
//
// The arrays as users pass them, each of both sizes (see user_arrays):
// - general: 1.04 <= |x| < 700 with random signs (path_arguments.h), the
//   general reduction on every lane;
// - unit: uniform in [-1, 1] (no reduction and the one-step reduction in
//   nearly every vector);
// - decay: uniform in [-10, 0] (mostly the general reduction, with one-step
//   and small values);
// - softmax: logits drawn from a normal distribution of sigma 3, minus
//   their maximum (mostly the general reduction, one 0);
// - mixed: 60 % general, 10 % each of |x| < 2^-28, subnormal results,
//   overflow and NaNs, in random order;
// - stream: the verification stream's first arguments (random encodings,
//   NaNs and arguments beyond the thresholds, and every regime with its
//   limits).
// Of 4096 elements only, arrays that take one part of the kernel's work
// each (see above_fast_arguments) and two more intervals.
//
// Each reports ns/elem (nanoseconds per element, the figure scripts/bench-batch
// compares) and items_per_second. op_latency.cpp, in the same binary,
// measures the clock through a chain of additions, as in exp_benchmark.

#include "batch/batch_targets.h"  // first: the library's HWY_TARGETS

#include "argument_stream.h"
#include "math_kernel.h"
#include "math_kernel_batch.h"
#include "path_arguments.h"
#include "evaluate_each.h"
#include "peers.h"

#include <benchmark/benchmark.h>
#include <hwy/targets.h>
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The peers' vector functions. Declared here because sleef.h declares its
// vector functions only when the translation unit itself is compiled for
// their instruction set; only the loops below, compiled for it, call them.
// (SLEEF's SSE4 function it does declare, returning const __m128d: see
// sleef_sse4.)
extern "C" __m128d _ZGVbN2v_exp(__m128d);             // glibc libmvec, 2 lanes, SSE4
extern "C" __m256d _ZGVdN4v_exp(__m256d);             // glibc libmvec, 4 lanes, AVX2
extern "C" __m512d _ZGVeN8v_exp(__m512d);             // glibc libmvec, 8 lanes, AVX-512
extern "C" __m256d Sleef_expd4_u10avx2(__m256d);      // SLEEF, 1-ulp class, AVX2
extern "C" __m512d Sleef_expd8_u10avx512f(__m512d);   // SLEEF, 1-ulp class, AVX-512

namespace {

using math_kernel::benchmarks::unary_function;

// The two array sizes: 4096 elements (in and out within L2) and 10^6 (8 MB
// each way, beyond L2: the figures include the memory traffic).
constexpr std::size_t small_array = math_kernel::benchmarks::arguments_per_path;  // 4096
constexpr std::size_t large_array = 1000000;
// The arrays of 10^6 elements "from memory" (suffix _1e6_memory): each
// iteration evaluates the next of this many copies of the arguments, each
// into its own output, 128 MB in all, beyond the last-level cache of the
// machines measured, so that no call finds its arrays in a cache, as when
// a program evaluates an array it filled long before (the repeated array
// of _1e6 can stay in a large L3).
constexpr std::size_t memory_copies = 8;

// `copies` copies of the arguments and as many output arrays, the next pair
// per call of run (one copy: the same pair every time).
struct array_pairs {
    std::vector<std::vector<double>> x, y;
    std::size_t next = 0;
    array_pairs(const std::vector<double>& arguments, std::size_t copies)
        : x(copies, arguments), y(copies, std::vector<double>(arguments.size())) {}
    template <class Pass>
    void run(Pass pass) {
        pass(x[next].data(), y[next].data(), x[next].size());
        next = (next + 1) % x.size();
    }
};
static_assert(small_array % 8 == 0 && large_array % 8 == 0, "the peers take whole vectors of up to 8 lanes");

std::vector<double> general_arguments(std::size_t count) {
    for (const auto& info : math_kernel::benchmarks::paths) {
        if (info.id == math_kernel::benchmarks::path::general) {
            return math_kernel::benchmarks::path_arguments(info, count);
        }
    }
    return {};
}

// Arrays on which one part of the kernel's work on mixed arrays can be seen
// alone. above_fast: 708 < x <= 709.78, the general reduction with normal
// results, but beyond the straight path's test (|x| <= 708), so every block
// is sorted and every element lands in one group: the cost of sorting and
// writing back. subnormal: the scalar benchmark's subnormal path, -745.13 <
// x <= -709.79, whose group ends with the multiplication that rounds into
// the subnormal range.
std::vector<double> above_fast_arguments(std::size_t count) {
    std::vector<double> arguments =
        math_kernel::benchmarks::path_arguments({math_kernel::benchmarks::path::general, "above_fast", 708.01, 709.78, false}, count);
    for (double& x : arguments) x = std::fabs(x);
    return arguments;
}

std::vector<double> subnormal_arguments(std::size_t count) {
    for (const auto& info : math_kernel::benchmarks::paths) {
        if (info.id == math_kernel::benchmarks::path::subnormal_result) {
            return math_kernel::benchmarks::path_arguments(info, count);
        }
    }
    return {};
}

// Values spread evenly over [low, high] in a shuffled order, as arrays users
// pass look: small (no reduction on every lane), unit (small and one-step
// values in nearly every vector), decay and wide (the general reduction,
// one-step values, and a few small ones).
std::vector<double> interval_arguments(double low, double high, std::size_t count) {
    std::vector<double> arguments(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t r = math_kernel::verification::mix64(0x3C6EF372FE94F82Bu ^ i);
        arguments[i] = low + (high - low) * static_cast<double>(r >> 11) * 0x1p-53;
    }
    return arguments;
}

std::vector<double> stream_arguments(std::size_t count) {
    std::vector<double> arguments(count);
    for (std::size_t i = 0; i < count; ++i) {
        arguments[i] = std::bit_cast<double>(math_kernel::verification::stream_argument_bits(i));
    }
    return arguments;
}

// Uniform in [0, 1) from the index, with a seed per array.
double unit_uniform(std::uint64_t seed, std::size_t i) {
    return static_cast<double>(math_kernel::verification::mix64(seed ^ i) >> 11) * 0x1p-53;
}

// Softmax logits: normal with sigma 3 (Box-Muller), minus the array's
// maximum, so that the largest argument is 0 and the rest negative.
std::vector<double> softmax_arguments(std::size_t count) {
    std::vector<double> arguments(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double u = 1.0 - unit_uniform(0x510E527FADE682D1u, i);  // (0, 1]
        const double v = unit_uniform(0x9B05688C2B3E6C1Fu, i);
        arguments[i] = 3.0 * std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
    double largest = arguments[0];
    for (double x : arguments) largest = x > largest ? x : largest;
    for (double& x : arguments) x -= largest;
    return arguments;
}

// 60 % general arguments (1.04 <= |x| < 700, random signs), 10 % each of
// |x| < 2^-28, subnormal results (-745.13 < x <= -709.79), overflow
// (709.79 < x < 1000) and quiet NaNs, in random order.
std::vector<double> mixed_arguments(std::size_t count) {
    std::vector<double> arguments(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double u = unit_uniform(0x1F83D9ABFB41BD6Bu, i);
        const std::uint64_t kind = math_kernel::verification::mix64(0x5BE0CD19137E2179u ^ i) % 10;
        const double sign = (math_kernel::verification::mix64(0xCBBB9D5DC1059ED8u ^ i) & 1) != 0 ? -1.0 : 1.0;
        switch (kind) {
            case 0: arguments[i] = sign * (0x1p-60 + u * 0x1p-29); break;
            case 1: arguments[i] = -(709.79 + u * (745.13 - 709.79)); break;
            case 2: arguments[i] = 709.79 + u * (1000.0 - 709.79); break;
            case 3: arguments[i] = std::bit_cast<double>(0x7FF8000000000000u | (std::bit_cast<std::uint64_t>(u) & 0x0007FFFFFFFFFFFFu)); break;
            default: arguments[i] = sign * (1.04 + u * (700.0 - 1.04)); break;
        }
    }
    return arguments;
}

void set_counters(benchmark::State& state, std::size_t elements) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(elements));
    // Inverted rate of elements * 1e-9 per iteration: nanoseconds per element.
    state.counters["ns/elem"] = benchmark::Counter(static_cast<double>(elements) * 1e-9,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// A scalar function through a pointer the compiler cannot see through (the
// system exp is a builtin), as in exp_benchmark's throughput loop.
void scalar_loop(benchmark::State& state, unary_function f_static, std::vector<double> arguments) {
    math_kernel::benchmarks::evaluate_each(state, f_static, arguments);
    set_counters(state, arguments.size());
}

// The batch routine. target 0 is the run-time choice; otherwise the dispatch
// is restricted to that one instruction set for the run and restored after.
// The first call after a change of the supported set makes the choice again;
// it happens before the timed loop.
void batch(benchmark::State& state, std::int64_t target, std::vector<double> arguments, std::size_t copies) {
    hwy::SetSupportedTargetsForTest(0);
    if (target != 0 && (hwy::SupportedTargets() & target) == 0) {
        state.SkipWithError((std::string("this CPU (or OS) does not support ") + hwy::TargetName(target)).c_str());
        for (auto _ : state) {
        }
        return;
    }
    hwy::SetSupportedTargetsForTest(target);
    array_pairs arrays(arguments, copies);
    const auto evaluate = [](const double* x, double* y, std::size_t n) { __ieee754_exp_batch(x, y, n); };
    arrays.run(evaluate);
    for (auto _ : state) {
        arrays.run(evaluate);
        benchmark::ClobberMemory();
    }
    hwy::SetSupportedTargetsForTest(0);
    set_counters(state, arguments.size());
}

// A peer's vector function in a loop over the array, one vector per call;
// called through a pointer read from a volatile, like the scalar peers.
// Each width's loop is compiled for its instruction set.
#define MATH_KERNEL_PEER_PASS(name, target_name, vector, lanes, load, store)                                   \
    __attribute__((target(target_name))) __attribute__((noinline)) void name(vector (*f)(vector), const double* x, \
                                                                             double* y, std::size_t n) {           \
        for (std::size_t i = 0; i < n; i += lanes) {                                                               \
            store(y + i, f(load(x + i)));                                                                          \
        }                                                                                                          \
    }
MATH_KERNEL_PEER_PASS(two_lane_pass, "sse4.2", __m128d, 2, _mm_loadu_pd, _mm_storeu_pd)
MATH_KERNEL_PEER_PASS(four_lane_pass, "avx2", __m256d, 4, _mm256_loadu_pd, _mm256_storeu_pd)
MATH_KERNEL_PEER_PASS(eight_lane_pass, "avx512f", __m512d, 8, _mm512_loadu_pd, _mm512_storeu_pd)
#undef MATH_KERNEL_PEER_PASS

template <class Vector>
void vector_loop(benchmark::State& state, const char* cpu_feature, bool supported, void (*pass)(Vector (*)(Vector), const double*, double*, std::size_t),
                 Vector (*f_static)(Vector), std::vector<double> arguments, std::size_t copies) {
    if (!supported) {
        state.SkipWithError((std::string("this CPU does not support ") + cpu_feature).c_str());
        for (auto _ : state) {
        }
        return;
    }
    Vector (*volatile hidden)(Vector) = f_static;
    Vector (*const f)(Vector) = hidden;
    array_pairs arrays(arguments, copies);
    for (auto _ : state) {
        arrays.run([&](const double* x, double* y, std::size_t n) { pass(f, x, y, n); });
        benchmark::ClobberMemory();
    }
    set_counters(state, arguments.size());
}

// sleef.h's SSE4 function returns const __m128d, a distinct function type
// in C++ with the same calling convention (as peers.h does for the scalar
// one).
__m128d (*sleef_sse4())(__m128d) { return reinterpret_cast<__m128d (*)(__m128d)>(&Sleef_expd2_u10sse4); }

// The peers of each width, as benchmarks of an array.
void register_peers(const std::string& prefix, const std::vector<double>& arguments, std::size_t copies) {
    benchmark::RegisterBenchmark((prefix + "libmvec_sse4").c_str(), vector_loop<__m128d>, "sse4.2", __builtin_cpu_supports("sse4.2") != 0, &two_lane_pass,
                                 &_ZGVbN2v_exp, arguments, copies);
    benchmark::RegisterBenchmark((prefix + "sleef_sse4_u10").c_str(), vector_loop<__m128d>, "sse4.2", __builtin_cpu_supports("sse4.2") != 0, &two_lane_pass,
                                 sleef_sse4(), arguments, copies);
    benchmark::RegisterBenchmark((prefix + "libmvec_avx2").c_str(), vector_loop<__m256d>, "avx2", __builtin_cpu_supports("avx2") != 0, &four_lane_pass,
                                 &_ZGVdN4v_exp, arguments, copies);
    benchmark::RegisterBenchmark((prefix + "sleef_avx2_u10").c_str(), vector_loop<__m256d>, "avx2", __builtin_cpu_supports("avx2") != 0, &four_lane_pass,
                                 &Sleef_expd4_u10avx2, arguments, copies);
    benchmark::RegisterBenchmark((prefix + "libmvec_avx512").c_str(), vector_loop<__m512d>, "avx512f",
                                 __builtin_cpu_supports("avx512f") != 0, &eight_lane_pass, &_ZGVeN8v_exp, arguments, copies);
    benchmark::RegisterBenchmark((prefix + "sleef_avx512_u10").c_str(), vector_loop<__m512d>, "avx512f",
                                 __builtin_cpu_supports("avx512f") != 0, &eight_lane_pass, &Sleef_expd8_u10avx512f, arguments, copies);
}

struct target_case {
    const char* name;
    std::int64_t target;
};

struct named_array {
    std::string name;
    std::vector<double> arguments;
    std::size_t copies = 1;  // memory_copies for the arrays from memory
};

// The arrays as users pass them, of both sizes (the larger named with the
// suffix _1e6), and three of the larger from memory (_1e6_memory).
std::vector<named_array> user_arrays() {
    std::vector<named_array> arrays;
    for (const std::size_t size : {small_array, large_array}) {
        const std::string suffix = size == large_array ? "_1e6" : "";
        arrays.push_back({"general" + suffix, general_arguments(size)});
        arrays.push_back({"unit" + suffix, interval_arguments(-1.0, 1.0, size)});
        arrays.push_back({"decay" + suffix, interval_arguments(-10.0, 0.0, size)});
        arrays.push_back({"softmax" + suffix, softmax_arguments(size)});
        arrays.push_back({"mixed" + suffix, mixed_arguments(size)});
        arrays.push_back({"stream" + suffix, stream_arguments(size)});
    }
    arrays.push_back({"general_1e6_memory", general_arguments(large_array), memory_copies});
    arrays.push_back({"unit_1e6_memory", interval_arguments(-1.0, 1.0, large_array), memory_copies});
    arrays.push_back({"softmax_1e6_memory", softmax_arguments(large_array), memory_copies});
    return arrays;
}

}  // namespace

int main(int argc, char** argv) {
    // The library's instruction sets on x86 (batch_targets.h); a set this
    // compiler did not build is not registered.
    std::vector<target_case> targets{{"batch_dispatch", 0}};
#if HWY_ARCH_X86
    const target_case x86[] = {
        {"batch_sse4", HWY_SSE4}, {"batch_avx2", HWY_AVX2}, {"batch_avx3", HWY_AVX3}, {"batch_scalar", HWY_SCALAR}};
    for (const auto& t : x86) {
        if ((HWY_TARGETS & t.target) != 0) {
            targets.push_back(t);
        }
    }
#endif

    for (const auto& array : user_arrays()) {
        const std::string prefix = "batch/" + array.name + "/";
        // The scalar loops on the general, [-1, 1] and stream arrays only:
        // they are the reference points of the goals (scripts/bench-js
        // compares expArray with the loop on general_1e6 and unit_1e6), not
        // peers of a width.
        if (array.copies == 1 && (array.name.rfind("general", 0) == 0 || array.name.rfind("unit", 0) == 0 ||
                                  array.name.rfind("stream", 0) == 0)) {
            benchmark::RegisterBenchmark((prefix + "math_kernel_loop").c_str(), scalar_loop,
                                         static_cast<unary_function>(&__ieee754_exp), array.arguments);
            benchmark::RegisterBenchmark((prefix + "libm_loop").c_str(), scalar_loop,
                                         static_cast<unary_function>(&::exp), array.arguments);
        }
        for (const auto& t : targets) {
            benchmark::RegisterBenchmark((prefix + t.name).c_str(), batch, t.target, array.arguments, array.copies);
        }
        register_peers(prefix, array.arguments, array.copies);
    }
    // The parts of the mixed arrays' work, and two more arrays of values in
    // intervals, for the batch kernels and libmvec's AVX2 function.
    const named_array parts[] = {{"above_fast", above_fast_arguments(small_array)},
                                 {"subnormal", subnormal_arguments(small_array)},
                                 {"small", interval_arguments(-0.3, 0.3, small_array)},
                                 {"wide", interval_arguments(-30.0, 30.0, small_array)}};
    for (const auto& array : parts) {
        const std::string prefix = "batch/" + array.name + "/";
        for (const auto& t : targets) {
            if (t.target != HWY_SCALAR) {
                benchmark::RegisterBenchmark((prefix + t.name).c_str(), batch, t.target, array.arguments, std::size_t{1});
            }
        }
        benchmark::RegisterBenchmark((prefix + "libmvec_avx2").c_str(), vector_loop<__m256d>, "avx2", __builtin_cpu_supports("avx2") != 0, &four_lane_pass,
                                     &_ZGVdN4v_exp, array.arguments, std::size_t{1});
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
