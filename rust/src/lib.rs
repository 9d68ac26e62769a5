// SPDX-License-Identifier: MIT
//! A binary64 natural exponential that returns **the same bits everywhere**,
//! at run time and at compile time.
//!
//! `f64::exp` calls the platform's C library, so its last bits change between
//! targets and libc versions. [`exp`] is the math_kernel library's routine
//! written in Rust: the operation sequence of its C++ source, operation for
//! operation, in plain binary64 arithmetic, which Rust never contracts into
//! fused multiply-adds or evaluates in a wider format. Under a given rounding
//! direction the result bits depend only on the argument bits, on every
//! target and optimisation level, and equal those of the C library.
//!
//! ```
//! let y = math_kernel::exp(1.0);
//! assert_eq!(y, 2.7182818284590455);              // one ulp above the nearest double to e
//! assert_eq!(y.to_bits(), 0x4005_BF0A_8B14_576A);
//!
//! // The same function in a constant: the compiler evaluates it, to the same bits.
//! const E: f64 = math_kernel::exp(1.0);
//! const _: () = assert!(E.to_bits() == 0x4005_BF0A_8B14_576A);
//! ```
//!
//! Every argument is valid: NaN gives a quiet NaN, `+inf` gives `+inf`,
//! `-inf` gives `+0`, above 709.782712893384 the result overflows to `+inf`,
//! below -745.1332191019411 it is `+0`. Under round-to-nearest the result is
//! within one ulp of e^x (not always the correctly rounded value).
//!
//! The functions are pure: no state, no allocation, no errno; any number of
//! threads may call them at once. Their only side effects are the IEEE flags
//! the arithmetic raises, the same as the C library's. The crate is
//! `#![no_std]`, needs no allocator, and by default compiles no C or C++.
//!
//! Rounding directions: run under another direction (set through C's
//! `fesetround`), a call of `exp` on a run-time argument returns the
//! library's bits for that direction. A constant evaluation, or a call the
//! optimiser evaluates because its argument is a constant, rounds to nearest,
//! as Rust's floating-point semantics say.
//!
//! Features: `batch` makes [`exp_slice`] and [`exp_in_place`] call the
//! library's SIMD batch routine (C++ with Highway; it needs a C++20 compiler
//! and Highway's `libhwy` for the target). The bits are the same without it.
#![no_std]
#![deny(missing_docs)]

mod sequence;

#[cfg(feature = "batch")]
extern "C" {
    fn __ieee754_exp_batch(x: *const f64, y: *mut f64, n: usize);
}

/// e^x in binary64, with the library's bits; usable in `const` context.
///
/// ```
/// use math_kernel::exp;
///
/// assert_eq!(exp(0.0), 1.0);
/// assert_eq!(exp(2.0).to_bits(), 0x401D_8E64_B8D4_DDAE);     // 7.38905609893065
/// assert_eq!(exp(-720.0).to_bits(), 0x0000_0009_93B4_DC95); // a subnormal result
/// assert_eq!(exp(f64::NEG_INFINITY), 0.0);
/// assert_eq!(exp(710.0), f64::INFINITY);                     // overflow
/// assert!(exp(f64::NAN).is_nan());
///
/// const TABLE: [f64; 3] = [exp(-1.0), exp(0.5), exp(100.0)];
/// assert_eq!(TABLE[2].to_bits(), exp(std::hint::black_box(100.0)).to_bits());
/// ```
#[inline]
#[must_use]
pub const fn exp(x: f64) -> f64 {
    sequence::exp_steps(x)
}

/// Sets `output[i]` to `exp(input[i])`, bit for bit, for every `i`.
///
/// With the `batch` feature the work is done by the library's SIMD batch
/// routine, which returns exactly the bits of [`exp`] for every element and
/// raises exactly the flags the element-wise calls would raise together;
/// without it, by a loop over [`exp`].
///
/// # Panics
///
/// Panics if `output.len() != input.len()`, before anything is written (as
/// [`slice::copy_from_slice`] does). The panic names the caller's line.
///
/// ```
/// let input = [0.0, 1.0, -745.0, 1.0 / 1_073_741_824.0]; // the last is 2^-30
/// let mut output = [0.0; 4];
/// math_kernel::exp_slice(&input, &mut output);
/// assert_eq!(output[1].to_bits(), math_kernel::exp(1.0).to_bits());
/// assert_eq!(output[2].to_bits(), 0x0000_0000_0000_0001); // the smallest subnormal
/// assert_eq!(output[3].to_bits(), 0x3FF0_0000_0040_0000); // 1.0000000009313226
/// ```
///
/// ```should_panic
/// let mut output = [0.0; 3];
/// math_kernel::exp_slice(&[1.0, 2.0], &mut output); // panics: 2 arguments, 3 results
/// ```
#[inline]
#[track_caller]
pub fn exp_slice(input: &[f64], output: &mut [f64]) {
    if input.len() != output.len() {
        length_mismatch(input.len(), output.len());
    }
    evaluate(input.as_ptr(), output.as_mut_ptr(), input.len());
}

/// Replaces every element `v` of `values` with `exp(v)`, bit for bit.
///
/// ```
/// let mut values = [1.0, 2.0, f64::NEG_INFINITY];
/// math_kernel::exp_in_place(&mut values);
/// assert_eq!(values, [math_kernel::exp(1.0), math_kernel::exp(2.0), 0.0]);
/// ```
#[inline]
pub fn exp_in_place(values: &mut [f64]) {
    let p = values.as_mut_ptr();
    evaluate(p, p, values.len());
}

#[cold]
#[inline(never)]
#[track_caller]
fn length_mismatch(input: usize, output: usize) -> ! {
    panic!("math_kernel::exp_slice: the output slice has {output} elements, the input slice {input}");
}

// y[i] = exp(x[i]) for i < n. x and y are both valid for n elements and are
// either the same pointer or do not overlap.
#[cfg(feature = "batch")]
#[inline]
fn evaluate(x: *const f64, y: *mut f64, n: usize) {
    // SAFETY: the callers pass the pointers and length of live slices, which
    // Rust's borrows keep either identical (in place) or disjoint, as the
    // batch routine requires; it touches nothing outside [0, n).
    unsafe { __ieee754_exp_batch(x, y, n) }
}

#[cfg(not(feature = "batch"))]
#[inline]
fn evaluate(x: *const f64, y: *mut f64, n: usize) {
    for i in 0..n {
        // SAFETY: i < n, and both pointers are valid for n elements; in place,
        // element i is read before it is written.
        unsafe { *y.add(i) = exp(*x.add(i)) }
    }
}
