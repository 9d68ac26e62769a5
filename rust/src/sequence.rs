// SPDX-License-Identifier: MIT
// The operation sequence of e^x in Rust: a port of the library's C++
// sequence (src/exp_sequence.h, with the constants of src/exp_constants.h and
// the portable layout of its integer steps), operation for operation. Every
// arithmetic operation below is the binary64 operation of the same line
// there, with the same operands, in the same order; the method is described
// there and not repeated here. This is a deliberate second home of the
// sequence, kept equal to the first by:
//
//   - the unit test at the end of this file, which reads every constant of
//     src/exp_constants.h and compares its encoding with CONSTANTS below;
//   - the documented digests of the result stream in all four rounding
//     directions (tests/digest.rs; reproducibility/expected_digests.txt,
//     derived from the MPFR model of the sequence, never from this code);
//   - the directed cases with their IEEE flags (tests/edge_cases.rs) and the
//     worst cases, also at compile time (tests/const_evaluation.rs);
//   - the comparison with the C routine, bits and flags, in all four
//     directions (tests/against_c.rs, with the batch feature: 10^7 random
//     encodings and the published hard-to-round arguments).
//
// Rust never contracts a*b + c into a fused multiply-add and never evaluates
// binary64 in a wider format (x87 targets are refused below), so the C++
// barrier unfused() has no counterpart here. What Rust's code generator
// (LLVM) does assume is round-to-nearest and arithmetic without side
// effects. Two kinds of rewrite follow from that, and the sequence stops
// both; the four-direction digest tests fail without either (tried):
//
//   - it negates a rounded subtrahend where the minuend is a constant:
//     1 - (a - b) as (b - a) + 1, a - p/(2 - q) as a + p/(q - 2), the same
//     bits to nearest, other bits upward and downward. The subtrahends go
//     through exact_negation_barrier(), as in the C++ sequence: an exclusive
//     or of the encoding with a zero that the optimiser cannot see
//     (hidden_zero), so that no rounded operation is left to negate. The
//     C++ sequence's other barrier operands, r_hi in both reductions, are
//     subtrahends of a non-constant minuend, where negating needs the
//     no-signed-zeros assumption that Rust never makes; they need nothing.
//   - it folds operations whose operands are all constants, under
//     round-to-nearest and without their flags: the overflow product
//     big_value * big_value, and the comparison of big_value + x with 1 for
//     tiny x, which exist for their flags. runtime_value() reads the
//     constant through core::hint::black_box, an empty asm statement the
//     optimiser cannot look into; those paths are rare, and black_box costs
//     a store and a load.
//
// All of it is `const`: black_box is the identity in a constant evaluation
// and the hidden zero is 0 there too, so the compiler evaluates the sequence
// itself, exactly rounded to nearest, and `const E: f64 = exp(1.0)` has the
// run-time bits. (Stable Rust has no way for a const fn to tell the two
// apart, so both use the same code.) The hidden zero comes from bits of a
// product the optimiser cannot bound; an optimiser that learnt the range of
// the product would see the zero and could negate again, and the digest
// tests in the upward and downward directions are what would fail. (The
// obvious hidden zero, black_box(0), costs a store and a load per call and
// made the general path twice as slow in a loop.)

#[cfg(all(target_arch = "x86", not(target_feature = "sse2")))]
compile_error!(
    "math-kernel: this x86 target has no SSE2, so binary64 arithmetic runs on the x87 unit, whose intermediates \
     are 80 bits wide and whose results are not the library's bits. Build for i686 (SSE2, the default of \
     i686-* targets) or enable the sse2 target feature (-C target-feature=+sse2)."
);

use core::hint::black_box;

