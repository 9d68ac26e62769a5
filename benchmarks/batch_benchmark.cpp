// Throughput of e^x over an array: __ieee754_exp_batch with the instruction
// set chosen at run time and with each compiled x86 instruction set forced,
// against the scalar routine in a loop and against peers that evaluate four
// lanes per call by other methods (glibc's libmvec AVX2 exp, SLEEF's
// Sleef_expd4_u10avx2), with glibc's scalar exp as a reference point.
//
// Every benchmark evaluates the same arguments into a second array, of two
// sizes. 4096 elements: 32 KiB in and 32 KiB out, which stay in L2 (the L1
// holds 32 to 48 KiB on the cores measured), so that what is measured is the
// arithmetic, not memory (4096 is also the array size of exp_benchmark, so
// the scalar figures of the two binaries can be compared). 10^6 elements:
// 8 MB each way, beyond L2, so that the memory traffic is included.
//
// Two kinds of array (and, of 4096 elements only, two that take one part of
// the mixed arrays' work each, see above_fast_arguments, and four of values
// in intervals, see interval_arguments):
// - general: 1.04 <= |x| < 700 with random signs (path_arguments.h), the
//   general reduction on every lane, so every vector takes the kernel's
//   straight path;
// - mixed: the verification stream's first arguments (random encodings,
//   NaNs and arguments beyond the thresholds, and every regime with its
//   limits), so nearly every vector mixes regimes and the kernel sorts its
//   blocks by regime.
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

// The peers' four-lane AVX2 functions. Declared here because sleef.h declares
// its __m256d functions only when the translation unit itself is compiled for
// AVX; only the loops below, compiled for AVX2, call them.
extern "C" __m256d _ZGVdN4v_exp(__m256d);          // glibc libmvec, 4 lanes, AVX2
extern "C" __m256d Sleef_expd4_u10avx2(__m256d);   // SLEEF, 1-ulp class, AVX2

namespace {

using math_kernel::benchmarks::unary_function;

// The two array sizes: 4096 elements (in and out within L2) and 10^6 (8 MB
// each way, beyond L2: the figures include the memory traffic).
constexpr std::size_t small_array = math_kernel::benchmarks::arguments_per_path;  // 4096
constexpr std::size_t large_array = 1000000;
static_assert(small_array % 4 == 0 && large_array % 4 == 0, "the four-lane peers take whole vectors");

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

std::vector<double> mixed_arguments(std::size_t count) {
    std::vector<double> arguments(count);
    for (std::size_t i = 0; i < count; ++i) {
        arguments[i] = std::bit_cast<double>(math_kernel::verification::stream_argument_bits(i));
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
void batch(benchmark::State& state, std::int64_t target, std::vector<double> arguments) {
    hwy::SetSupportedTargetsForTest(0);
    if (target != 0 && (hwy::SupportedTargets() & target) == 0) {
        state.SkipWithError((std::string("this CPU (or OS) does not support ") + hwy::TargetName(target)).c_str());
        for (auto _ : state) {
        }
        return;
    }
    hwy::SetSupportedTargetsForTest(target);
    std::vector<double> results(arguments.size());
    __ieee754_exp_batch(arguments.data(), results.data(), arguments.size());
    for (auto _ : state) {
        __ieee754_exp_batch(arguments.data(), results.data(), arguments.size());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(results.data());
    hwy::SetSupportedTargetsForTest(0);
    set_counters(state, arguments.size());
}

using vector_function = __m256d (*)(__m256d);

__attribute__((target("avx2"))) __attribute__((noinline)) void four_lane_pass(vector_function f, const double* x,
                                                                              double* y, std::size_t n) {
    for (std::size_t i = 0; i < n; i += 4) {
        _mm256_storeu_pd(y + i, f(_mm256_loadu_pd(x + i)));
    }
}

// A peer's four-lane AVX2 function in a loop over the array, 4 elements per
// call; called through a pointer read from a volatile, like the scalar peers.
void four_lane_loop(benchmark::State& state, vector_function f_static, std::vector<double> arguments) {
    if (!__builtin_cpu_supports("avx2")) {
        state.SkipWithError("this CPU does not support AVX2");
        for (auto _ : state) {
        }
        return;
    }
    volatile vector_function hidden = f_static;
    const vector_function f = hidden;
    std::vector<double> results(arguments.size());
    for (auto _ : state) {
        four_lane_pass(f, arguments.data(), results.data(), arguments.size());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(results.data());
    set_counters(state, arguments.size());
}

struct target_case {
    const char* name;
    std::int64_t target;
};

}  // namespace

int main(int argc, char** argv) {
    const struct {
        const char* name;
        std::vector<double> arguments;
    } arrays[] = {{"general", general_arguments(small_array)},
                  {"mixed", mixed_arguments(small_array)},
                  {"general_1e6", general_arguments(large_array)},
                  {"mixed_1e6", mixed_arguments(large_array)}};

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

    for (const auto& array : arrays) {
        const std::string prefix = std::string("batch/") + array.name + "/";
        benchmark::RegisterBenchmark((prefix + "math_kernel_loop").c_str(), scalar_loop,
                                     static_cast<unary_function>(&__ieee754_exp), array.arguments);
        benchmark::RegisterBenchmark((prefix + "libm_loop").c_str(), scalar_loop,
                                     static_cast<unary_function>(&::exp), array.arguments);
        for (const auto& t : targets) {
            benchmark::RegisterBenchmark((prefix + t.name).c_str(), batch, t.target, array.arguments);
        }
        benchmark::RegisterBenchmark((prefix + "libmvec_avx2").c_str(), four_lane_loop, &_ZGVdN4v_exp,
                                     array.arguments);
        benchmark::RegisterBenchmark((prefix + "sleef_avx2_u10").c_str(), four_lane_loop, &Sleef_expd4_u10avx2,
                                     array.arguments);
    }
    // The parts of the mixed arrays' work, and arrays of values in intervals,
    // for the batch kernels, the scalar loop and libmvec.
    const struct {
        const char* name;
        std::vector<double> arguments;
    } parts[] = {{"above_fast", above_fast_arguments(small_array)},
                 {"subnormal", subnormal_arguments(small_array)},
                 {"small", interval_arguments(-0.3, 0.3, small_array)},
                 {"unit", interval_arguments(-1.0, 1.0, small_array)},
                 {"decay", interval_arguments(-10.0, 0.0, small_array)},
                 {"wide", interval_arguments(-30.0, 30.0, small_array)},
                 // [-1, 1] as the npm package's benchmark (scripts/bench-js) passes it.
                 {"unit_1e6", interval_arguments(-1.0, 1.0, large_array)}};
    for (const auto& array : parts) {
        const std::string prefix = std::string("batch/") + array.name + "/";
        benchmark::RegisterBenchmark((prefix + "math_kernel_loop").c_str(), scalar_loop,
                                     static_cast<unary_function>(&__ieee754_exp), array.arguments);
        for (const auto& t : targets) {
            if (t.target != HWY_SCALAR) {
                benchmark::RegisterBenchmark((prefix + t.name).c_str(), batch, t.target, array.arguments);
            }
        }
        benchmark::RegisterBenchmark((prefix + "libmvec_avx2").c_str(), four_lane_loop, &_ZGVdN4v_exp,
                                     array.arguments);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
