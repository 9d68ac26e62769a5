// SPDX-License-Identifier: MIT
// The deterministic argument stream of the C library's verification code:
// argument i is a pure function of i computed with 64-bit integer operations
// only, so this port yields the same encodings as the C++ one, and the
// documented digests of the result stream apply to it. Any change there must
// be made here too; the digest tests fail otherwise.
#![allow(dead_code)]

// splitmix64's output function: a bijective 64-bit mixer with full avalanche.
pub const fn mix64(mut z: u64) -> u64 {
    z = z.wrapping_add(0x9E37_79B9_7F4A_7C15);
    z = (z ^ (z >> 30)).wrapping_mul(0xBF58_476D_1CE4_E5B9);
    z = (z ^ (z >> 27)).wrapping_mul(0x94D0_49BB_1331_11EB);
    z ^ (z >> 31)
}

const SIGN_BIT: u64 = 0x8000_0000_0000_0000;

// Encoding ranges (positive magnitudes) that bound the routine's regimes;
// ordered encodings of positive doubles compare like their values.
const REGIMES: [(u64, u64); 6] = [
    (0x0000_0000_0000_0001, 0x3E2F_FFFF_FFFF_FFFF), // tiny: below 2^-28, subnormals included
    (0x3E30_0000_0000_0000, 0x3FD6_2E42_FFFF_FFFF), // no reduction
    (0x3FD6_2E43_0000_0000, 0x3FF0_A2B1_FFFF_FFFF), // one-step reduction
    (0x3FF0_A2B2_0000_0000, 0x4086_2E42_FEFA_39EF), // general reduction, up to overflow
    (0x4086_2000_0000_0000, 0x4087_4910_D52D_3051), // negated: results near or in the subnormal range
    (0x4086_2E42_FEFA_39F0, 0x7FEF_FFFF_FFFF_FFFF), // beyond the thresholds
];

// Encodings whose neighbours matter: limits, thresholds, landmarks.
const LANDMARKS: [u64; 14] = [
    0x0000_0000_0000_0000, // zero
    0x3E30_0000_0000_0000, // 2^-28
    0x3FD6_2E43_0000_0000, // first high word of the one-step regime
    0x3FF0_A2B2_0000_0000, // first high word of the general regime
    0x4086_2E42_0000_0000, // first high word of the large-argument filter
    0x4086_2E42_FEFA_39EF, // overflow threshold
    0x4087_4910_D52D_3051, // |underflow threshold|
    0x4086_2066_151A_DD8B, // 1021.5*ln2
    0x4086_232B_DD7A_BCD2, // 1022*ln2
    0x3FF0_0000_0000_0000, // 1
    0x3FE6_2E42_FEFA_39EF, // ln 2
    0x3FF6_2E42_FEFA_39EF, // 2 ln 2
    0x7FF0_0000_0000_0000, // infinity
    0x7FF8_0000_0000_0000, // quiet NaN
];

const fn in_range(r: u64, (low, high): (u64, u64)) -> u64 {
    low + r % (high - low + 1)
}

/// Encoding of argument `index` of the stream.
pub const fn argument_bits(index: u64) -> u64 {
    let h = mix64(index);
    let r = mix64(h);
    let sign = if h >> 63 != 0 { SIGN_BIT } else { 0 };
    match (h >> 32) % 8 {
        0 => r, // any encoding at all
        1 | 2 => sign | in_range(r, REGIMES[((h >> 8) % REGIMES.len() as u64) as usize]),
        3 => sign | in_range(r, REGIMES[3]), // the general regime
        4 => SIGN_BIT | in_range(r, REGIMES[4]),
        5 => {
            // within 2^16 encodings of a landmark, either side
            let base = LANDMARKS[((h >> 8) % LANDMARKS.len() as u64) as usize];
            let delta = r & 0xFFFF;
            let magnitude = if (r >> 16) & 1 != 0 { base.wrapping_add(delta) } else { base.wrapping_sub(delta) };
            sign | (magnitude & !SIGN_BIT)
        }
        6 => {
            // a landmark's high word, or the one below, with a random low word
            let base = LANDMARKS[((h >> 8) % LANDMARKS.len() as u64) as usize] >> 32;
            let high = (if r >> 63 != 0 { base.wrapping_sub(1) } else { base }) & 0x7FFF_FFFF;
            sign | (high << 32) | (r & 0xFFFF_FFFF)
        }
        _ => {
            // a random magnitude for a finite non-trivial result: 2^-28 .. 2^9
            let exponent = 0x3E3 + (r >> 52) % (0x408 - 0x3E3 + 1);
            sign | (exponent << 52) | (r & 0x000F_FFFF_FFFF_FFFF)
        }
    }
}