// The constants of src/exp_constants.h, by their encodings (Rust has no
// hexadecimal floating literals); the literal there is in each comment.
const ONE: f64 = 1.0;
const TWO: f64 = 2.0;
const BIG_VALUE: f64 = f64::from_bits(0x7E37_E43C_8800_759C); // 0x1.7e43c8800759cp+996
const TWO_POW_30: f64 = f64::from_bits(0x41D0_0000_0000_0000); // 2^30, for hidden_zero
const TWO_POW_MINUS_1000: f64 = f64::from_bits(0x0170_0000_0000_0000); // 0x1p-1000
const OVERFLOW_THRESHOLD: f64 = f64::from_bits(0x4086_2E42_FEFA_39EF); // 0x1.62e42fefa39efp+9
const UNDERFLOW_THRESHOLD: f64 = f64::from_bits(0xC087_4910_D52D_3051); // -0x1.74910d52d3051p+9
const LOG2_E: f64 = f64::from_bits(0x3FF7_1547_652B_82FE); // 0x1.71547652b82fep+0
const LN2_HEAD: [f64; 2] = [f64::from_bits(0x3FE6_2E42_FEE0_0000), f64::from_bits(0xBFE6_2E42_FEE0_0000)]; // +-0x1.62e42feep-1
const LN2_TAIL: [f64; 2] = [f64::from_bits(0x3DEA_39EF_3579_3C76), f64::from_bits(0xBDEA_39EF_3579_3C76)]; // +-0x1.a39ef35793c76p-33
const SIGNED_HALF: [f64; 2] = [0.5, -0.5];
const POLY_C1: f64 = f64::from_bits(0x3FC5_5555_5555_553E); // 0x1.555555555553ep-3
const POLY_C2: f64 = f64::from_bits(0xBF66_C16C_16BE_BD93); // -0x1.6c16c16bebd93p-9
const POLY_C3: f64 = f64::from_bits(0x3F11_566A_AF25_DE2C); // 0x1.1566aaf25de2cp-14
const POLY_C4: f64 = f64::from_bits(0xBEBB_BD41_C5D2_6BF1); // -0x1.bbd41c5d26bf1p-20
const POLY_C5: f64 = f64::from_bits(0x3E66_3769_72BE_A4D0); // 0x1.6376972bea4d0p-25

const NON_FINITE_EXPONENT: u32 = 0x7FF0_0000;
const LARGE_ARGUMENT_LIMIT: u32 = 0x4086_2E42;
const ONE_STEP_UPPER_LIMIT: u32 = 0x3FF0_A2B2;
const ONE_STEP_LOWER_LIMIT: u32 = 0x3FD6_2E42;
const TINY_LIMIT: u32 = 0x3E30_0000;
const LOWEST_DIRECT_K: i32 = -1021;
const SUBNORMAL_K_OFFSET: i32 = 1000;

#[cfg(test)]
/// The binary64 constants by their names in src/exp_constants.h (entry 0 of
/// a sign-indexed table; entry 1 is its negation, checked below), for the
/// test that compares the two homes.
pub(crate) const CONSTANTS: [(&str, f64); 15] = [
    ("one", ONE),
    ("two", TWO),
    ("big_value", BIG_VALUE),
    ("two_pow_minus_1000", TWO_POW_MINUS_1000),
    ("overflow_threshold", OVERFLOW_THRESHOLD),
    ("underflow_threshold", UNDERFLOW_THRESHOLD),
    ("log2_e", LOG2_E),
    ("ln2_head", LN2_HEAD[0]),
    ("ln2_tail", LN2_TAIL[0]),
    ("signed_half", SIGNED_HALF[0]),
    ("poly_c1", POLY_C1),
    ("poly_c2", POLY_C2),
    ("poly_c3", POLY_C3),
    ("poly_c4", POLY_C4),
    ("poly_c5", POLY_C5),
];
#[cfg(test)]
/// The integer limits by their names in src/exp_constants.h.
pub(crate) const LIMITS: [(&str, i64); 7] = [
    ("non_finite_exponent", NON_FINITE_EXPONENT as i64),
    ("large_argument_limit", LARGE_ARGUMENT_LIMIT as i64),
    ("one_step_upper_limit", ONE_STEP_UPPER_LIMIT as i64),
    ("one_step_lower_limit", ONE_STEP_LOWER_LIMIT as i64),
    ("tiny_limit", TINY_LIMIT as i64),
    ("lowest_direct_k", LOWEST_DIRECT_K as i64),
    ("subnormal_k_offset", SUBNORMAL_K_OFFSET as i64),
];

const fn is_negation(positive: f64, negative: f64) -> bool {
    negative.to_bits() == positive.to_bits() | 0x8000_0000_0000_0000 && positive.to_bits() >> 63 == 0
}
const _: () = assert!(
    is_negation(LN2_HEAD[0], LN2_HEAD[1])
        && is_negation(LN2_TAIL[0], LN2_TAIL[1])
        && is_negation(SIGNED_HALF[0], SIGNED_HALF[1])
);

// Bits 63..32 and 31..0 of the encoding.
const fn high_word(x: f64) -> u32 {
    (x.to_bits() >> 32) as u32
}
const fn low_word(x: f64) -> u32 {
    x.to_bits() as u32
}

// table[sign of x]: entry 0 with the sign of x.
#[inline(always)]
const fn by_sign(table: &[f64; 2], x: f64) -> f64 {
    table[0].copysign(x)
}

