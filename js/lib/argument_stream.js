// The deterministic argument stream of the library's reproducibility checks,
// computed in JavaScript: argument i is a pure function of i built from
// 64-bit integer operations only, the same on every engine, so that an
// engine's results can be compared with the documented digest of the stream.
// The C++ definition in the repository (verification/argument_stream.h) is
// the one this follows operation for operation.
//
// 64-bit words are carried as two unsigned 32-bit halves (hi, lo); only the
// one remainder by a 64-bit modulus uses BigInt, which is slower.

const two32 = 0x100000000;

// hi:lo of a * b mod 2^64, for a = ah:al and b = bh:bl. The low halves'
// full 64-bit product comes from 16-bit pieces, whose products and sums are
// exact in binary64; the cross terms only need their low 32 bits.
let productHigh = 0;
function multiplyLow(ah, al, bh, bl) {
    const a0 = al & 0xffff, a1 = al >>> 16;
    const b0 = bl & 0xffff, b1 = bl >>> 16;
    const middle = a0 * b1 + a1 * b0;                       // < 2^33
    const low = a0 * b0 + (middle % 0x10000) * 0x10000;     // < 2^33
    const carry = Math.floor(low / two32);
    productHigh = (a1 * b1 + Math.floor(middle / 0x10000) + carry + Math.imul(ah, bl) + Math.imul(al, bh)) >>> 0;
    return low >>> 0;
}

// splitmix64's output function; leaves its result in mixHigh:mixLow.
let mixHigh = 0, mixLow = 0;
function mix64(zh, zl) {
    // z += 0x9E3779B97F4A7C15
    let lo = zl + 0x7F4A7C15;
    let hi = (zh + 0x9E3779B9 + (lo >= two32 ? 1 : 0)) >>> 0;
    lo >>>= 0;
    // z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9
    lo = (lo ^ ((lo >>> 30) | (hi << 2))) >>> 0;
    hi = (hi ^ (hi >>> 30)) >>> 0;
    lo = multiplyLow(hi, lo, 0xBF58476D, 0x1CE4E5B9);
    hi = productHigh;
    // z = (z ^ (z >> 27)) * 0x94D049BB133111EB
    lo = (lo ^ ((lo >>> 27) | (hi << 5))) >>> 0;
    hi = (hi ^ (hi >>> 27)) >>> 0;
    lo = multiplyLow(hi, lo, 0x94D049BB, 0x133111EB);
    hi = productHigh;
    // z ^ (z >> 31)
    mixLow = (lo ^ ((lo >>> 31) | (hi << 1))) >>> 0;
    mixHigh = (hi ^ (hi >>> 31)) >>> 0;
}

// (hi:lo) mod m for a small m: 2^32 mod m keeps every term below 2^53.
function smallRemainder(hi, lo, m) {
    return ((hi % m) * (two32 % m) + (lo % m)) % m;
}

// Encodings that bound the regimes, as positive magnitudes, [low, high].
const regimes = [
    [0x0000000000000001n, 0x3E2FFFFFFFFFFFFFn],  // tiny: below 2^-28, subnormals included
    [0x3E30000000000000n, 0x3FD62E42FFFFFFFFn],  // no reduction
    [0x3FD62E4300000000n, 0x3FF0A2B1FFFFFFFFn],  // one-step reduction
    [0x3FF0A2B200000000n, 0x40862E42FEFA39EFn],  // general reduction, up to overflow
    [0x4086200000000000n, 0x40874910D52D3051n],  // negated (708 .. 745.13): results near or in the subnormal range
    [0x40862E42FEFA39F0n, 0x7FEFFFFFFFFFFFFFn],  // beyond the thresholds
].map(([low, high]) => ({ low, span: high - low + 1n }));

