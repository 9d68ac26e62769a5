// SPDX-License-Identifier: MIT

// Package mathkernel is the math_kernel library's binary64 e^x in pure Go,
// with the library's bits on every GOARCH.
//
// Exp returns, for every argument, the same bits as the C routine
// __ieee754_exp under round-to-nearest (the only rounding direction Go
// has): on amd64 with or without GOAMD64=v3, 386 with SSE2 or soft float,
// arm with GOARM=5 or 7, arm64, ppc64, ppc64le, s390x, riscv64, loong64,
// mips64le and wasm. The results are within 0.9608 ulp of e^x, not always
// correctly rounded; what matters is that they are the same everywhere.
//
// The function is a transcription of the C library's operation sequence
// (src/exp_sequence.h in the repository), operation for operation. Go lets
// the compiler fuse a product and an addition into one fused multiply-add,
// which rounds once instead of twice; it does so on arm64, ppc64, ppc64le,
// s390x, riscv64, loong64 and amd64 with GOAMD64=v3. Every product that
// feeds an addition or a subtraction is therefore converted explicitly,
// float64(a*b), which the language defines to round to binary64 and so
// keeps the product rounded by itself. The tests check the machine code of
// every GOARCH above for fused instructions.
//
// SelfCheck evaluates the library's reproducibility stream and compares its
// SHA-256 with the documented digest, so that a program can check its own
// build on its own machine.
//
// The package uses no cgo, no assembly and no unsafe: it cross-compiles and
// links statically like any pure-Go package.
package mathkernel

// Version is the math_kernel release this module belongs to: the C
// library's version (project() in the repository's CMakeLists.txt), which
// the Python, npm and Rust packages carry too. A test keeps them equal.
const Version = "0.1.0"
