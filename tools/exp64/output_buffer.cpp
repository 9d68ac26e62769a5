// SPDX-License-Identifier: MIT
#include "output_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace exp64 {

// Collects output in a fixed block of memory and passes it to the descriptor in large pieces.
// append() fills the block and flush() hands it to write_all, which advances past each short write
// until nothing is left or a write fails; an empty range makes no system call.
void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "cannot write the output");
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

output_buffer::output_buffer(int fd, std::size_t capacity) : fd_(fd), data_(capacity) {}

output_buffer::~output_buffer() {
    try {
        flush();
    } catch (const std::system_error&) {
    }
}

void output_buffer::append(std::string_view text) {
    while (!text.empty()) {
        // Text longer than the free space is split: with capacity 8 and 6 bytes used, 5 bytes go
        // in as 2, a flush, then 3.
        if (used_ == data_.size()) flush();
        const std::size_t n = std::min(text.size(), data_.size() - used_);
        std::memcpy(data_.data() + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void output_buffer::flush() {
    const std::size_t size = used_;
    used_ = 0;  // a failed write is reported once, not again by the destructor
    write_all(fd_, data_.data(), size);
}

}  // namespace exp64
