// SPDX-License-Identifier: MIT
// Throughput and latency of e^x on each path, for this library and its peers.
//
// Throughput: independent calls over a 4096-entry array of arguments, so the
// processor may overlap as many calls as its resources allow.
// Latency: every argument depends on the previous result,
//     x = a[i] + y * zero,   y = f(x),
// with zero read from a volatile once before the loop. The product is +0 for
// every finite y (and NaN stays NaN on the NaN path), so the arguments are
// those of the array, yet the processor must wait for y before it can start
// the next call: the time per call is the latency of f plus one
// multiplication and one addition.
//
// Both report per_call (seconds per call). op_latency.cpp, in the same binary,
// measures the latency of single instructions, among them the binary64
// addition whose latency in cycles is known, so that the times of one run can
// be converted to cycles without hardware counters.

#include "path_arguments.h"
#include "evaluate_each.h"
#include "peers.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using math_kernel::benchmarks::arguments_per_path;
using math_kernel::benchmarks::unary_function;

void set_per_call(benchmark::State& state) {
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(arguments_per_path),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void throughput(benchmark::State& state, unary_function f_static, std::vector<double> arguments) {
    math_kernel::benchmarks::evaluate_each(state, f_static, arguments);
    set_per_call(state);
}

volatile double volatile_zero = 0.0;

void latency(benchmark::State& state, unary_function f_static, std::vector<double> arguments) {
    const unary_function f = math_kernel::benchmarks::opaque(f_static);
    const double zero = volatile_zero;
    double y = 0.0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            y = f(arguments[i] + y * zero);
        }
    }
    benchmark::DoNotOptimize(y);
    set_per_call(state);
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& path : math_kernel::benchmarks::paths) {
        const std::vector<double> arguments = math_kernel::benchmarks::path_arguments(path);
        for (const auto& peer : math_kernel::benchmarks::peers()) {
            const std::string suffix = std::string(path.name) + "/" + std::string(peer.name);
            benchmark::RegisterBenchmark(("throughput/" + suffix).c_str(), throughput, peer.function, arguments);
            benchmark::RegisterBenchmark(("latency/" + suffix).c_str(), latency, peer.function, arguments);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
