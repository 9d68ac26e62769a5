// SPDX-License-Identifier: MIT
// The WebAssembly module of the math-kernel npm package: the library's
// __ieee754_exp, its batch kernel over an array (built for SIMD128), and the
// reproducibility stream's arguments, nothing else. It imports nothing and
// has no C library; the JavaScript side (lib/math_kernel.js) copies arrays
// in and out of the one buffer exported here.
#include <wasm_simd128.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "math_kernel.h"
#include "math_kernel_batch.h"
#include "result_stream.h"  // the stream's arguments and its one NaN, for arrays that hash the same in every engine

#define PACKAGE_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// 64 KiB of arguments: large enough that the calls from JavaScript cost
// little next to the work, small enough to keep the module at one page of
// data. The loop works in place.
constexpr std::uint32_t array_block = 8192;
alignas(16) std::uint64_t array_bits[array_block];

}  // namespace

PACKAGE_EXPORT("exp") double exp_scalar(double x) { return __ieee754_exp(x); }

PACKAGE_EXPORT("array_buffer") std::uint64_t* array_buffer() { return array_bits; }
PACKAGE_EXPORT("array_block") std::uint32_t array_capacity() { return array_block; }

// array_buffer()[i] = e^array_buffer()[i] for i < count (at most
// array_block()), through the batch kernel, whose bits are the scalar
// routine's. WebAssembly leaves the sign and payload of a NaN produced by
// arithmetic to the engine, so two engines can write different NaN bits for
// the same argument: every NaN is written as the result stream's one,
// 0x7FF8000000000000, so that arrays hash the same everywhere. That pass
// reads and writes integers, so no NaN passes through a floating-point load
// or store on the way out.
PACKAGE_EXPORT("exp_array") void exp_array(std::uint32_t count) {
    const std::uint32_t n = count < array_block ? count : array_block;
    auto* values = reinterpret_cast<double*>(array_bits);
    __ieee754_exp_batch(values, values, n);
    // stream_encoding (result_stream.h) two lanes at a time, and on the odd
    // last element itself. Its comparison of the magnitude is unsigned, which
    // SIMD128 lacks for 64-bit lanes: Clang's vectorisation of it takes each
    // lane out of the vector and back. A magnitude is below 2^63, so the
    // signed comparison here is the same test. The masked magnitude passes
    // through an empty asm, or LLVM, which knows it is not negative, turns
    // the comparison back into the unsigned one. Only vectors that hold a
    // NaN are stored: the others are left as the kernel wrote them.
    const v128_t magnitude_mask = wasm_i64x2_splat(INT64_MAX);
    const v128_t infinity = wasm_i64x2_splat(static_cast<std::int64_t>(0x7FF0000000000000u));
    const v128_t canonical_nan = wasm_i64x2_splat(static_cast<std::int64_t>(math_kernel::verification::canonical_nan_bits));
    std::uint32_t i = 0;
    // Unrolled: the engine checks for interrupts at every iteration.
#pragma clang loop unroll_count(8)
    for (; i + 2 <= n; i += 2) {
        const v128_t bits = wasm_v128_load(array_bits + i);
        v128_t magnitude = wasm_v128_and(bits, magnitude_mask);
        __asm__("" : "+r"(magnitude));
        const v128_t nan = wasm_i64x2_gt(magnitude, infinity);
        if (wasm_i64x2_bitmask(nan) != 0) {
            wasm_v128_store(array_bits + i, wasm_v128_bitselect(canonical_nan, bits, nan));
        }
    }
    if (i < n) {
        array_bits[i] = math_kernel::verification::stream_encoding(array_bits[i]);
    }
}

// array_buffer()[i] = the encoding of argument first + i of the library's
// reproducibility stream (verification/argument_stream.h), for i < count (at
// most array_block()). `first` is an integer below 2^53, a JavaScript number.
PACKAGE_EXPORT("stream_arguments") void stream_arguments(double first, std::uint32_t count) {
    const std::uint32_t n = count < array_block ? count : array_block;
    const auto index = static_cast<std::uint64_t>(first);
    for (std::uint32_t i = 0; i < n; ++i) {
        array_bits[i] = math_kernel::verification::stream_argument_bits(index + i);
    }
}
