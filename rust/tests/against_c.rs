// SPDX-License-Identifier: MIT
// The crate's exp against the C library's __ieee754_exp, bits and IEEE
// flags, in every rounding direction the target offers: on random encodings
// (MATH_KERNEL_COMPARE_COUNT of them, default 10^7: every second one any
// encoding at all, the others with the exponent of a finite, non-trivial
// result, 2^-33 <= |x| < 2^10) and on the published hard-to-round arguments
// (tests/data/exp_hard_cases_core_math.txt). The C routine is linked in by
// the batch feature, whose build compiles src/e_exp.cpp; without it this
// file has no test. NaN results compare as any NaN.
#![cfg(feature = "batch")]

mod common;

use common::{flag_names, raised_flags, stream, RoundingDirection};
use std::hint::black_box;

extern "C" {
    fn __ieee754_exp(x: f64) -> f64;
}

fn random_arguments(count: u64) -> impl Iterator<Item = u64> + Clone {
    (0..count).map(|i| {
        let r = stream::mix64(0x243F_6A88_85A3_08D3 ^ i);
        if i % 2 == 0 {
            r
        } else {
            let exponent = 0x3DE + (r >> 52) % (0x409 - 0x3DE);
            (r & 0x800F_FFFF_FFFF_FFFF) | exponent << 52
        }
    })
}

fn hard_arguments() -> Vec<u64> {
    let text = common::repository_file!("tests/data/exp_hard_cases_core_math.txt");
    let arguments: Vec<u64> = text
        .lines()
        .filter(|line| !line.starts_with('#') && !line.is_empty())
        .map(|line| {
            u64::from_str_radix(line, 16)
                .unwrap_or_else(|_| panic!("exp_hard_cases_core_math.txt: {line:?} is not 16 hex digits"))
        })
        .collect();
    assert!(arguments.len() > 100_000, "exp_hard_cases_core_math.txt has {} arguments", arguments.len());
    arguments
}

// (bits, flags) of one call; the flags are None where the target has none.
fn call(f: impl Fn(f64) -> f64, x: f64) -> (u64, Option<i32>) {
    let mut y = 0.0;
    let flags = raised_flags(|| y = f(black_box(x)));
    (if y.is_nan() { 0x7FF8_0000_0000_0000 } else { y.to_bits() }, flags)
}

fn compare(what: &str, arguments: impl Iterator<Item = u64> + Clone) {
    let mut failures = Vec::new();
    let mut compared = 0u64;
    for direction in math_kernel_testkit::directions() {
        let _rounding = RoundingDirection::set(direction);
        for bits in arguments.clone() {
            let x = f64::from_bits(bits);
            let rust = call(math_kernel::exp, x);
            // SAFETY: the C routine is defined for every argument.
            let c = call(|x| unsafe { __ieee754_exp(x) }, x);
            compared += 1;
            if rust != c && failures.len() < 20 {
                failures.push(format!(
                    "{what}, rounding {}: exp({bits:#018X}) = {:#018X} raising {}, the C routine {:#018X} raising {}",
                    direction.name,
                    rust.0,
                    flag_names(rust.1.unwrap_or(0)),
                    c.0,
                    flag_names(c.1.unwrap_or(0))
                ));
            }
        }
    }
    assert!(failures.is_empty(), "{} (the first 20 differences)", failures.join("\n"));
    println!("{what}: {compared} calls compared, bits and flags equal");
}

#[test]
fn random_encodings_give_the_c_routines_bits_and_flags() {
    let count = match std::env::var("MATH_KERNEL_COMPARE_COUNT") {
        Ok(text) => text.parse().unwrap_or_else(|_| panic!("MATH_KERNEL_COMPARE_COUNT={text:?} is not a count")),
        Err(_) => 10_000_000,
    };
    compare("random encodings", random_arguments(count));
}

#[test]
fn hard_to_round_arguments_give_the_c_routines_bits_and_flags() {
    let arguments = hard_arguments();
    compare("hard-to-round arguments", arguments.iter().copied());
}
