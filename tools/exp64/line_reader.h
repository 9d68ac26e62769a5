// SPDX-License-Identifier: MIT
// Splits a byte stream into lines in constant memory.
//
// Input is read in large blocks and lines are handed out as views into the
// block, so no line costs an allocation or a copy. A line longer than the
// limit is not kept: the reader skips to its end and reports it as overlong
// with its first bytes, and the lines around it come through untouched.
// Bytes are bytes: NUL and any other value are ordinary line content.
#ifndef EXP64_LINE_READER_H
#define EXP64_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace exp64 {

struct input_line {
    std::string_view text;  // without the '\n'; for an overlong line, its first bytes
    std::uint64_t number;   // 1-based
    bool overlong;
    std::uint64_t length;   // of the whole line, in bytes
};

class line_reader {
public:
    // Fills up to `capacity` bytes of `buffer` and returns how many it wrote;
    // 0 means the end of the input. Reports errors by throwing.
    using source = std::function<std::size_t(char* buffer, std::size_t capacity)>;

    static constexpr std::size_t default_max_line_length = 65536;
    static constexpr std::size_t overlong_prefix_length = 48;

    explicit line_reader(source input, std::size_t max_line_length = default_max_line_length,
                         std::size_t block_size = 1 << 20);

    // The next line, valid until the next call; false at the end of the input.
    // A final line without '\n' is still a line.
    bool next(input_line& line);

private:
    bool fill();

    source input_;
    std::size_t max_line_length_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;  // unconsumed bytes are [begin_, end_)
    std::size_t end_ = 0;
    bool at_end_ = false;
    std::uint64_t line_number_ = 0;
    char overlong_prefix_[overlong_prefix_length];
};

// A source that reads a file descriptor, retrying interrupted reads.
line_reader::source file_descriptor_source(int fd);

}  // namespace exp64

#endif  // EXP64_LINE_READER_H
