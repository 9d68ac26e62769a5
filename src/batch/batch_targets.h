// SPDX-License-Identifier: MIT
// The instruction sets the batch kernels are compiled for, chosen among at
// run time: SSE4, AVX2 and AVX-512 on x86; NEON and SVE on aarch64; SIMD128
// on WebAssembly (one set, chosen at compile time); and, on every target, a
// fallback that calls the scalar routine per element.
//
// Include this before any Highway header, in the library and in anything
// that wants to know the library's set (the tests): the selection is made by
// the preprocessor, from the compiler's own target macros.
#ifndef MATH_KERNEL_BATCH_TARGETS_H
#define MATH_KERNEL_BATCH_TARGETS_H

#if defined(HWY_DISABLED_TARGETS)
#error "math_kernel_batch: HWY_DISABLED_TARGETS is chosen by batch_targets.h; do not define it for this library."
#endif

// Excluded: SSSE3 (no 64-bit integer comparison, which the regime selection
// uses; such CPUs take the fallback), the wider or newer variants of AVX-512
// and SVE (no gain for binary64 arithmetic that AVX-512 and SVE lack), and
// targets whose kernels have not been verified (RVV, PPC8, WASM_EMU256).
// WASM (SIMD128) is the npm package's, built by js/wasm and checked in
// every engine of its matrix rows. The names are expanded where Highway
// uses them, after it has defined them.
#define HWY_DISABLED_TARGETS \
    (HWY_SSSE3 | HWY_AVX3_DL | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV | HWY_PPC8 | HWY_WASM_EMU256)

#endif  // MATH_KERNEL_BATCH_TARGETS_H
