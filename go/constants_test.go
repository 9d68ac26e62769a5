// SPDX-License-Identifier: MIT

package mathkernel

import (
	"math"
	"os"
	"regexp"
	"strconv"
	"testing"
)

// The constants of exp.go are a copy of src/exp_constants.h: each is read
// back from the C header and compared, bit for bit.
func TestConstantsMatchTheCHeader(t *testing.T) {
	path := repoFile(t, "src", "exp_constants.h")
	header, err := os.ReadFile(path)
	if err != nil {
		t.Fatal(err)
	}
	doubles := map[string]float64{
		"one": one, "two": two, "two_pow_minus_1000": twoPowMinus1000,
		"overflow_threshold": overflowThreshold, "underflow_threshold": underflowThreshold,
		"log2_e": log2E, "poly_c1": polyC1, "poly_c2": polyC2, "poly_c3": polyC3, "poly_c4": polyC4, "poly_c5": polyC5,
	}
	// big_value exists for the C routine's inexact and overflow flags, which
	// Go does not have (exp.go says why the two operations are left out).
	notCopied := map[string]bool{"big_value": true}
	// The sign-indexed tables: entry 0, and entry 1 its negation.
	tables := map[string]float64{"ln2_head": ln2Head, "ln2_tail": ln2Tail, "signed_half": half}
	integers := map[string]int64{
		"non_finite_exponent": int64(nonFiniteExponent), "large_argument_limit": int64(largeArgumentLimit),
		"one_step_upper_limit": int64(oneStepUpperLimit), "one_step_lower_limit": int64(oneStepLowerLimit),
		"tiny_limit": int64(tinyLimit), "lowest_direct_k": int64(lowestDirectK), "subnormal_k_offset": int64(subnormalKOffset),
	}
	number := `(-?(?:0x[0-9a-fA-F.]+p[-+]?\d+|\d+(?:\.\d+)?))`
	parse := func(name, text string) float64 {
		v, err := strconv.ParseFloat(text, 64)
		if err != nil {
			t.Fatalf("%s: %s = %q: %v", path, name, text, err)
		}
		return v
	}
	seen := map[string]bool{}
	for _, m := range regexp.MustCompile(`constexpr double (\w+) = `+number+`;`).FindAllStringSubmatch(string(header), -1) {
		name, value := m[1], parse(m[1], m[2])
		if notCopied[name] {
			continue
		}
		want, ok := doubles[name]
		if !ok {
			t.Errorf("%s has %s, which exp.go does not copy", path, name)
			continue
		}
		seen[name] = true
		if math.Float64bits(value) != math.Float64bits(want) {
			t.Errorf("%s: the header has %v, exp.go %v", name, value, want)
		}
	}
	for _, m := range regexp.MustCompile(`constexpr double (\w+)\[2\] = \{`+number+`, `+number+`\};`).FindAllStringSubmatch(string(header), -1) {
		name, positive, negative := m[1], parse(m[1], m[2]), parse(m[1], m[3])
		want, ok := tables[name]
		if !ok {
			t.Errorf("%s has the table %s, which exp.go does not copy", path, name)
			continue
		}
		seen[name] = true
		if math.Float64bits(positive) != math.Float64bits(want) || math.Float64bits(negative) != math.Float64bits(-want) {
			t.Errorf("%s: the header has {%v, %v}, exp.go ±%v", name, positive, negative, want)
		}
	}
	for _, m := range regexp.MustCompile(`constexpr std::u?int32_t (\w+) = (-?(?:0x[0-9A-Fa-f]+|\d+));`).FindAllStringSubmatch(string(header), -1) {
		name := m[1]
		value, err := strconv.ParseInt(m[2], 0, 64)
		if err != nil {
			t.Fatalf("%s: %s = %q: %v", path, name, m[2], err)
		}
		want, ok := integers[name]
		if !ok {
			t.Errorf("%s has %s, which exp.go does not copy", path, name)
			continue
		}
		seen[name] = true
		if value != want {
			t.Errorf("%s: the header has %d, exp.go %d", name, value, want)
		}
	}
	for _, names := range []map[string]float64{doubles, tables} {
		for name := range names {
			if !seen[name] {
				t.Errorf("%s: not found in %s", name, path)
			}
		}
	}
	for name := range integers {
		if !seen[name] {
			t.Errorf("%s: not found in %s", name, path)
		}
	}
}
