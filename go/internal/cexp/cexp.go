// SPDX-License-Identifier: MIT

// Package cexp calls the C library's __ieee754_exp, compiled with cgo from
// the repository's src/e_exp.cpp, for the Go module's benchmarks (Go's Exp
// beside the C scalar loop on the same arguments) and its fuzz test (Exp
// against the C routine). Only the tests use it; the module's package has
// no cgo.
package cexp

/*
#cgo CXXFLAGS: -std=c++20 -O2 -I${SRCDIR}/../../../include -I${SRCDIR}/../../../src
#include "loops.h"
*/
import "C"

import "unsafe"

// Exp is one call of the C routine (through cgo, so each call costs a cgo
// transition: for comparisons of bits, not of time).
func Exp(x float64) float64 { return float64(C.__ieee754_exp(C.double(x))) }

// Throughput sets y[i] = __ieee754_exp(x[i]) in one C loop.
func Throughput(x, y []float64) {
	if len(x) == 0 || len(x) != len(y) {
		panic("cexp.Throughput: the slices must be equally long and not empty")
	}
	C.mk_exp_throughput((*C.double)(unsafe.Pointer(&x[0])), (*C.double)(unsafe.Pointer(&y[0])), C.size_t(len(x)))
}

// Latency evaluates y = __ieee754_exp(x[i] + y*zero) in one C loop, each
// call waiting for the previous result, and returns the last y.
func Latency(x []float64, zero float64) float64 {
	if len(x) == 0 {
		panic("cexp.Latency: no arguments")
	}
	return float64(C.mk_exp_latency((*C.double)(unsafe.Pointer(&x[0])), C.size_t(len(x)), C.double(zero)))
}
