#include "quoting.h"

namespace exp64 {

std::string quote_text(std::string_view text, std::size_t limit) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string q = "\"";
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\') {
            q += static_cast<char>(u);
        } else {
            q += "\\x";
            q += digits[u >> 4];
            q += digits[u & 0xF];
        }
    }
    q += text.size() > limit ? "\"..." : "\"";
    return q;
}

}  // namespace exp64