// A zero that only the running program knows, as a 64-bit pattern: bits
// 61..57 of v, which are 0 for every 2 <= |v| < 2^33 (biased exponents 1024
// to 1055). The callers pass a product the optimiser cannot bound: x * 2^30
// on the paths without reduction or with one step (2^-28 <= |x| < 1.04),
// t * 2 on the general path (1.99 < |t| < 1100); both products are exact
// and raise no flag. (x itself would not do: the comparisons of its high
// word that chose the path tell the optimiser its exponent.)
#[inline(always)]
const fn hidden_zero(v: f64) -> u64 {
    v.to_bits() & 0x3E00_0000_0000_0000
}

// `rounded` unchanged, as an exclusive or of its encoding with a hidden
// zero: no longer a rounded operation that the optimiser could negate
// (1 - (a - b) as (b - a) + 1, a - p/(2 - q) as a + p/(q - 2): to nearest
// the same bits, upward or downward other bits). A value it knows nothing
// about, as it knows nothing about an operand of the C++ form's empty asm.
#[inline(always)]
const fn exact_negation_barrier(rounded: f64, zero: u64) -> f64 {
    f64::from_bits(rounded.to_bits() ^ zero)
}

// A constant read at run time: its operations cannot be folded.
#[inline(always)]
const fn runtime_value(constant: f64) -> f64 {
    black_box(constant)
}

// y * 2^k through the exponent field: the C++ form's 32-bit addition to the
// high word, as the same addition on the whole encoding (the low word gets
// nothing added, so no carry crosses into the high word; both wrap alike).
#[inline(always)]
const fn add_to_exponent(y: f64, k: i32) -> f64 {
    f64::from_bits(y.to_bits().wrapping_add(((k as i64) << 52) as u64))
}

// c = r - s*P(s), P by Horner's rule from the innermost bracket out.
#[inline(always)]
const fn correction(r: f64) -> f64 {
    let s = r * r;
    let p = POLY_C1 + s * (POLY_C2 + s * (POLY_C3 + s * (POLY_C4 + s * POLY_C5)));
    r - s * p
}

// From the reduced argument r_hi - r_lo and k != 0 to the result.
#[inline(always)]
const fn approximate_and_scale(r_hi: f64, r_lo: f64, k: i32, zero: u64) -> f64 {
    let r = r_hi - r_lo;
    let c = correction(r);
    let q = exact_negation_barrier((r * c) / (TWO - c), zero);
    let y = ONE - exact_negation_barrier((r_lo - q) - r_hi, zero);
    if k >= LOWEST_DIRECT_K {
        return add_to_exponent(y, k);
    }
    // k in [-1075, -1022]: the result may be subnormal; round once, here.
    add_to_exponent(y, k + SUBNORMAL_K_OFFSET) * TWO_POW_MINUS_1000
}

/// e^x: the sequence of src/exp_sequence.h on the portable layout.
#[inline]
pub(crate) const fn exp_steps(x: f64) -> f64 {
    let mag_hi = high_word(x) & 0x7FFF_FFFF;

    // Large and non-finite arguments: |x| >= 709.7822265625.
    if mag_hi >= LARGE_ARGUMENT_LIMIT {
        if mag_hi >= NON_FINITE_EXPONENT {
            if ((mag_hi & 0x000F_FFFF) | low_word(x)) != 0 {
                return x + x; // NaN: quiet it, raising invalid for a signaling one
            }
            return if high_word(x) >> 31 == 0 { x } else { 0.0 }; // e^+inf = +inf, e^-inf = +0
        }
        if x > OVERFLOW_THRESHOLD {
            return runtime_value(BIG_VALUE) * BIG_VALUE; // overflow and inexact
        }
        if x < UNDERFLOW_THRESHOLD {
            return 0.0; // complete underflow: no arithmetic, no flag
        }
        // Otherwise fall through to the general reduction.
    } else if mag_hi <= ONE_STEP_LOWER_LIMIT {
        // |x| below about 0.5*ln2: no reduction, k = 0.
        if mag_hi < TINY_LIMIT {
            // |x| < 2^-28: e^x rounds to 1 + x; the sum raises inexact.
            if runtime_value(BIG_VALUE) + x > ONE {
                return ONE + x;
            }
        }
        let zero = hidden_zero(x * TWO_POW_30);
        let c = correction(x);
        return ONE - exact_negation_barrier(((x * c) / (c - TWO)) - x, zero);
    }

    if mag_hi < ONE_STEP_UPPER_LIMIT {
        // |x| between about 0.5*ln2 and 1.5*ln2: k = +-1, one subtraction.
        let zero = hidden_zero(x * TWO_POW_30);
        let k = 1 - 2 * (high_word(x) >> 31) as i32;
        return approximate_and_scale(x - by_sign(&LN2_HEAD, x), by_sign(&LN2_TAIL, x), k, zero);
    }
    // k = x/ln2 rounded to nearest, halves away from zero: the product, then
    // the sum with +-0.5, each rounded, then truncated toward zero (|t| < 1100
    // here, so the conversion never saturates).
    let t = LOG2_E * x + by_sign(&SIGNED_HALF, x);
    let k = t as i32;
    let kd = k as f64;
    let zero = hidden_zero(t * TWO);
    let r_hi = x - kd * LN2_HEAD[0];
    let r_lo = kd * LN2_TAIL[0];
    approximate_and_scale(r_hi, r_lo, k, zero)
}

