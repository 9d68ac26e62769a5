// SPDX-License-Identifier: MIT
// Calls one function on one path's arguments many times, for counting
// instructions under callgrind (scripts/instructions):
//
//     exp_instruction_driver FUNCTION PATH PASSES
//
// FUNCTION is math_kernel, libm, sleef_u10, or none (a function that returns
// its argument). Only calls_on_path() is measured (--toggle-collect), and the
// run with none is subtracted, so what remains is the instructions executed
// inside the function, less the single ret of the empty one.

#include "path_arguments.h"
#include "peers.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

[[gnu::noinline]] double none(double x) { return x; }

}  // namespace

extern "C" [[gnu::noinline]] double calls_on_path(math_kernel::benchmarks::unary_function f,
                                                  const double* arguments, std::size_t n, long passes) {
    double sum = 0.0;
    for (long pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            sum += f(arguments[i]);
        }
    }
    return sum;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FUNCTION PATH PASSES\n", argv[0]);
        return 2;
    }
    const std::string_view function_name = argv[1];
    const std::string_view path_name = argv[2];
    const long passes = std::atol(argv[3]);

    math_kernel::benchmarks::unary_function f = nullptr;
    if (function_name == "none") {
        f = &none;
    }
    for (const auto& peer : math_kernel::benchmarks::peers()) {
        if (peer.name == function_name) {
            f = peer.function;
        }
    }
    const math_kernel::benchmarks::path_info* path = nullptr;
    for (const auto& p : math_kernel::benchmarks::paths) {
        if (p.name == path_name) {
            path = &p;
        }
    }
    if (f == nullptr || path == nullptr || passes <= 0) {
        std::fprintf(stderr, "unknown function or path, or PASSES <= 0\n");
        return 2;
    }
    const std::vector<double> arguments = math_kernel::benchmarks::path_arguments(*path);
    f = math_kernel::benchmarks::opaque(f);
    f(arguments[0]);  // outside the measured function: lazy binding, first-touch
    const double sum = calls_on_path(f, arguments.data(), arguments.size(), passes);
    std::printf("%s %s calls=%ld sum=%a\n", argv[1], argv[2], passes * static_cast<long>(arguments.size()), sum);
    return 0;
}
