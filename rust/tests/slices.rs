// SPDX-License-Identifier: MIT
// exp_slice and exp_in_place on slices of every length from 0 to 97 (the
// batch library's vector bodies and remainders for every vector width up to
// 2048 bits) at every start offset up to 7 elements (every alignment relative
// to a 64-byte vector): each element has the bits of a call of exp, and
// nothing outside the slice is written. A length mismatch panics before
// anything is written.

mod common;

use common::stream;

const MAX_LENGTH: usize = 97;
const OFFSETS: usize = 8;
// A value no result has: a NaN with a payload e^x never produces.
const UNTOUCHED: u64 = 0x7FF4_DEAD_BEEF_0001;

fn bits(values: &[f64]) -> Vec<u64> {
    values.iter().map(|v| v.to_bits()).collect()
}

// Distinct arguments from every regime: the verification stream.
fn arguments(count: usize) -> Vec<f64> {
    (0..count as u64).map(|i| f64::from_bits(stream::argument_bits(i))).collect()
}

fn expected(arguments: &[f64]) -> Vec<u64> {
    arguments.iter().map(|&x| math_kernel::exp(x).to_bits()).collect()
}

// A buffer of UNTOUCHED with `values` at `offset`, and a guard element after.
fn embedded(values: &[u64], offset: usize) -> Vec<f64> {
    let mut buffer = vec![f64::from_bits(UNTOUCHED); offset + values.len() + 1];
    for (slot, &v) in buffer[offset..].iter_mut().zip(values) {
        *slot = f64::from_bits(v);
    }
    buffer
}

fn assert_only_slice_written(buffer: &[f64], offset: usize, length: usize, what: &str) {
    for (i, v) in buffer.iter().enumerate() {
        if i < offset || i >= offset + length {
            assert_eq!(v.to_bits(), UNTOUCHED, "{what}: element {i} outside the slice was written");
        }
    }
}

#[test]
fn every_length_and_offset_gives_the_bits_of_exp() {
    let source = arguments(MAX_LENGTH + OFFSETS);
    for length in 0..=MAX_LENGTH {
        for input_offset in 0..OFFSETS {
            let input = &source[input_offset..input_offset + length];
            let want = expected(input);
            for output_offset in 0..OFFSETS {
                let what = format!("exp_slice, length {length}, input at {input_offset}, output at {output_offset}");
                let mut buffer = embedded(&vec![UNTOUCHED; length], output_offset);
                math_kernel::exp_slice(input, &mut buffer[output_offset..output_offset + length]);
                assert_eq!(bits(&buffer[output_offset..output_offset + length]), want, "{what}");
                assert_only_slice_written(&buffer, output_offset, length, &what);
            }
            let what = format!("exp_in_place, length {length}, at {input_offset}");
            let mut buffer = embedded(&bits(input), input_offset);
            math_kernel::exp_in_place(&mut buffer[input_offset..input_offset + length]);
            assert_eq!(bits(&buffer[input_offset..input_offset + length]), want, "{what}");
            assert_only_slice_written(&buffer, input_offset, length, &what);
        }
    }
}

// The panic names the caller's line (exp_slice is #[track_caller]), not one
// inside the crate. (Where a panic aborts, as on WebAssembly, it cannot be
// caught: not there.)
#[cfg(panic = "unwind")]
#[test]
fn length_mismatch_panics_at_the_caller_naming_both_lengths_and_writes_nothing() {
    use std::sync::{Arc, Mutex};
    let location = Arc::new(Mutex::new(None));
    let seen = Arc::clone(&location);
    let previous_hook = std::panic::take_hook();
    std::panic::set_hook(Box::new(move |info| {
        *seen.lock().unwrap() = info.location().map(|l| (l.file().to_string(), l.line()));
    }));
    let mut failures = Vec::new();
    for (input_length, output_length) in [(0, 1), (1, 0), (2, 3), (8, 7), (97, 98)] {
        let input = arguments(input_length);
        let mut output = vec![f64::from_bits(UNTOUCHED); output_length];
        let call_line = line!() + 1;
        let call = || math_kernel::exp_slice(&input, &mut output);
        let outcome = std::panic::catch_unwind(std::panic::AssertUnwindSafe(call));
        let message = match outcome {
            Ok(()) => panic!("exp_slice accepted {input_length} arguments for {output_length} results"),
            Err(payload) => payload.downcast::<String>().map(|m| *m).unwrap_or_default(),
        };
        let want = format!("the output slice has {output_length} elements, the input slice {input_length}");
        if !message.contains(&want) {
            failures.push(format!("panic message {message:?} does not say {want:?}"));
        }
        let at = location.lock().unwrap().take();
        if at != Some((file!().to_string(), call_line)) {
            failures.push(format!("the panic points at {at:?}, not the call at {}:{call_line}", file!()));
        }
        assert_only_slice_written(&output, 0, 0, &format!("{input_length} arguments, {output_length} results"));
    }
    std::panic::set_hook(previous_hook);
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}
