// SPDX-License-Identifier: MIT
// Line splitting across block boundaries, overlong lines, and bytes that are
// not text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "line_reader.h"

namespace {

using exp64::input_line;
using exp64::line_reader;

// A source that hands out `input` at most `chunk` bytes at a time, as a pipe
// may.
line_reader::source chunked(const std::string& input, std::size_t chunk) {
    return [&input, chunk, offset = std::size_t{0}](char* buffer, std::size_t capacity) mutable {
        const std::size_t n = std::min({chunk, capacity, input.size() - offset});
        std::memcpy(buffer, input.data() + offset, n);
        offset += n;
        return n;
    };
}

struct seen {
    std::string text;
    std::uint64_t number;
    bool overlong;
    std::uint64_t length;
    bool operator==(const seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const seen& s) {
    return out << s.number << (s.overlong ? " overlong " : " ") << s.length << " \"" << s.text << '"';
}

std::vector<seen> read_all(const std::string& input, std::size_t chunk, std::size_t max_line, std::size_t block) {
    line_reader reader(chunked(input, chunk), max_line, block);
    std::vector<seen> lines;
    input_line line;
    while (reader.next(line)) lines.push_back({std::string(line.text), line.number, line.overlong, line.length});
    return lines;
}

TEST(LineReader, SplitsLinesWhateverTheChunkAndBlockSizes) {
    const std::string input = std::string("1\n\n22\r\n") + std::string("a\0b", 3) + "\n\xFF\xFE\n333\n4444";
    const std::vector<seen> expected = {
        {"1", 1, false, 1},      {"", 2, false, 0},      {"22\r", 3, false, 3},     {std::string("a\0b", 3), 4, false, 3},
        {"\xFF\xFE", 5, false, 2}, {"333", 6, false, 3}, {"4444", 7, false, 4},  // the last line has no '\n'
    };
    for (std::size_t chunk : {1, 2, 3, 5, 64}) {
        for (std::size_t block : {1, 4, 1024}) {
            EXPECT_EQ(read_all(input, chunk, 8, block), expected) << "chunk " << chunk << ", block " << block;
        }
    }
}

// An overlong line is reported once, by its first bytes and full length, and
// the lines around it come through whole, also when it ends the input.
TEST(LineReader, OverlongLinesAreReportedAndSkipped) {
    const std::string long_line(100, 'x');
    const std::string input = "1\n" + long_line + "\n12345678\n123456789\n2\n" + long_line;
    const std::vector<seen> expected = {
        {"1", 1, false, 1},
        {"xxxxxxxx", 2, true, 100},
        {"12345678", 3, false, 8},  // exactly the limit
        {"12345678", 4, true, 9},
        {"2", 5, false, 1},
        {"xxxxxxxx", 6, true, 100},
    };
    for (std::size_t chunk : {1, 7, 4096}) {
        EXPECT_EQ(read_all(input, chunk, 8, 16), expected) << "chunk " << chunk;
    }
}

TEST(LineReader, EmptyInputHasNoLines) {
    EXPECT_TRUE(read_all("", 16, 8, 16).empty());
    EXPECT_EQ(read_all("\n", 16, 8, 16), (std::vector<seen>{{"", 1, false, 0}}));
}

}  // namespace
