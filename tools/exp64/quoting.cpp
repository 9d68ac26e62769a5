// SPDX-License-Identifier: MIT
#include "quoting.h"

#include "hex_digits.h"

namespace exp64 {

// Builds a printable one-line form of arbitrary bytes. The limit counts input bytes, not output
// characters: 64 NULs become 256 characters between the quotes.
std::string quote_text(std::string_view text, std::size_t limit) {
    std::string q = "\"";
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\') {
            q += static_cast<char>(u);
        } else {
            // There is no terminating NUL here, so append is given the size.
            char escape[4] = {'\\', 'x'};
            math_kernel::verification::write_hex_digits(escape + 2, u, 2);
            q.append(escape, sizeof escape);
        }
    }
    q += text.size() > limit ? "\"..." : "\"";
    return q;
}

}  // namespace exp64
