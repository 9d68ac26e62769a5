// SPDX-License-Identifier: MIT
// The reproducibility stream: e^x for the first N arguments of the shared
// deterministic argument stream, as raw little-endian binary64 encodings.
//
// Two machines agree bit for bit exactly when their streams are equal bytes,
// so the stream can be compared with cmp or a hash. NaN payloads are the
// platform's business, so every NaN result is written as the default quiet
// NaN 0x7FF8000000000000. The results are computed under the calling thread's
// current rounding direction; nothing here changes it.
#ifndef EXP64_REPRODUCIBILITY_STREAM_H
#define EXP64_REPRODUCIBILITY_STREAM_H

#include <cstddef>
#include <cstdint>

#include "result_stream.h"

namespace exp64 {

using math_kernel::verification::stream_record_size;

// Entries [first, first + count) into `out`, which holds count * 8 bytes.
void fill_reproducibility_stream(std::uint64_t first, std::size_t count, unsigned char* out) noexcept;

// Writes entries [0, count) to a file descriptor. Throws std::system_error
// when the write fails.
void write_reproducibility_stream(std::uint64_t count, int fd);

}  // namespace exp64

#endif  // EXP64_REPRODUCIBILITY_STREAM_H
