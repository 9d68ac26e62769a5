// SPDX-License-Identifier: MIT
// The wasm32 row of the reproducibility matrix: what exp_stream and
// platform_probe compute, as a WebAssembly module without imports.
// run_row.mjs is the program around it: it reads the command line and
// stdin, copies bytes into and out of the module's memory and writes them
// to stdout or stderr. Every number and every line of text is made here, by
// the same code as in the native programs (fill_result_stream,
// probe_case_at, evaluate, format_line, parse_case), so the bytes are theirs.
//
// Each function works on a buffer in the module's memory whose address it
// also exports, and returns how many bytes it wrote there.
#include <cstddef>
#include <cstdint>

#include "math_kernel.h"
#include "probe_evaluation.h"
#include "result_stream.h"

#define ROW_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

using namespace math_kernel;

// The native stream's block, 128 KiB a call.
constexpr std::uint32_t stream_block = 1 << 14;
alignas(8) unsigned char stream_bytes[stream_block * verification::stream_record_size];

constexpr std::uint32_t probe_block = 1024;
char probe_text[probe_block * probe::max_line_length];

// platform_probe --check reads stdin with fgets into a 256-byte array: a line
// comes in pieces of at most 255 bytes, each handled, and counted, as a line.
constexpr std::uint32_t check_piece_capacity = 255;
char check_piece[check_piece_capacity + 1];
// The error message: its prefix, a line number and the piece.
char check_text[128 + check_piece_capacity];
std::uint64_t check_line_number = 0;

std::uint32_t min(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }

char* put_text(const char* s, char* out) {
    while (*s != '\0') *out++ = *s++;
    return out;
}

char* put_decimal(std::uint64_t n, char* out) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

}  // namespace

// exp_stream: entries [first, first + count) of the result stream, at most
// stream_block() of them, into stream_buffer(). Returns the bytes written.
ROW_EXPORT("stream_buffer") unsigned char* stream_buffer() { return stream_bytes; }
ROW_EXPORT("stream_block") std::uint32_t stream_capacity() { return stream_block; }
ROW_EXPORT("fill_stream") std::uint32_t fill_stream(std::uint64_t first, std::uint32_t count) {
    const std::uint32_t n = min(count, stream_block);
    verification::fill_result_stream(first, n, stream_bytes, [](double x) { return __ieee754_exp(x); });
    return n * static_cast<std::uint32_t>(verification::stream_record_size);
}

// platform_probe: the lines of built-in cases [first, first + count), at most
// probe_block() of them and none past probe_case_count(), into
// probe_buffer(). Returns the bytes written.
ROW_EXPORT("probe_buffer") char* probe_buffer() { return probe_text; }
ROW_EXPORT("probe_block") std::uint32_t probe_capacity() { return probe_block; }
ROW_EXPORT("probe_case_count") std::uint32_t probe_case_count() { return probe::probe_case_count; }
ROW_EXPORT("probe_lines") std::uint32_t probe_lines(std::uint32_t first, std::uint32_t count) {
    char* p = probe_text;
    const std::uint32_t end = min(first + min(count, probe_block), probe::probe_case_count);
    for (std::uint32_t i = first; i < end; ++i) {
        const probe::probe_case c = probe::probe_case_at(i);
        p += probe::format_line(c, probe::evaluate(c), p);
    }
    return static_cast<std::uint32_t>(p - probe_text);
}

// platform_probe --check: the host puts the next piece of stdin, as fgets
// would return it (up to and including a newline, at most
// check_piece_capacity() bytes), at check_piece() and calls check_line with
// its length. The result is in check_text(): a positive n is a line of n
// bytes for stdout, a negative -n a message of n bytes for stderr (the piece
// is not a case), and 0 means a blank line, skipped.
ROW_EXPORT("check_piece") char* check_piece_buffer() { return check_piece; }
ROW_EXPORT("check_piece_capacity") std::uint32_t check_capacity() { return check_piece_capacity; }
ROW_EXPORT("check_text") char* check_text_buffer() { return check_text; }
ROW_EXPORT("check_line") std::int32_t check_line(std::uint32_t piece_length) {
    ++check_line_number;
    // The native program measures the piece with strlen: a NUL ends it.
    const std::uint32_t limit = min(piece_length, check_piece_capacity);
    std::uint32_t length = 0;
    while (length < limit && check_piece[length] != '\0') ++length;
    if (length == 0 || (length == 1 && check_piece[0] == '\n')) return 0;

    probe::probe_case c{};
    if (probe::parse_case(check_piece, check_piece + length, c)) {
        return static_cast<std::int32_t>(probe::format_line(c, probe::evaluate(c), check_text));
    }
    char* p = put_text("platform_probe: line ", check_text);
    p = put_decimal(check_line_number, p);
    p = put_text(" is not a case: ", p);
    for (std::uint32_t i = 0; i < length; ++i) *p++ = check_piece[i];
    if (check_piece[length - 1] != '\n') *p++ = '\n';
    return -static_cast<std::int32_t>(p - check_text);
}
