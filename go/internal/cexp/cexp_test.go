// SPDX-License-Identifier: MIT

package cexp

import (
	"math"
	"testing"

	mathkernel "math_kernel/go"
)

// The benchmarks' arguments: 4096 per path through the routine, as the C
// benchmark (benchmarks/path_arguments.h) takes them, each array on one
// path so that every branch goes the same way on every call.
type path struct {
	name      string
	low, high float64 // magnitudes uniform in [low, high)
	negative  bool    // only negative arguments
}

var paths = []path{
	{"tiny", 0x1p-60, 0x1p-29, false},
	{"k_zero", 0x1p-27, 0.34, false},
	{"one_step", 0.35, 1.03, false},
	{"general", 1.04, 700.0, false},
	{"subnormal", 709.79, 745.13, true},
	{"nan", 0, 0, false},
}

const argumentsPerPath = 4096

func splitmix(z uint64) uint64 {
	z += 0x9E3779B97F4A7C15
	z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9
	z = (z ^ (z >> 27)) * 0x94D049BB133111EB
	return z ^ (z >> 31)
}

func arguments(p path, id int) []float64 {
	x := make([]float64, argumentsPerPath)
	for i := range x {
		r := splitmix(uint64(id)<<32 | uint64(i))
		if p.name == "nan" {
			x[i] = math.Float64frombits(0x7FF8000000000000 | r&0x0007FFFFFFFFFFFF)
			continue
		}
		u := float64(r>>11) * 0x1p-53
		magnitude := p.low + float64(u*(p.high-p.low))
		if p.negative || r>>63 != 0 {
			magnitude = -magnitude
		}
		x[i] = magnitude
	}
	return x
}

var sink float64

func perCall(b *testing.B) {
	b.ReportMetric(float64(b.Elapsed().Nanoseconds())/float64(b.N)/argumentsPerPath, "ns/call")
}

// BenchmarkExp: throughput (independent calls over the array) and latency
// (each argument waits for the previous result: x[i] + y*zero), of Go's
// Exp, of ExpSlice and of the C routine in a C loop over the same array.
func BenchmarkExp(b *testing.B) {
	for id, p := range paths {
		x := arguments(p, id)
		y := make([]float64, len(x))
		zero := 0.0
		b.Run("throughput/"+p.name+"/go", func(b *testing.B) {
			for range b.N {
				for i, v := range x {
					y[i] = mathkernel.Exp(v)
				}
			}
			perCall(b)
		})
		b.Run("throughput/"+p.name+"/go_slice", func(b *testing.B) {
			for range b.N {
				mathkernel.ExpSlice(y, x)
			}
			perCall(b)
		})
		b.Run("throughput/"+p.name+"/c", func(b *testing.B) {
			for range b.N {
				Throughput(x, y)
			}
			perCall(b)
		})
		b.Run("latency/"+p.name+"/go", func(b *testing.B) {
			v := 0.0
			for range b.N {
				for _, a := range x {
					v = mathkernel.Exp(a + float64(v*zero))
				}
			}
			sink = v
			perCall(b)
		})
		b.Run("latency/"+p.name+"/c", func(b *testing.B) {
			for range b.N {
				sink = Latency(x, zero)
			}
			perCall(b)
		})
	}
}

// Exp against the C routine, bit for bit (NaNs: any NaN, as the C routine
// and Exp both give the platform's x + x). The seeds run with go test; go
// test -fuzz FuzzExpAgainstC explores further.
func FuzzExpAgainstC(f *testing.F) {
	for _, bits := range []uint64{
		0, 0x8000000000000000, 1, 0x3E30000000000000, 0x3FD62E4300000000, 0x3FF0A2B200000000,
		0x40862E42FEFA39EF, 0x40862E42FEFA39F0, 0xC086200000000000, 0xC086800000000000, 0xC0874910D52D3051,
		0xC0874910D52D3052, 0x7FF0000000000000, 0xFFF0000000000000, 0x7FF0000000000001, 0x3FF0000000000000,
	} {
		f.Add(bits)
	}
	for id, p := range paths {
		for _, x := range arguments(p, id)[:16] {
			f.Add(math.Float64bits(x))
		}
	}
	f.Fuzz(func(t *testing.T, bits uint64) {
		x := math.Float64frombits(bits)
		got, want := math.Float64bits(mathkernel.Exp(x)), math.Float64bits(Exp(x))
		if got != want && !(math.IsNaN(mathkernel.Exp(x)) && math.IsNaN(Exp(x))) {
			t.Errorf("Exp(0x%016X) = 0x%016X, the C routine gives 0x%016X", bits, got, want)
		}
	})
}
