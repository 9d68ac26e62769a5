// SPDX-License-Identifier: MIT
// libFuzzer target for exp64's command line: the fuzzer's bytes are split at
// NUL bytes into the words of an argv, and read_command_line must give a
// clear error or a correct reading, never a crash or a silent acceptance of a
// value nobody wrote. Besides crashes and sanitizer reports it traps when:
// - a reading is accepted but a value it holds is not spelt, exactly and in
//   its canonical form, after its option in the words ("--round 2" read as
//   down, "--stream 010" read as 8);
// - the numbers to evaluate do not stand among the words, in order;
// - help or version text comes without a word that asks for it;
// - a refusal has no message, or an exit status other than 2.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// The words before "--", where options can stand.
std::vector<std::string_view> option_region(const std::vector<std::string>& words) {
    std::vector<std::string_view> region;
    for (const std::string& w : words) {
        if (w == "--") break;
        region.emplace_back(w);
    }
    return region;
}

// `option` followed by the word `value`, or the word "option=value".
bool spelt(const std::vector<std::string_view>& region, std::string_view option, std::string_view value) {
    for (std::size_t i = 0; i < region.size(); ++i) {
        if (region[i] == option && i + 1 < region.size() && region[i + 1] == value) return true;
        if (region[i].size() == option.size() + 1 + value.size() && region[i].starts_with(option) &&
            region[i][option.size()] == '=' && region[i].ends_with(value)) {
            return true;
        }
    }
    return false;
}

bool contains(const std::vector<std::string_view>& region, std::string_view word) {
    for (std::string_view w : region) {
        if (w == word) return true;
    }
    return false;
}

// Every word of `needles` among `haystack`, in order.
bool subsequence(const std::vector<std::string>& needles, const std::vector<std::string>& haystack) {
    std::size_t at = 0;
    for (const std::string& n : needles) {
        while (at < haystack.size() && haystack[at] != n) ++at;
        if (at == haystack.size()) return false;
        ++at;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t i = 0; i < size && words.size() < 24; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (words.size() < 24) words.push_back(word);

    std::vector<const char*> argv{"exp64"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    const exp64::command_line_result r = exp64::read_command_line(static_cast<int>(argv.size() - 1), argv.data());
    const std::vector<std::string_view> region = option_region(words);

    if (r.parsed) {
        const exp64::options& o = *r.parsed;
        check(r.exit_status == 0 && r.standard_output.empty() && r.standard_error.empty());
        if (o.stream_count) check(spelt(region, "--stream", std::to_string(*o.stream_count)));
        for (const auto& named : exp64::rounding_directions) {
            if (named.mode == o.mode && named.mode != exp64::rounding::nearest) {
                check(spelt(region, "--round", named.name));
            }
        }
        for (const auto& named : exp64::format_names) {
            if (named.format == o.format && named.format != exp64::output_format::text) {
                check(spelt(region, "--format", named.name));
            }
        }
        if (o.show_flags) check(contains(region, "--flags"));
        if (o.show_ulps) check(contains(region, "--ulp"));
        check(subsequence(o.arguments, words));
    } else if (r.exit_status == 0) {
        check(!r.standard_output.empty() && r.standard_error.empty());
        // "-h" may lead a cluster of short options ("-help"), where it is
        // read first.
        bool asked = contains(region, "--help") || contains(region, "--version");
        for (std::string_view w : region) asked = asked || (w.starts_with("-h") && !w.starts_with("--"));
        check(asked);
    } else {
        check(r.exit_status == 2 && r.standard_output.empty());
        check(!r.standard_error.empty() && r.standard_error.back() == '\n');
    }
    return 0;
}
