// The WebAssembly module of the math-kernel npm package: the library's
// __ieee754_exp and a loop over an array, nothing else. It imports nothing
// and has no C library; the JavaScript side (lib/math_kernel.js) copies
// arrays in and out of the one buffer exported here.
#include <bit>
#include <cstdint>

#include "math_kernel.h"
#include "result_stream.h"  // the stream's one NaN, for arrays that hash the same in every engine

#define PACKAGE_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// 64 KiB of arguments: large enough that the calls from JavaScript cost
// little next to the work, small enough to keep the module at one page of
// data. The loop works in place.
constexpr std::uint32_t array_block = 8192;
alignas(8) std::uint64_t array_bits[array_block];

}  // namespace

PACKAGE_EXPORT("exp") double exp_scalar(double x) { return __ieee754_exp(x); }

PACKAGE_EXPORT("array_buffer") std::uint64_t* array_buffer() { return array_bits; }
PACKAGE_EXPORT("array_block") std::uint32_t array_capacity() { return array_block; }

// array_buffer()[i] = e^array_buffer()[i] for i < count (at most
// array_block()). WebAssembly leaves the sign and payload of a NaN produced
// by arithmetic to the engine, so two engines can write different NaN bits
// for the same argument: every NaN is written as the result stream's one,
// 0x7FF8000000000000, so that arrays hash the same everywhere. The loads and
// stores are of integers, so no NaN passes through a floating-point load or
// store.
PACKAGE_EXPORT("exp_array") void exp_array(std::uint32_t count) {
    const std::uint32_t n = count < array_block ? count : array_block;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint64_t y = std::bit_cast<std::uint64_t>(__ieee754_exp(std::bit_cast<double>(array_bits[i])));
        array_bits[i] = math_kernel::verification::stream_encoding(y);
    }
}
