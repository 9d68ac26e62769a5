// SPDX-License-Identifier: MIT
#include "probe_results.h"

#include <bit>
#include <vector>

#include "hex_digits.h"
#include "probe_evaluation.h"

namespace repro_oracle {
namespace {

// Reads one line of probe text into an operation, its operands and its result, computes the same
// operation through the MPFR object, and decides whether the two results agree. Results of every
// kind travel as 64-bit integers, so the operation must go with them to tell a binary64 encoding
// from an int32 pattern or a 0/1. Output text is cut from the line the probe's own formatter
// builds, which keeps reading and writing in one format.
double as_double(std::uint64_t bits) { return std::bit_cast<double>(bits); }
std::uint64_t as_bits(double v) { return std::bit_cast<std::uint64_t>(v); }

bool is_blank_char(char ch) { return ch == ' ' || ch == '\t'; }

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank_char(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_blank_char(text[i])) ++i;
        // Trailing blanks leave i equal to start at the end of the text; the guard keeps them from
        // adding an empty word, which would upset the word count.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// "0x" and exactly `digits` hex digits.
std::optional<std::uint64_t> read_fixed_hex(std::string_view word, std::size_t digits) {
    // The length is tested first, so indexing word[0] and word[1] is in range even for an empty
    // word.
    if (word.size() != digits + 2 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) return std::nullopt;
    std::uint64_t v = 0;
    for (const char ch : word.substr(2)) {
        const int d = math_kernel::verification::hex_digit_value(ch);
        if (d < 0) return std::nullopt;
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    return v;
}

bool is_comparison(operation op) { return op == operation::less || op == operation::greater; }
bool is_conversion(operation op) { return op == operation::to_int32 || op == operation::from_int32; }

// Masking drops the sign, and the strict comparison leaves out infinity: 0xFFF8000000000000
// becomes 0x7FF8000000000000 and counts, 0xFFF0000000000000 does not.
bool is_nan(std::uint64_t bits) { return (bits & 0x7FFFFFFFFFFFFFFFu) > 0x7FF0000000000000u; }

// The probe's own line for `c` and `result`, without its newline.
std::string formatted(const probe_case& c, std::uint64_t result) {
    char line[math_kernel::probe::max_line_length];
    const std::size_t n = math_kernel::probe::format_line(c, result, line);
    return std::string(line, n - 1);
}

}  // namespace

bool is_blank(std::string_view text) {
    for (const char ch : text) {
        if (!is_blank_char(ch) && ch != '\n' && ch != '\r') return false;
    }
    return true;
}

std::optional<probe_line> parse_probe_line(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const std::vector<std::string_view> words = words_of(text);
    if (words.size() != 4) return std::nullopt;
    probe_line line{};
    if (!math_kernel::probe::parse_case(text.data(), text.data() + text.size(), line.c)) return std::nullopt;
    // The probe's parser looks only at the first character of a conversion's
    // unused operand.
    if (is_conversion(line.c.op) && words[2] != "-") return std::nullopt;
    const std::string_view result = words[3];
    if (is_comparison(line.c.op)) {
        if (result != "0" && result != "1") return std::nullopt;
        line.result = result == "1" ? 1 : 0;
        return line;
    }
    // Eight digits keep a to_int32 result below 2^32, the same range ieee_result returns.
    const std::optional<std::uint64_t> value = read_fixed_hex(result, line.c.op == operation::to_int32 ? 8 : 16);
    if (!value) return std::nullopt;
    line.result = *value;
    return line;
}

std::uint64_t ieee_result(const probe_case& c, binary64_mpfr& f) {
    const double a = as_double(c.a);
    const double b = as_double(c.b);
    switch (c.op) {
        case operation::add: return as_bits(f.add(a, b));
        case operation::sub: return as_bits(f.sub(a, b));
        case operation::mul: return as_bits(f.mul(a, b));
        case operation::div: return as_bits(f.div(a, b));
        case operation::less: return f.less(a, b) ? 1 : 0;
        case operation::greater: return f.greater(a, b) ? 1 : 0;
        // Going through uint32_t zero-extends the value: -2147483647 becomes 0x80000001, where a
        // direct widening would give 0xFFFFFFFF80000001 and never match a parsed line.
        case operation::to_int32: return static_cast<std::uint32_t>(f.truncate_to_int32(a));
        case operation::from_int32: break;
    }
    // The integer operand sits in the low 32 bits of c.a: 0xffffffff is read as -1 and gives
    // 0xbff0000000000000.
    return as_bits(f.from_int32(static_cast<std::int32_t>(static_cast<std::uint32_t>(c.a))));
}

bool same_result(operation op, std::uint64_t platform, std::uint64_t ieee) {
    if (platform == ieee) return true;
    // Outside the NaN case the bits must be identical, so +0 and -0 count as different results.
    const bool binary64_result = !is_comparison(op) && op != operation::to_int32;
    return binary64_result && is_nan(platform) && is_nan(ieee);
}

std::string case_text(const probe_case& c) {
    const std::string line = formatted(c, 0);
    // The 0 is only a filler result; cutting at the last space removes it.
    return line.substr(0, line.rfind(' '));
}

std::string result_text(operation op, std::uint64_t result) {
    // Zero operands suffice, since op selects the result's form and everything before the last
    // space is dropped.
    const std::string line = formatted({op, 0, 0}, result);
    return line.substr(line.rfind(' ') + 1);
}

}  // namespace repro_oracle
