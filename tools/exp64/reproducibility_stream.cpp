// Compiled with -frounding-math: the calls run under the caller's direction.
#include "reproducibility_stream.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "argument_stream.h"
#include "math_kernel.h"
#include "output_buffer.h"

namespace exp64 {

std::uint64_t stream_encoding(double result) noexcept {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(result);
    // An all-ones exponent with a non-zero fraction is a NaN, whatever its sign.
    return (bits & 0x7FFFFFFFFFFFFFFFu) > 0x7FF0000000000000u ? 0x7FF8000000000000u : bits;
}

void fill_reproducibility_stream(std::uint64_t first, std::size_t count, unsigned char* out) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        const double x = std::bit_cast<double>(math_kernel::verification::stream_argument_bits(first + i));
        std::uint64_t bits = stream_encoding(__ieee754_exp(x));
        // Little-endian whatever the host's byte order: the stream is a file format.
        for (std::size_t b = 0; b < stream_record_size; ++b) {
            out[i * stream_record_size + b] = static_cast<unsigned char>(bits & 0xFF);
            bits >>= 8;
        }
    }
}

void write_reproducibility_stream(std::uint64_t count, int fd) {
    constexpr std::size_t block = 1 << 16;  // entries per write
    std::vector<unsigned char> bytes(block * stream_record_size);
    for (std::uint64_t first = 0; first < count; first += block) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block, count - first));
        fill_reproducibility_stream(first, n, bytes.data());
        write_all(fd, reinterpret_cast<const char*>(bytes.data()), n * stream_record_size);
    }
}

}  // namespace exp64
