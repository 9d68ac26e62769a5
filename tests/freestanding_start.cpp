// SPDX-License-Identifier: MIT
// A program without any library: the C library is not linked, nor libgcc, nor
// the C++ runtime. Its own entry point calls __ieee754_exp on a few
// arguments, compares the result bits with the documented ones, writes one
// line and exits through Linux system calls. x86-64 Linux only.
#include <bit>
#include <cstdint>

#include "math_kernel.h"

namespace {

struct known_result {
    std::uint64_t argument;
    std::uint64_t result;
};

// Round-to-nearest results, one per path through the routine.
constexpr known_result known[] = {
    {0x3E20000000000000, 0x3FF0000000800000},  // 2^-29: tiny
    {0x3FD0000000000000, 0x3FF48B5E3C3E8186},  // 0.25: no reduction
    {0x3FF0000000000000, 0x4005BF0A8B14576A},  // 1: one step
    {0x4059000000000000, 0x48F3494A9B171BF5},  // 100: general reduction
    {0xC086800000000000, 0x0000000993B4DC95},  // -720: subnormal
    {0x40862E42FEFA39F0, 0x7FF0000000000000},  // just above the overflow threshold
    {0xC0874910D52D3052, 0x0000000000000000},  // just below the underflow threshold
    {0xFFF0000000000000, 0x0000000000000000},  // -inf
};

long write_stdout(const char* text, unsigned long length) {
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(1L), "D"(1L), "S"(text), "d"(length)
                     : "rcx", "r11", "memory");
    return result;
}

[[noreturn]] void exit_group(long status) {
    __asm__ volatile("syscall" : : "a"(231L), "D"(status) : "rcx", "r11", "memory");
    __builtin_unreachable();
}

// Appends a small non-negative number to the text at `end`.
char* append_number(char* end, unsigned n) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0) *end++ = digits[--count];
    return end;
}

char* append_text(char* end, const char* text) {
    while (*text != '\0') *end++ = *text++;
    return end;
}

}  // namespace

extern "C" [[noreturn]] void freestanding_main() {
    unsigned exact = 0;
    for (const known_result& k : known) {
        const double y = __ieee754_exp(std::bit_cast<double>(k.argument));
        if (std::bit_cast<std::uint64_t>(y) == k.result) ++exact;
    }
    // A NaN argument gives a NaN.
    const std::uint64_t nan = std::bit_cast<std::uint64_t>(__ieee754_exp(std::bit_cast<double>(0x7FF8000000000000u)));
    const bool nan_ok = (nan & 0x7FF0000000000000u) == 0x7FF0000000000000u && (nan & 0x000FFFFFFFFFFFFFu) != 0;
    const unsigned total = sizeof known / sizeof known[0] + 1;
    exact += nan_ok ? 1 : 0;

    char line[64];
    char* end = append_text(line, "freestanding: ");
    end = append_number(end, exact);
    end = append_text(end, " of ");
    end = append_number(end, total);
    end = append_text(end, " results exact\n");
    write_stdout(line, static_cast<unsigned long>(end - line));
    exit_group(exact == total ? 0 : 1);
}

// The entry point: the kernel leaves the stack 16-byte aligned; a call then
// gives freestanding_main the alignment every function expects.
__asm__(".text\n"
        ".globl _start\n"
        "_start:\n"
        "    xorl %ebp, %ebp\n"
        "    andq $-16, %rsp\n"
        "    call freestanding_main\n"
        "    hlt\n");
