// SPDX-License-Identifier: MIT
// A large output buffer over a file descriptor: one write per megabyte, not
// per line, and no iostreams or stdio locking in the way.
#ifndef EXP64_OUTPUT_BUFFER_H
#define EXP64_OUTPUT_BUFFER_H

#include <cstddef>
#include <string_view>
#include <vector>

namespace exp64 {

// Writes all of [data, data + size), retrying short and interrupted writes.
// Throws std::system_error when the write fails.
void write_all(int fd, const char* data, std::size_t size);

class output_buffer {
public:
    explicit output_buffer(int fd, std::size_t capacity = 1 << 20);
    ~output_buffer();  // flushes; errors there are lost, so call flush() first
    output_buffer(const output_buffer&) = delete;
    output_buffer& operator=(const output_buffer&) = delete;

    // Room for `size` more bytes, flushing first when needed; `size` must not
    // exceed the capacity. Write into it, then commit() what was written.
    char* reserve(std::size_t size) {
        if (data_.size() - used_ < size) flush();
        return data_.data() + used_;
    }
    void commit(std::size_t size) noexcept { used_ += size; }
    void commit_to(const char* end) noexcept { used_ = static_cast<std::size_t>(end - data_.data()); }

    void append(std::string_view text);
    void append(char c) { *reserve(1) = c; commit(1); }

    void flush();

private:
    int fd_;
    std::vector<char> data_;
    std::size_t used_ = 0;
};

}  // namespace exp64

#endif  // EXP64_OUTPUT_BUFFER_H
