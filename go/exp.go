// SPDX-License-Identifier: MIT

package mathkernel

import (
	"math"
	"strconv"
)

// This file is a port of the C library's operation sequence,
// src/exp_sequence.h, with its constants from src/exp_constants.h: a
// deliberate copy, held to the original by the tests (the constants are
// read back from the C header, and the results are compared with the MPFR
// model of the sequence on the directed, worst and hard-to-round cases and
// on the 10^6-argument stream). Change the sequence there first.
//
// How each operation is kept as written. Go evaluates float64 arithmetic
// in binary64, rounded to nearest, one operation at a time, with no excess
// precision (the 386 port uses SSE2 or software arithmetic, never x87), and
// it does not reassociate, distribute or otherwise rewrite floating-point
// expressions. The one freedom the language leaves the compiler is fusion:
// "An implementation may combine multiple floating-point operations into a
// single fused operation, possibly across statements", unless "an explicit
// floating-point type conversion rounds to the precision of the target
// type". So every product whose result is an operand of an addition or a
// subtraction, in this function or in a caller into which it is inlined,
// is written float64(a*b); products that feed only a multiplication or a
// division are left as they are, since Go has no fused multiply-multiply
// or multiply-divide. Variables do not keep a product rounded: fusion may
// cross statements.
//
// What the C sequence does that Go cannot observe is left out: Go has no
// floating-point exception flags and no rounding direction other than to
// nearest. The C routine computes big_value + x (for |x| < 2^-28) and
// big_value * big_value (beyond the overflow threshold) only to raise the
// inexact and overflow flags; to nearest, the first comparison is always
// true and the product is +Inf, so Go returns 1 + x and +Inf directly. Of
// the C sequence's optimisation barriers, unfused(a*b) is float64(a*b)
// here; the others guard against rewrites that Go's compiler does not make
// (a - (b - c) as a + (c - b), which keeps the bits only to nearest, and
// constant folding of the flag-raising operations above). Every other
// operation is performed as in C, in the same order, with the same
// operands.

// The constants, as hexadecimal literals: each is exactly one binary64, so
// the literal is its encoding. Typed constants, so that Go's exact constant
// arithmetic never combines two of them before run time.
const (
	one = float64(1.0)
	two = float64(2.0)

	// 2^-1000: the final factor for results at or near the subnormal range.
	twoPowMinus1000 = float64(0x1p-1000)

	// The largest argument whose e^x is finite (709.782712893384).
	overflowThreshold = float64(0x1.62e42fefa39efp+9)
	// The smallest argument whose e^x rounds to a non-zero value (-745.1332191019411).
	underflowThreshold = float64(-0x1.74910d52d3051p+9)

	// 1/ln 2 rounded to nearest, to estimate k.
	log2E = float64(0x1.71547652b82fep+0)

	// ln 2 = ln2Head + ln2Tail to about 1.2e-26. ln2Head ends in 21 zero
	// bits, so k * ln2Head is exact for every |k| <= 1075 that occurs. The C
	// tables also hold the negations, selected by the sign of x; bySign
	// gives the same bits from the positive entries.
	ln2Head = float64(0x1.62e42feep-1)
	ln2Tail = float64(0x1.a39ef35793c76p-33)

	// The rounding offset: k = trunc(x/ln2 + 0.5*sign(x)).
	half = float64(0x1p-1)

	// s*P(s) ~ r*coth(r/2) - 2 on |r| <= 0.5*ln2.
	polyC1 = float64(0x1.555555555553ep-3)
	polyC2 = float64(-0x1.6c16c16bebd93p-9)
	polyC3 = float64(0x1.1566aaf25de2cp-14)
	polyC4 = float64(-0x1.bbd41c5d26bf1p-20)
	polyC5 = float64(0x1.6376972bea4d0p-25)
)

// The high-word limits of the regimes, compared with the high word of |x|.
const (
	nonFiniteExponent  uint32 = 0x7FF00000 // infinities and NaNs
	largeArgumentLimit uint32 = 0x40862E42 // high word of overflowThreshold
	oneStepUpperLimit  uint32 = 0x3FF0A2B2 // 1.5 * ln2
	oneStepLowerLimit  uint32 = 0x3FD62E42 // 0.5 * ln2
	tinyLimit          uint32 = 0x3E300000 // 2^-28
	lowestDirectK      int32  = -1021      // below: scale through 2^-1000
	subnormalKOffset   int32  = 1000
)

const signBit = uint64(1) << 63

// positive with the sign of x: the C sequence's table[sign of x], whose
// entry 1 is entry 0 with the sign bit set. A bit operation, no arithmetic.
func bySign(positive, x float64) float64 {
	return math.Float64frombits(math.Float64bits(positive) | math.Float64bits(x)&signBit)
}

// y scaled by 2^k through its exponent field: k added to the exponent. y
// is in about [0.707, 1.414] and k in [-1075, 1024] (k + 1000 on the
// subnormal path), so the biased exponent stays within [1, 2046]: the
// addition never reaches the sign bit or forms a special value. The C
// sequence adds k << 20 to the high word; adding k << 52 to the whole
// encoding (modulo 2^64, k negative included) gives the same bits in one
// 64-bit addition.
func addToExponent(y float64, k int32) float64 {
	return math.Float64frombits(math.Float64bits(y) + uint64(int64(k))<<52)
}

