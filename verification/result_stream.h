// SPDX-License-Identifier: MIT
// The result stream: e^x for arguments [first, first + count) of the shared
// argument stream, as 8-byte little-endian binary64 encodings.
//
// Two builds agree bit for bit exactly when their streams are equal bytes, so
// a stream can be compared with cmp or summarised by a hash. NaN payloads are
// the platform's business, so every NaN result is written as the default
// quiet NaN 0x7FF8000000000000. The byte order is fixed whatever the host's,
// because the stream is a file format.
//
// Header-only and free of the C library, so that the same code fills the
// stream in hosted programs, in the MPFR model and in a freestanding
// WebAssembly module.
#ifndef MATH_KERNEL_RESULT_STREAM_H
#define MATH_KERNEL_RESULT_STREAM_H

#include <bit>
#include <cstddef>
#include <cstdint>

#include "argument_stream.h"

namespace math_kernel::verification {

inline constexpr std::size_t stream_record_size = 8;
inline constexpr std::uint64_t canonical_nan_bits = 0x7FF8000000000000u;

// The stream entry for a result: an all-ones exponent with a non-zero
// fraction is a NaN, whatever its sign.
constexpr std::uint64_t stream_encoding(std::uint64_t result_bits) noexcept {
    return (result_bits & 0x7FFFFFFFFFFFFFFFu) > 0x7FF0000000000000u ? canonical_nan_bits : result_bits;
}

inline void put_little_endian(std::uint64_t bits, unsigned char* out) noexcept {
    for (std::size_t b = 0; b < stream_record_size; ++b) {
        out[b] = static_cast<unsigned char>(bits & 0xFF);
        bits >>= 8;
    }
}

inline std::uint64_t get_little_endian(const unsigned char* in) noexcept {
    std::uint64_t bits = 0;
    for (std::size_t b = stream_record_size; b-- > 0;) bits = (bits << 8) | in[b];
    return bits;
}

// Entries [first, first + count) of the stream of `exp` into `out`, which
// holds count * 8 bytes. `exp` maps a double to a double: the library, or a
// model of it.
template <typename Exp>
void fill_result_stream(std::uint64_t first, std::size_t count, unsigned char* out, Exp&& exp) {
    for (std::size_t i = 0; i < count; ++i) {
        const double x = std::bit_cast<double>(stream_argument_bits(first + i));
        put_little_endian(stream_encoding(std::bit_cast<std::uint64_t>(exp(x))), out + i * stream_record_size);
    }
}

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_RESULT_STREAM_H
