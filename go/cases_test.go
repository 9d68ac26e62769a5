// SPDX-License-Identifier: MIT

package mathkernel

import (
	"fmt"
	"math"
	"runtime"
	"slices"
	"strconv"
	"strings"
	"testing"
)

// TestCasesAgainstModel compares Exp with the MPFR model on the directed
// cases (every regime's edges), the worst cases of the accuracy search and
// the published hard-to-round arguments; NaN results match any NaN here
// (TestNaN checks their bits).
func TestCasesAgainstModel(t *testing.T) {
	want := model(t)
	for _, set := range []struct {
		name      string
		arguments []uint64
	}{
		{"directed", directedArguments(t)},
		{"worst", worstArguments(t)},
		{"hard", hardArguments(t)},
	} {
		t.Run(set.name, func(t *testing.T) {
			wrong := 0
			for _, a := range set.arguments {
				got := math.Float64bits(Exp(math.Float64frombits(a)))
				if !sameResult(got, want[a]) {
					if wrong++; wrong <= 10 {
						t.Errorf("Exp(0x%016X) = 0x%016X, the model gives 0x%016X", a, got, want[a])
					}
				}
			}
			if wrong > 0 {
				t.Errorf("%d of %d %s cases differ from the model", wrong, len(set.arguments), set.name)
			}
		})
	}
}

// Exp of a NaN is a quiet NaN, the platform's own x + x, as the C routine
// returns it on the same machine.
func TestNaN(t *testing.T) {
	want := model(t)
	var seen []string
	for _, a := range nanArguments {
		x := math.Float64frombits(a)
		got := math.Float64bits(Exp(x))
		seen = append(seen, fmt.Sprintf("%016X->%016X", a, got))
		sum := math.Float64bits(addAtRunTime(x, x))
		if !isNaNBits(want[a]) || !isNaNBits(got) || got != sum {
			t.Errorf("Exp(0x%016X) = 0x%016X, want a NaN equal to the platform's x + x, 0x%016X", a, got, sum)
		}
	}

	t.Logf("NaN results on %s: %s", runtime.GOARCH, strings.Join(seen, " "))
}

//go:noinline
func addAtRunTime(a, b float64) float64 { return a + b }

func TestExpSlice(t *testing.T) {
	src := make([]float64, 0, 4096)
	for _, a := range hardArguments(t)[:4000] {
		src = append(src, math.Float64frombits(a))
	}
	for _, a := range nanArguments {
		src = append(src, math.Float64frombits(a))
	}
	check := func(t *testing.T, dst []float64) {
		for i, x := range src {
			if got, want := math.Float64bits(dst[i]), math.Float64bits(Exp(x)); got != want {
				t.Fatalf("element %d: ExpSlice gives 0x%016X, Exp(0x%016X) = 0x%016X",
					i, got, math.Float64bits(x), want)
			}
		}
	}
	t.Run("separate", func(t *testing.T) {
		dst := make([]float64, len(src))
		ExpSlice(dst, src)
		check(t, dst)
	})
	t.Run("in place", func(t *testing.T) {
		values := slices.Clone(src)
		ExpSlice(values, values)
		check(t, values)
	})
	t.Run("empty", func(t *testing.T) {
		ExpSlice(nil, []float64{})
	})
	for _, lengths := range [][2]int{{3, 4}, {4, 3}, {0, 1}} {
		t.Run("lengths", func(t *testing.T) {
			dst := make([]float64, lengths[0])
			for i := range dst {
				dst[i] = -1
			}
			message := func() (message string) {
				defer func() { message, _ = recover().(string) }()
				ExpSlice(dst, make([]float64, lengths[1]))
				return ""
			}()
			want := "len(dst) = " + strconv.Itoa(lengths[0]) + " but len(src) = " + strconv.Itoa(lengths[1])
			if !strings.Contains(message, want) {
				t.Errorf("ExpSlice of lengths %v panicked with %q, want a message with %q", lengths, message, want)
			}
			for i, v := range dst {
				if v != -1 {
					t.Errorf("ExpSlice wrote dst[%d] before panicking", i)
				}
			}
		})
	}
}