// Encodings whose neighbours matter, as [hi, lo] halves.
const landmarks = [
    [0x00000000, 0x00000000],  // zero
    [0x3E300000, 0x00000000],  // 2^-28
    [0x3FD62E43, 0x00000000],  // first high word of the one-step regime
    [0x3FF0A2B2, 0x00000000],  // first high word of the general regime
    [0x40862E42, 0x00000000],  // first high word of the large-argument filter
    [0x40862E42, 0xFEFA39EF],  // overflow threshold
    [0x40874910, 0xD52D3051],  // |underflow threshold|
    [0x40862066, 0x151ADD8B],  // 1021.5*ln2: negated, where k switches from -1021 to -1022
    [0x4086232B, 0xDD7ABCD2],  // 1022*ln2: negated, where results become subnormal
    [0x3FF00000, 0x00000000],  // 1
    [0x3FE62E42, 0xFEFA39EF],  // ln 2
    [0x3FF62E42, 0xFEFA39EF],  // 2 ln 2
    [0x7FF00000, 0x00000000],  // infinity, and just below it the largest finite
    [0x7FF80000, 0x00000000],  // quiet NaN, and just below it signaling NaNs
];

// Encoding of argument `index` (an integer below 2^53) of the stream, left in
// argumentHigh:argumentLow.
let argumentHigh = 0, argumentLow = 0;
function argumentBits(index) {
    mix64(Math.floor(index / two32), index >>> 0);
    const hh = mixHigh, hl = mixLow;
    mix64(hh, hl);
    const rh = mixHigh, rl = mixLow;
    const sign = hh & 0x80000000;
    // (h >> 8), for the choices of a regime or a landmark
    const shiftedHigh = hh >>> 8, shiftedLow = ((hl >>> 8) | (hh << 24)) >>> 0;
    const inRange = (range) => {
        const r = (BigInt(rh) << 32n) | BigInt(rl);
        const v = range.low + r % range.span;
        argumentHigh = (sign | Number(v >> 32n)) >>> 0;
        argumentLow = Number(v & 0xFFFFFFFFn);
    };
    switch (hh % 8) {
        case 0:  // any encoding at all
            argumentHigh = rh;
            argumentLow = rl;
            return;
        case 1:
        case 2:  // a random regime, random sign
            inRange(regimes[smallRemainder(shiftedHigh, shiftedLow, regimes.length)]);
            return;
        case 3:  // the general regime, where most of the work is
            inRange(regimes[3]);
            return;
        case 4: {  // results near or in the subnormal range
            inRange(regimes[4]);
            argumentHigh = (argumentHigh | 0x80000000) >>> 0;
            return;
        }
        case 5: {  // within 2^16 encodings of a landmark, either side
            const [bh, bl] = landmarks[smallRemainder(shiftedHigh, shiftedLow, landmarks.length)];
            const delta = rl & 0xFFFF;
            let hi, lo;
            if ((rl >>> 16) & 1) {
                lo = bl + delta;
                hi = bh + (lo >= two32 ? 1 : 0);
            } else {
                lo = bl - delta;
                hi = bh - (lo < 0 ? 1 : 0);
            }
            argumentHigh = (sign | (hi & 0x7FFFFFFF)) >>> 0;
            argumentLow = lo >>> 0;
            return;
        }
        case 6: {  // a landmark's high word, or the one below, with a random low word
            const base = landmarks[smallRemainder(shiftedHigh, shiftedLow, landmarks.length)][0];
            const high = ((rh >>> 31) ? base - 1 : base) & 0x7FFFFFFF;
            argumentHigh = (sign | high) >>> 0;
            argumentLow = rl;
            return;
        }
        default: {  // a random magnitude of the right size for a finite non-trivial result: 2^-28 .. 2^9
            const exponent = 0x3E3 + smallRemainder(0, rh >>> 20, 0x408 - 0x3E3 + 1);
            argumentHigh = (sign | (exponent << 20) | (rh & 0x000FFFFF)) >>> 0;
            argumentLow = rl;
        }
    }
}

export const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// Arguments [first, first + count) of the stream as a Float64Array. The
// encodings are written as integers, so NaN payloads arrive intact.
export function streamArguments(first, count) {
    const out = new Float64Array(count);
    const words = new Uint32Array(out.buffer);
    const hiWord = littleEndian ? 1 : 0;
    for (let i = 0; i < count; ++i) {
        argumentBits(first + i);
        words[2 * i + hiWord] = argumentHigh;
        words[2 * i + 1 - hiWord] = argumentLow;
    }
    return out;
}
