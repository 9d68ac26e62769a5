// SPDX-License-Identifier: MIT
// exp evaluated by the compiler: the directed cases (tests/data/
// exp_directed_cases.csv, round-to-nearest results) and the worst cases of
// the accuracy search (tests/data/exp_worst_cases.csv) are parsed and
// evaluated in `const` items, so the build itself fails when a constant
// evaluation differs from the files; at run time each constant result is
// compared bit for bit with a call on an argument the optimiser cannot see.
// NaN results compare as any NaN: the payload of a NaN a constant
// evaluation makes is the compiler's choice, and riscv64 makes the default
// NaN at run time.

mod common;

use std::hint::black_box;

const DIRECTED: &str = common::repository_file!("tests/data/exp_directed_cases.csv");
const WORST: &str = common::repository_file!("tests/data/exp_worst_cases.csv");

// The lines after the header that are neither comments nor empty.
const fn next_line(text: &[u8], mut at: usize) -> (usize, usize) {
    while at < text.len() {
        let start = at;
        while at < text.len() && text[at] != b'\n' {
            at += 1;
        }
        let end = at;
        at += 1;
        if end > start && text[start] != b'#' {
            return (start, end);
        }
    }
    (text.len(), text.len())
}

const fn row_count(text: &str) -> usize {
    let bytes = text.as_bytes();
    let (_, header_end) = next_line(bytes, 0);
    let mut at = header_end + 1;
    let mut count = 0;
    loop {
        let (start, end) = next_line(bytes, at);
        if start == bytes.len() {
            return count;
        }
        count += 1;
        at = end + 1;
    }
}

// 0x and 16 hex digits at `at`.
const fn encoding(line: &[u8], at: usize) -> u64 {
    if at + 18 > line.len() || line[at] != b'0' || line[at + 1] != b'x' {
        panic!("a data line does not start with two 0x and 16 hex digits fields");
    }
    let mut value = 0u64;
    let mut i = at + 2;
    while i < at + 18 {
        let digit = match line[i] {
            b'0'..=b'9' => line[i] - b'0',
            b'A'..=b'F' => line[i] - b'A' + 10,
            b'a'..=b'f' => line[i] - b'a' + 10,
            _ => panic!("a data line's encoding has a character that is not a hex digit"),
        };
        value = value << 4 | digit as u64;
        i += 1;
    }
    value
}

/// (argument, result) encodings of the first two columns of each row.
const fn rows<const N: usize>(text: &str) -> [(u64, u64); N] {
    let bytes = text.as_bytes();
    let mut out = [(0, 0); N];
    let (_, header_end) = next_line(bytes, 0);
    let mut at = header_end + 1;
    let mut i = 0;
    while i < N {
        let (start, end) = next_line(bytes, at);
        if start + 37 > end || bytes[start + 18] != b',' {
            panic!("a data line does not start with two 0x and 16 hex digits fields");
        }
        out[i] = (encoding(bytes, start), encoding(bytes, start + 19));
        at = end + 1;
        i += 1;
    }
    out
}

const fn evaluated<const N: usize>(rows: &[(u64, u64); N]) -> [u64; N] {
    let mut out = [0; N];
    let mut i = 0;
    while i < N {
        out[i] = math_kernel::exp(f64::from_bits(rows[i].0)).to_bits();
        i += 1;
    }
    out
}

const fn same(got: u64, want: u64) -> bool {
    if f64::from_bits(want).is_nan() {
        f64::from_bits(got).is_nan()
    } else {
        got == want
    }
}

const fn all_agree<const N: usize>(rows: &[(u64, u64); N], results: &[u64; N]) -> bool {
    let mut i = 0;
    while i < N {
        if !same(results[i], rows[i].1) {
            return false;
        }
        i += 1;
    }
    true
}

const DIRECTED_ROWS: [(u64, u64); row_count(DIRECTED)] = rows(DIRECTED);
const DIRECTED_RESULTS: [u64; DIRECTED_ROWS.len()] = evaluated(&DIRECTED_ROWS);
const WORST_ROWS: [(u64, u64); row_count(WORST)] = rows(WORST);
const WORST_RESULTS: [u64; WORST_ROWS.len()] = evaluated(&WORST_ROWS);

// The build fails here when a constant evaluation is not the files' bits.
const _: () = assert!(all_agree(&DIRECTED_ROWS, &DIRECTED_RESULTS), "a directed case evaluates to other bits in const");
const _: () = assert!(all_agree(&WORST_ROWS, &WORST_RESULTS), "a worst case evaluates to other bits in const");
const _: () = assert!(math_kernel::exp(1.0).to_bits() == 0x4005_BF0A_8B14_576A);

#[test]
fn the_files_have_their_rows() {
    // The counts of the data files (the comment lines and the header aside),
    // so that a parser that stops early cannot pass.
    let count = |text: &str| text.lines().filter(|l| !l.is_empty() && !l.starts_with('#')).count() - 1;
    assert_eq!(DIRECTED_ROWS.len(), count(DIRECTED));
    assert_eq!(WORST_ROWS.len(), count(WORST));
    assert!(!DIRECTED_ROWS.is_empty() && !WORST_ROWS.is_empty());
}

#[test]
fn run_time_calls_give_the_constant_bits() {
    let mut failures = Vec::new();
    for (file, rows, results) in
        [("directed", &DIRECTED_ROWS[..], &DIRECTED_RESULTS[..]), ("worst", &WORST_ROWS[..], &WORST_RESULTS[..])]
    {
        for (&(argument, want), &constant) in rows.iter().zip(results) {
            let run_time = math_kernel::exp(black_box(f64::from_bits(argument))).to_bits();
            if !same(run_time, constant) || !same(constant, want) {
                failures.push(format!(
                    "{file} {argument:#018X}: const {constant:#018X}, run time {run_time:#018X}, file {want:#018X}"
                ));
            }
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}
