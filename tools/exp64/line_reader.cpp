// SPDX-License-Identifier: MIT
#include "line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace exp64 {

line_reader::line_reader(source input, std::size_t max_line_length, std::size_t block_size)
    : input_(std::move(input)), max_line_length_(max_line_length), buffer_(max_line_length + block_size) {}

// Moves the unconsumed bytes to the front and reads behind them. Because at
// most max_line_length bytes are ever unconsumed here, at least block_size
// bytes are free for the read.
bool line_reader::fill() {
    if (at_end_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t got = input_(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
        at_end_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool line_reader::next(input_line& line) {
    std::size_t searched = begin_;  // no '\n' in [begin_, searched)
    for (;;) {
        const char* data = buffer_.data();
        const void* newline = std::memchr(data + searched, '\n', end_ - searched);
        if (newline != nullptr) {
            const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(newline) - data);
            if (stop - begin_ <= max_line_length_) {
                line = {std::string_view(data + begin_, stop - begin_), ++line_number_, false, stop - begin_};
                begin_ = stop + 1;
                return true;
            }
        }
        if (end_ - begin_ > max_line_length_) break;  // overlong, with or without its '\n' in view
        const std::size_t kept = end_ - begin_;
        if (!fill()) {
            if (end_ == begin_) return false;
            line = {std::string_view(buffer_.data() + begin_, end_ - begin_), ++line_number_, false, end_ - begin_};
            begin_ = end_;
            return true;
        }
        searched = begin_ + kept;
    }

    // Overlong: keep its first bytes for the message, drop the rest up to and
    // including its '\n'.
    const std::size_t prefix = std::min(overlong_prefix_length, max_line_length_);
    std::memcpy(overlong_prefix_, buffer_.data() + begin_, prefix);
    std::uint64_t length = 0;
    for (;;) {
        const char* data = buffer_.data();
        const void* newline = std::memchr(data + begin_, '\n', end_ - begin_);
        if (newline != nullptr) {
            const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(newline) - data);
            length += stop - begin_;
            begin_ = stop + 1;
            break;
        }
        length += end_ - begin_;
        begin_ = end_;
        if (!fill()) break;
    }
    line = {std::string_view(overlong_prefix_, prefix), ++line_number_, true, length};
    return true;
}

line_reader::source file_descriptor_source(int fd) {
    return [fd](char* buffer, std::size_t capacity) -> std::size_t {
        for (;;) {
            const ssize_t got = ::read(fd, buffer, capacity);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "cannot read the input");
        }
    };
}

}  // namespace exp64