// correction is c = r - s*P(s), s = r*r, P evaluated by Horner's rule from
// the innermost bracket out. s = r*r feeds only multiplications; each
// product s*(...) feeds an addition (or the final subtraction), so each is
// converted.
func correction(r float64) float64 {
	s := r * r
	p := polyC1 + float64(s*(polyC2+float64(s*(polyC3+float64(s*(polyC4+float64(s*polyC5)))))))
	return r - float64(s*p)
}

// Exp returns e^x with the math_kernel library's bits: the same float64 on
// every GOARCH, equal bit for bit to the C routine __ieee754_exp under
// round-to-nearest.
//
// Special cases: Exp(+Inf) = +Inf, Exp(-Inf) = +0, Exp(±0) = 1; arguments
// above 709.782712893384 give +Inf and arguments below -745.1332191019411
// give +0. Results below 2^-1022 are subnormal, rounded once. Exp(NaN) is
// a quiet NaN, x + x as the C routine returns it, with the bits of the
// platform's addition: on most architectures the argument with its quiet
// bit set, sign and payload kept (docs/go.md lists each GOARCH).
func Exp(x float64) float64 {
	bits := math.Float64bits(x)
	high := uint32(bits >> 32)
	magHigh := high & 0x7FFFFFFF

	if magHigh >= largeArgumentLimit {
		// Large and non-finite arguments: |x| >= 709.7822265625.
		if magHigh >= nonFiniteExponent {
			if (magHigh&0x000FFFFF)|uint32(bits) != 0 {
				return x + x // NaN: quiet it, as the platform's addition does
			}
			if high>>31 == 0 {
				return x // e^+Inf = +Inf
			}
			return 0 // e^-Inf = +0
		}
		if x > overflowThreshold {
			return math.Inf(1)
		}
		if x < underflowThreshold {
			return 0 // complete underflow
		}
		// Otherwise the general reduction below.
	} else if magHigh <= oneStepLowerLimit {
		// |x| below about 0.5*ln2: no reduction, k = 0.
		if magHigh < tinyLimit {
			// |x| < 2^-28: e^x rounds to 1 + x.
			return one + x
		}
		c := correction(x)
		// x*c feeds the division only; the quotient is not a product.
		return one - (((x * c) / (c - two)) - x)
	}

	// Reduction with k != 0: x = k*ln2 + (rHi - rLo). (The C sequence gives
	// each branch its own copy of the rest; here they share the code that
	// follows, in this function, so that Exp makes no call.)
	var rHi, rLo float64
	var k int32
	if magHigh < oneStepUpperLimit {
		// |x| between about 0.5*ln2 and 1.5*ln2: k = ±1, one subtraction.
		rHi = x - bySign(ln2Head, x)
		rLo = bySign(ln2Tail, x)
		k = 1 - 2*int32(high>>31)
	} else {
		// k = x/ln2 rounded to nearest, halves away from zero: the product,
		// then the sum with ±0.5, each rounded, then truncated toward zero
		// (Go's float-to-integer conversion truncates; |t| < 1077 fits an
		// int32). The sign travels in k, so the positive ln 2 parts serve
		// both signs.
		t := float64(log2E*x) + bySign(half, x)
		k = int32(t)
		kd := float64(k)
		// kd*ln2Head is exact, so fusing it would not change the bits; it
		// is converted all the same, so that the package has no fused
		// operation at all and the machine-code check needs no exception.
		rHi = x - float64(kd*ln2Head)
		// kd*ln2Tail feeds r = rHi - rLo and rLo - q below.
		rLo = float64(kd * ln2Tail)
	}

	// From the reduced argument rHi - rLo and k to the result:
	// e^r = 1 + r + r*c/(2 - c), with the rounding error of the reduction
	// (rLo) entering the final sum.
	r := rHi - rLo
	c := correction(r)
	// r*c feeds the division only: no fusion is possible.
	q := (r * c) / (two - c)
	y := one - ((rLo - q) - rHi)
	if k >= lowestDirectK {
		return addToExponent(y, k)
	}
	// k in [-1075, -1022]: the result may be subnormal; it is rounded once,
	// by this multiplication. The conversion keeps the product rounded if a
	// caller into which Exp is inlined adds something to the result.
	return float64(addToExponent(y, k+subnormalKOffset) * twoPowMinus1000)
}

// ExpSlice sets dst[i] = Exp(src[i]) for every i, bit for bit.
//
// dst and src must have the same length; otherwise ExpSlice panics, before
// writing anything, with a message that gives both lengths. dst may be src
// itself (in place); other overlaps of the two are not supported.
func ExpSlice(dst, src []float64) {
	if len(dst) != len(src) {
		panic("mathkernel.ExpSlice: len(dst) = " + strconv.Itoa(len(dst)) + " but len(src) = " +
			strconv.Itoa(len(src)) + "; they must be equal")
	}
	for i, x := range src {
		dst[i] = Exp(x)
	}
}
