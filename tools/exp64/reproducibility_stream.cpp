// SPDX-License-Identifier: MIT
// Compiled with -frounding-math: the calls run under the caller's direction.
#include "reproducibility_stream.h"

#include <algorithm>
#include <vector>

#include "math_kernel.h"
#include "output_buffer.h"
#include "result_stream.h"

namespace exp64 {

// Produces the stream block by block: the writer fills one reused buffer through
// fill_reproducibility_stream and sends it with write_all before computing the next, so memory use
// does not grow with the count.
void fill_reproducibility_stream(std::uint64_t first, std::size_t count, unsigned char* out) noexcept {
    math_kernel::verification::fill_result_stream(first, count, out, [](double x) { return __ieee754_exp(x); });
}

void write_reproducibility_stream(std::uint64_t count, int fd) {
    constexpr std::size_t block = 1 << 16;  // entries per write
    std::vector<unsigned char> bytes(block * stream_record_size);
    for (std::uint64_t first = 0; first < count; first += block) {
        // The last block may be short: a count of 70000 gives 65536 entries, then 4464.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block, count - first));
        fill_reproducibility_stream(first, n, bytes.data());
        write_all(fd, reinterpret_cast<const char*>(bytes.data()), n * stream_record_size);
    }
}

}  // namespace exp64
