// The operation sequence of e^x in Rust: a port of the library's C++
// sequence (src/exp_sequence.h, with the constants of src/exp_constants.h and
// the portable layout of its integer steps), operation for operation. Every
// arithmetic operation below is the binary64 operation of the same line
// there, with the same operands, in the same order; the method is described
// there and not repeated here. This is a deliberate second home of the
// sequence, kept equal to the first by:
//
//   - the constants test (tests/constants.rs), which reads every constant of
//     src/exp_constants.h and compares its encoding with CONSTANTS below;
//   - the documented digests of the result stream in all four rounding
//     directions (tests/digest.rs; reproducibility/expected_digests.txt,
//     derived from the MPFR model of the sequence, never from this code);
//   - the directed cases with their IEEE flags (tests/edge_cases.rs) and the
//     worst cases, also at compile time (tests/const_evaluation.rs);
//   - the comparison with the C routine, bits and flags, in all four
//     directions (rust/compare: 10^7 random encodings and the published
//     hard-to-round arguments).
//
// Rust never contracts a*b + c into a fused multiply-add and never evaluates
// binary64 in a wider format (x87 targets are refused below), so the C++
// barrier unfused() has no counterpart here. What Rust's code generator
// (LLVM) does assume is round-to-nearest and arithmetic without side
// effects. Two kinds of rewrite follow from that, and the sequence stops
// both where the C++ one does, with the same kind of barrier:
//
//   - it may negate a rounded subtrahend, 1 - (a - b) as (b - a) + 1, or
//     a - p/(2 - q) as a + p/(q - 2): the same bits to nearest, other bits
//     upward and downward. exact_negation_barrier() passes the subtrahend
//     through an exclusive or with a zero the optimiser cannot see, so there
//     is no rounded operation left for it to negate;
//   - it folds operations whose operands are all constants, under
//     round-to-nearest and without their flags: the overflow product
//     big_value * big_value, and the comparison of big_value + x with 1 for
//     tiny x, which exist for their flags. runtime_value() reads the
//     constant through core::hint::black_box.
//
// Both are `const`: in a constant evaluation black_box is the identity, so
// the compiler evaluates the sequence itself, exactly rounded to nearest, and
// `const E: f64 = exp(1.0)` has the run-time bits. At run time black_box is
// an empty asm statement the optimiser cannot look into (it stores the value
// and reads it back); the barriers of the hot paths take one such zero per
// call, loaded beside the first multiplication, off the critical path.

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
pub(crate) const CONSTANTS: [(&str, f64); 13] = [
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

// Bits 63..32 and 31..0 of the encoding, and x with bits 63..32 replaced.
const fn high_word(x: f64) -> u32 {
    (x.to_bits() >> 32) as u32
}
const fn low_word(x: f64) -> u32 {
    x.to_bits() as u32
}
const fn with_high_word(x: f64, w: u32) -> f64 {
    f64::from_bits(((w as u64) << 32) | (x.to_bits() & 0xFFFF_FFFF))
}

// table[sign of x]: entry 0 with the sign of x.
#[inline(always)]
const fn by_sign(table: &[f64; 2], x: f64) -> f64 {
    table[0].copysign(x)
}

// A zero the optimiser cannot see (the operand of exact_negation_barrier).
#[inline(always)]
const fn opaque_zero() -> u64 {
    black_box(0)
}

// `rounded` unchanged, as an exclusive or of its encoding with a zero that
// only the running program knows: not a rounded operation any more, so
// nothing the optimiser could negate.
#[inline(always)]
const fn exact_negation_barrier(rounded: f64, zero: u64) -> f64 {
    f64::from_bits(rounded.to_bits() ^ zero)
}

// A constant read at run time: its operations cannot be folded.
#[inline(always)]
const fn runtime_value(constant: f64) -> f64 {
    black_box(constant)
}

// y * 2^k through the exponent field (a 32-bit addition that may wrap, as in
// the C++ form).
#[inline(always)]
const fn add_to_exponent(y: f64, k: i32) -> f64 {
    with_high_word(y, high_word(y).wrapping_add((k as u32) << 20))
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
        let zero = opaque_zero();
        let c = correction(x);
        return ONE - exact_negation_barrier(((x * c) / (c - TWO)) - x, zero);
    }

    let zero = opaque_zero();
    if mag_hi < ONE_STEP_UPPER_LIMIT {
        // |x| between about 0.5*ln2 and 1.5*ln2: k = +-1, one subtraction.
        let k = 1 - 2 * (high_word(x) >> 31) as i32;
        return approximate_and_scale(
            exact_negation_barrier(x - by_sign(&LN2_HEAD, x), zero),
            by_sign(&LN2_TAIL, x),
            k,
            zero,
        );
    }
    // k = x/ln2 rounded to nearest, halves away from zero: the product, then
    // the sum with +-0.5, each rounded, then truncated toward zero (|t| < 1100
    // here, so the conversion never saturates).
    let t = LOG2_E * x + by_sign(&SIGNED_HALF, x);
    let k = t as i32;
    let kd = k as f64;
    let r_hi = exact_negation_barrier(x - kd * LN2_HEAD[0], zero);
    let r_lo = kd * LN2_TAIL[0];
    approximate_and_scale(r_hi, r_lo, k, zero)
}
