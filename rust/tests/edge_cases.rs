// SPDX-License-Identifier: MIT
// The directed cases of the repository's data file (tests/data/
// exp_directed_cases.csv): every regime's edges, with the routine's bits and
// the IEEE flags it raises under round-to-nearest, through each of the
// crate's three functions. NaN results compare as any NaN, as the file says.
// The flags are compared where the target has them (not on WebAssembly).

mod common;

use common::{flag_names, flags_from_names, raised_flags};
use std::hint::black_box;

struct Case {
    argument: u64,
    result: u64,
    flags: i32,
    reason: String,
}

fn hex(field: &str, line: &str) -> u64 {
    field
        .strip_prefix("0x")
        .filter(|digits| digits.len() == 16)
        .and_then(|digits| u64::from_str_radix(digits, 16).ok())
        .unwrap_or_else(|| panic!("exp_directed_cases.csv: {field:?} is not 0x and 16 hex digits, in {line:?}"))
}

fn directed_cases() -> Vec<Case> {
    let text = common::repository_file!("tests/data/exp_directed_cases.csv");
    let mut lines = text.lines().filter(|line| !line.starts_with('#'));
    assert_eq!(lines.next(), Some("argument,result,flags,reason"), "exp_directed_cases.csv: header line");
    let cases: Vec<Case> = lines
        .map(|line| {
            let fields: Vec<&str> = line.splitn(4, ',').collect();
            let [argument, result, flags, reason] = fields[..] else {
                panic!("exp_directed_cases.csv: not four columns: {line:?}")
            };
            let flags = flags_from_names(flags).unwrap_or_else(|e| panic!("exp_directed_cases.csv: {e}, in {line:?}"));
            Case { argument: hex(argument, line), result: hex(result, line), flags, reason: reason.to_string() }
        })
        .collect();
    assert!(!cases.is_empty(), "exp_directed_cases.csv has no cases");
    cases
}

fn same_result(got: f64, want: u64) -> bool {
    if f64::from_bits(want).is_nan() {
        got.is_nan()
    } else {
        got.to_bits() == want
    }
}

// The flags raised, or the expected ones where the target has none to see.
fn flags_of(f: impl FnOnce(), expected: i32) -> i32 {
    raised_flags(f).unwrap_or(expected)
}

#[test]
fn each_call_returns_the_directed_bits_and_raises_the_directed_flags() {
    let mut failures = Vec::new();
    for case in directed_cases() {
        let mut y = 0.0;
        let flags = flags_of(|| y = math_kernel::exp(black_box(f64::from_bits(case.argument))), case.flags);
        if !same_result(y, case.result) || flags != case.flags {
            failures.push(format!(
                "exp({:#018X}) = {:#018X} raising {}, the table says {:#018X} raising {} ({})",
                case.argument,
                y.to_bits(),
                flag_names(flags),
                case.result,
                flag_names(case.flags),
                case.reason
            ));
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}

// Each case at every position of a slice of zeros (e^0 = 1 exactly, no flag),
// long enough for a remainder after the widest vector: the element's bits,
// the others' exact 1, and exactly the case's flags: none from the lanes
// around it, none lost to them.
#[test]
fn slice_forms_return_the_directed_bits_and_flags_at_every_position() {
    const LENGTH: usize = 9;
    let mut failures = Vec::new();
    for case in directed_cases() {
        for position in 0..LENGTH {
            let mut arguments = [0.0; LENGTH];
            arguments[position] = f64::from_bits(case.argument);
            let mut sliced = [0.0; LENGTH];
            let slice_flags = flags_of(|| math_kernel::exp_slice(black_box(&arguments), &mut sliced), case.flags);
            let mut in_place = arguments;
            let in_place_flags = flags_of(|| math_kernel::exp_in_place(black_box(&mut in_place)), case.flags);
            for (function, results, flags) in
                [("exp_slice", sliced, slice_flags), ("exp_in_place", in_place, in_place_flags)]
            {
                let others_exact = results.iter().enumerate().all(|(i, y)| i == position || *y == 1.0);
                if !same_result(results[position], case.result) || !others_exact || flags != case.flags {
                    failures.push(format!(
                        "{function}, {:#018X} at position {position} of {LENGTH}: {:#018X} raising {} (others exact: \
                         {others_exact}), the table says {:#018X} raising {} ({})",
                        case.argument,
                        results[position].to_bits(),
                        flag_names(flags),
                        case.result,
                        flag_names(case.flags),
                        case.reason
                    ));
                }
            }
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}
