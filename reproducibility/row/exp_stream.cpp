// SPDX-License-Identifier: MIT
// Writes the result stream of __ieee754_exp to stdout: 8 little-endian bytes
// per argument of the shared argument stream, NaNs canonical, under the
// rounding direction given with --round. `exp_stream --round up | sha256sum`
// is the digest a build is compared by.
#include <cstdio>
#include <vector>

#include "math_kernel.h"
#include "result_stream.h"
#include "row_options.h"

int main(int argc, char** argv) {
    using namespace math_kernel;
    row::row_options o;
    if (!row::parse_row_options(argc, argv, "exp_stream", true, false, o)) return row::exit_usage;
    if (!row::apply_rounding_direction(o, "exp_stream")) return row::exit_direction_refused;
    constexpr std::uint64_t block = 1 << 14;
    std::vector<unsigned char> bytes(block * verification::stream_record_size);
    for (std::uint64_t first = 0; first < o.count; first += block) {
        const std::uint64_t n = o.count - first < block ? o.count - first : block;
        verification::fill_result_stream(first, n, bytes.data(), [](double x) { return __ieee754_exp(x); });
        const std::size_t size = n * verification::stream_record_size;
        if (std::fwrite(bytes.data(), 1, size, stdout) != size) {
            std::perror("exp_stream: writing the stream");
            return 1;
        }
    }
    if (std::fflush(stdout) != 0) {
        std::perror("exp_stream: writing the stream");
        return 1;
    }
    return 0;
}
