// SPDX-License-Identifier: MIT
// Prints e^x and its encoding for each argument on the command line.
//
//   exp_example 1 -708.39 0x1p-30 inf
//   1 -> 2.7182818284590455 (0x4005BF0A8B14576A)
//   ...
#include <bit>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "math_kernel.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s X [X...]   (decimal or hex-float, as strtod reads them)\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        errno = 0;
        const double x = std::strtod(argv[i], &end);
        if (end == argv[i] || *end != '\0') {
            std::fprintf(stderr, "%s: not a number: '%s'\n", argv[0], argv[i]);
            status = 1;
            continue;
        }
        const double y = __ieee754_exp(x);
        // The shortest decimal that reads back to the same bits, then the bits.
        char text[32];
        const auto written = std::to_chars(text, text + sizeof text, y);
        std::printf("%s -> %.*s (0x%016llX)\n", argv[i], static_cast<int>(written.ptr - text), text,
                    static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(y)));
    }
    return status;
}
