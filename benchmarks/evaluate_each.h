// SPDX-License-Identifier: MIT
// The throughput loop the benchmarks share for scalar functions.
#ifndef MATH_KERNEL_BENCHMARKS_EVALUATE_EACH_H
#define MATH_KERNEL_BENCHMARKS_EVALUATE_EACH_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "peers.h"

namespace math_kernel::benchmarks {

// results[i] = f(arguments[i]) over the array, once per benchmark
// iteration, with f called through a pointer the compiler cannot see through
// (the system exp is a builtin it would otherwise inline or fold).
inline void evaluate_each(benchmark::State& state, unary_function f_static, const std::vector<double>& arguments) {
    const unary_function f = opaque(f_static);
    std::vector<double> results(arguments.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            results[i] = f(arguments[i]);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(results.data());
}

}  // namespace math_kernel::benchmarks

#endif  // MATH_KERNEL_BENCHMARKS_EVALUATE_EACH_H
