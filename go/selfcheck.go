// SPDX-License-Identifier: MIT

package mathkernel

import (
	"crypto/sha256"
	"encoding/binary"
	"encoding/hex"
	"errors"
	"math"
)

// The reproducibility stream, ported from the C library's
// verification/argument_stream.h and verification/result_stream.h: a
// deliberate copy, held to the original by the digest (the tests compare
// StreamDigest with reproducibility/expected_digests.txt, which the C test
// suite derives from the MPFR model).

// StreamCount is the number of arguments of the stream whose digest the
// library documents.
const StreamCount = 1000000

// DocumentedDigest is the SHA-256, in hexadecimal, of the result stream of
// the first StreamCount arguments under round-to-nearest, as documented in
// docs/stability.md; it never changes.
const DocumentedDigest = "ab6a2bc095a6dbc41e699e7ca5cbcf72510861e8d4b960ddba99a77da04dc1b9"

// splitmix64's finaliser: a bijective 64-bit mixer, which maps 0 to 0.
func splitmix64Finaliser(z uint64) uint64 {
	z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9
	z = (z ^ (z >> 27)) * 0x94D049BB133111EB
	return z ^ (z >> 31)
}

// splitmix64's output function: the finaliser after one step of the counter.
func mix64(z uint64) uint64 { return splitmix64Finaliser(z + 0x9E3779B97F4A7C15) }

type encodingRange struct{ low, high uint64 }

// The regimes of the routine, as ranges of positive encodings.
var streamRegimes = [6]encodingRange{
	{0x0000000000000001, 0x3E2FFFFFFFFFFFFF}, // tiny: below 2^-28, subnormals included
	{0x3E30000000000000, 0x3FD62E42FFFFFFFF}, // no reduction
	{0x3FD62E4300000000, 0x3FF0A2B1FFFFFFFF}, // one-step reduction
	{0x3FF0A2B200000000, 0x40862E42FEFA39EF}, // general reduction, up to overflow
	{0x4086200000000000, 0x40874910D52D3051}, // negated (708 .. 745.13): results near or in the subnormal range
	{0x40862E42FEFA39F0, 0x7FEFFFFFFFFFFFFF}, // beyond the thresholds
}

// Encodings whose neighbours matter.
var streamLandmarks = [14]uint64{
	0x0000000000000000, // zero
	0x3E30000000000000, // 2^-28
	0x3FD62E4300000000, // first high word of the one-step regime
	0x3FF0A2B200000000, // first high word of the general regime
	0x40862E4200000000, // first high word of the large-argument filter
	0x40862E42FEFA39EF, // overflow threshold
	0x40874910D52D3051, // |underflow threshold|
	0x40862066151ADD8B, // 1021.5*ln2: negated, where k switches from -1021 to -1022
	0x4086232BDD7ABCD2, // 1022*ln2: negated, where results become subnormal
	0x3FF0000000000000, // 1
	0x3FE62E42FEFA39EF, // ln 2
	0x3FF62E42FEFA39EF, // 2 ln 2
	0x7FF0000000000000, // infinity, and just below it the largest finite
	0x7FF8000000000000, // quiet NaN, and just below it signaling NaNs
}

func inRange(r uint64, e encodingRange) uint64 { return e.low + r%(e.high-e.low+1) }

// streamArgumentBits is the encoding of argument index of the stream.
func streamArgumentBits(index uint64) uint64 {
	h := mix64(index)
	r := mix64(h)
	sign := uint64(0)
	if h>>63 != 0 {
		sign = signBit
	}
	switch (h >> 32) % 8 {
	case 0: // any encoding at all
		return r
	case 1, 2: // a random regime, random sign
		return sign | inRange(r, streamRegimes[(h>>8)%uint64(len(streamRegimes))])
	case 3: // the general regime
		return sign | inRange(r, streamRegimes[3])
	case 4: // results near or in the subnormal range
		return signBit | inRange(r, streamRegimes[4])
	case 5: // within 2^16 encodings of a landmark, either side
		base := streamLandmarks[(h>>8)%uint64(len(streamLandmarks))]
		delta := r & 0xFFFF
		magnitude := base - delta
		if (r>>16)&1 != 0 {
			magnitude = base + delta
		}
		return sign | (magnitude &^ signBit)
	case 6: // a landmark's high word, or the one below, with a random low word
		base := streamLandmarks[(h>>8)%uint64(len(streamLandmarks))] >> 32
		high := base
		if r>>63 != 0 {
			high = base - 1
		}
		high &= 0x7FFFFFFF
		return sign | (high << 32) | (r & 0xFFFFFFFF)
	default: // a random magnitude of the right size for a finite non-trivial result
		exponent := 0x3E3 + (r>>52)%(0x408-0x3E3+1) // 2^-28 .. 2^9
		return sign | (exponent << 52) | (r & 0x000FFFFFFFFFFFFF)
	}
}

// canonicalNaN is how the stream records every NaN result, whatever its
// sign and payload, which are the platform's business.
const canonicalNaN = 0x7FF8000000000000

func streamEncoding(result uint64) uint64 {
	if result&^signBit > 0x7FF0000000000000 {
		return canonicalNaN
	}
	return result
}

// StreamDigest evaluates Exp, through ExpSlice, on the first StreamCount
// arguments of the library's reproducibility stream and returns the SHA-256
// of the results, 8 little-endian bytes each with every NaN as
// 0x7FF8000000000000, in hexadecimal: the digest that the C library's
// exp64 --stream 1000000 | sha256sum prints. It takes about 0.1 s on a
// current x86-64 core.
func StreamDigest() string {
	const block = 1 << 12
	var arguments, results [block]float64
	var bytes [block * 8]byte
	digest := sha256.New()
	for first := 0; first < StreamCount; first += block {
		n := min(block, StreamCount-first)
		for i := range n {
			arguments[i] = math.Float64frombits(streamArgumentBits(uint64(first + i)))
		}
		ExpSlice(results[:n], arguments[:n])
		for i := range n {
			binary.LittleEndian.PutUint64(bytes[8*i:], streamEncoding(math.Float64bits(results[i])))
		}
		digest.Write(bytes[:8*n])
	}
	return hex.EncodeToString(digest.Sum(nil))
}

// SelfCheck compares StreamDigest with DocumentedDigest and returns nil
// when they are equal: this build, on this machine, gives the library's
// bits. Otherwise its error gives both digests. Call it once where a
// mismatch would matter, before a lockstep session for example.
func SelfCheck() error { return compareDigest(StreamDigest()) }

func compareDigest(got string) error {
	if got != DocumentedDigest {
		return errors.New("mathkernel: the results of this build differ from the library's: stream digest " +
			got + ", documented " + DocumentedDigest)
	}
	return nil
}
