// SPDX-License-Identifier: MIT
// The C library's routine, compiled from the repository's source for the Go
// module's benchmarks and fuzz test (cgo compiles the C++ files of the
// package's folder).
#include "../../../src/e_exp.cpp"