#[cfg(test)]
mod tests {
    // The two homes of the constants: each constant of src/exp_constants.h,
    // read from the header the batch build compiles (MATH_KERNEL_REPOSITORY,
    // from build.rs), has the encoding of the one here of the same name, and
    // neither side has a constant the other lacks.
    extern crate std;
    use super::{CONSTANTS, LIMITS};
    use std::string::String;
    use std::vec::Vec;

    const HEADER: &str = include_str!(concat!(env!("MATH_KERNEL_REPOSITORY"), "/src/exp_constants.h"));

    // A C++ literal: hexadecimal floating (0x1.8p-3, exactly one binary64
    // here, normal) or decimal (1.0).
    fn literal(text: &str) -> f64 {
        let (negative, magnitude) = match text.strip_prefix('-') {
            Some(rest) => (true, rest),
            None => (false, text),
        };
        let value = match magnitude.strip_prefix("0x") {
            None => magnitude.parse::<f64>().unwrap_or_else(|_| panic!("not a literal: {text}")),
            Some(hex) => {
                let (digits, exponent) = hex.split_once('p').unwrap_or_else(|| panic!("no exponent: {text}"));
                let (whole, fraction) = digits.split_once('.').unwrap_or((digits, ""));
                let mantissa = u64::from_str_radix(&[whole, fraction].concat(), 16).unwrap();
                let exponent: i32 = exponent.parse::<i32>().unwrap() - 4 * fraction.len() as i32;
                let top = 63 - mantissa.leading_zeros() as i32;
                assert!(top <= 52, "more than 53 bits: {text}");
                let biased = (exponent + top + 1023) as u64;
                f64::from_bits(biased << 52 | (mantissa << (52 - top)) & 0x000F_FFFF_FFFF_FFFF)
            }
        };
        if negative {
            -value
        } else {
            value
        }
    }

    // (name, first value, second value of a two-entry table) of each
    // `constexpr TYPE name[...] = ...;` line.
    fn header_constants(kind: &str) -> Vec<(String, String, Option<String>)> {
        HEADER
            .lines()
            .filter_map(|line| line.trim().strip_prefix("constexpr ")?.strip_prefix(kind))
            .map(|rest| {
                let (name, value) = rest.split_once(" = ").unwrap();
                let value = value.split(';').next().unwrap();
                match name.strip_suffix("[2]") {
                    Some(name) => {
                        let (a, b) = value.trim_matches(['{', '}']).split_once(", ").unwrap();
                        (String::from(name.trim()), String::from(a), Some(String::from(b)))
                    }
                    None => (String::from(name.trim()), String::from(value), None),
                }
            })
            .collect()
    }

    #[test]
    fn every_constant_has_the_header_encoding() {
        let doubles = header_constants("double ");
        assert_eq!(doubles.len(), CONSTANTS.len(), "the header's binary64 constants: {doubles:?}");
        for (name, first, second) in &doubles {
            let (_, ours) = CONSTANTS.iter().find(|(n, _)| n == name).unwrap_or_else(|| panic!("no {name} here"));
            assert_eq!(literal(first).to_bits(), ours.to_bits(), "{name}: header {first}");
            if let Some(second) = second {
                assert_eq!(literal(second).to_bits(), (-*ours).to_bits(), "{name}[1]: header {second}");
            }
        }
        let integers: Vec<_> =
            header_constants("std::uint32_t ").into_iter().chain(header_constants("std::int32_t ")).collect();
        assert_eq!(integers.len(), LIMITS.len(), "the header's integer constants: {integers:?}");
        for (name, value, _) in &integers {
            let (_, ours) = LIMITS.iter().find(|(n, _)| n == name).unwrap_or_else(|| panic!("no {name} here"));
            let header = match value.strip_prefix("0x") {
                Some(hex) => i64::from_str_radix(hex, 16).unwrap(),
                None => value.parse().unwrap(),
            };
            assert_eq!(header, *ours, "{name}");
        }
    }
}
