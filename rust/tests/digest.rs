// SPDX-License-Identifier: MIT
// The result stream of the crate's functions against the documented digests
// (reproducibility/expected_digests.txt: SHA-256 of the first 10^6 results,
// 8 little-endian bytes each, NaNs as the default quiet NaN), in each of the
// four rounding directions: the bits the C library's builds must give on
// every platform, here from the crate's own build of the source.

mod common;

use common::{stream, RoundingDirection};
use sha2::{Digest, Sha256};

const CANONICAL_NAN: u64 = 0x7FF8_0000_0000_0000;

fn expected_digests() -> Vec<(String, String)> {
    let text = common::repository_file!("reproducibility/expected_digests.txt");
    let digests: Vec<(String, String)> = text
        .lines()
        .filter(|line| !line.starts_with('#') && !line.trim().is_empty())
        .map(|line| {
            let (direction, digest) =
                line.split_once(' ').unwrap_or_else(|| panic!("expected_digests.txt: bad line {line:?}"));
            (direction.to_string(), digest.trim().to_string())
        })
        .collect();
    let count: u64 = text
        .lines()
        .find_map(|line| line.split("first ").nth(1)?.split(' ').next()?.parse().ok())
        .expect("expected_digests.txt names the number of entries");
    assert_eq!(count, ENTRIES, "expected_digests.txt is for another stream length");
    digests
}

const ENTRIES: u64 = 1_000_000;

fn stream_digest(results: &[f64]) -> String {
    let mut hash = Sha256::new();
    for y in results {
        let bits = if y.is_nan() { CANONICAL_NAN } else { y.to_bits() };
        hash.update(bits.to_le_bytes());
    }
    hash.finalize().iter().map(|b| format!("{b:02x}")).collect()
}

// The stream evaluated three ways: a call per argument; exp_slice on chunks
// of every length from 1 to 97 in turn (the batch library's vector bodies and
// remainders); in place on the same chunks.
fn result_streams(arguments: &[f64]) -> [(&'static str, Vec<f64>); 3] {
    let per_call: Vec<f64> = arguments.iter().map(|&x| math_kernel::exp(x)).collect();
    let mut sliced = vec![0.0; arguments.len()];
    let mut in_place = arguments.to_vec();
    let (mut start, mut length) = (0, 1);
    while start < arguments.len() {
        let end = (start + length).min(arguments.len());
        math_kernel::exp_slice(&arguments[start..end], &mut sliced[start..end]);
        math_kernel::exp_in_place(&mut in_place[start..end]);
        start = end;
        length = length % 97 + 1;
    }
    [("exp", per_call), ("exp_slice", sliced), ("exp_in_place", in_place)]
}

#[test]
fn result_stream_has_the_documented_digest_in_every_rounding_direction() {
    let expected = expected_digests();
    let arguments: Vec<f64> = (0..ENTRIES).map(|i| f64::from_bits(stream::argument_bits(i))).collect();
    let mut failures = Vec::new();
    for direction in math_kernel_testkit::directions() {
        let want = &expected
            .iter()
            .find(|(name, _)| name == direction.name)
            .unwrap_or_else(|| panic!("expected_digests.txt has no line for {}", direction.name))
            .1;
        let streams = {
            let _rounding = RoundingDirection::set(direction);
            result_streams(&arguments)
        };
        for (function, results) in streams {
            let got = stream_digest(&results);
            if &got != want {
                failures.push(format!("{function}, rounding {}: {got}, documented {want}", direction.name));
            }
        }
    }
    assert!(failures.is_empty(), "digests differ:\n{}", failures.join("\n"));
}
