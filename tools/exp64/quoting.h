// SPDX-License-Identifier: MIT
// User text inside exp64's messages.
#ifndef EXP64_QUOTING_H
#define EXP64_QUOTING_H

#include <cstddef>
#include <string>
#include <string_view>

namespace exp64 {

// The text in double quotes: at most `limit` bytes (then "..." after the
// closing quote), bytes outside printable ASCII, '"' and '\' as \xHH, so that
// NULs and binary garbage stay visible and harmless on a terminal.
std::string quote_text(std::string_view text, std::size_t limit = 64);

}  // namespace exp64

#endif  // EXP64_QUOTING_H
