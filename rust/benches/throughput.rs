// SPDX-License-Identifier: MIT
// Throughput of the crate's exp (ns per call) and exp_slice (ns per element)
// on the two 4096-argument arrays of the C library's batch benchmark:
//
// - general: 1.04 <= |x| < 700 with random signs, the general reduction on
//   every call (the benchmarks' path arguments);
// - mixed: the first 4096 arguments of the verification stream (random
//   encodings and every regime with its limits).
//
// With the batch feature the C library is linked in (its __ieee754_exp and
// __ieee754_exp_batch), and the same run measures the C routines beside the
// crate's functions: each repetition measures every figure once, in turn, so
// that a change of load on a shared machine affects all of them alike.
// Each figure runs whole passes over the array for about BENCH_MIN_TIME
// seconds (default 0.2), the results go to a second array, and the figure is
// the median over BENCH_REPETITIONS repetitions (default 9). A plain binary
// (harness = false): the standard bench harness needs a nightly compiler.
//
// Output, one line per figure: `rust/<array>/<function> <ns> ns/elem`, the C
// figures as `c/<array>/__ieee754_exp` and `c/<array>/__ieee754_exp_batch`.

use std::hint::black_box;
use std::time::{Duration, Instant};

#[path = "../tests/common/stream.rs"]
mod stream;

#[cfg(feature = "batch")]
extern "C" {
    fn __ieee754_exp(x: f64) -> f64;
    fn __ieee754_exp_batch(x: *const f64, y: *mut f64, n: usize);
}

const ELEMENTS: usize = 4096;

// The general path's arguments, as the C benchmarks draw them: magnitude
// low + u * (high - low) with u in [0, 1) from 52 mixed bits, sign from the
// top bit; path number 3 in the seed.
fn general_arguments() -> Vec<f64> {
    const GENERAL_PATH: u64 = 3;
    let (low, high) = (1.04_f64, 700.0_f64);
    (0..ELEMENTS as u64)
        .map(|i| {
            let r = stream::mix64(0x6A09_E667_F3BC_C908 ^ (i + (GENERAL_PATH << 32)));
            let unit = (r & 0x000F_FFFF_FFFF_FFFF) as f64 * (1.0 / 4_503_599_627_370_496.0); // 2^-52
            let magnitude = low + unit * (high - low);
            if r >> 63 != 0 {
                -magnitude
            } else {
                magnitude
            }
        })
        .collect()
}

fn mixed_arguments() -> Vec<f64> {
    (0..ELEMENTS as u64).map(|i| f64::from_bits(stream::argument_bits(i))).collect()
}

fn env_or<T: std::str::FromStr>(name: &str, default: T) -> T {
    match std::env::var(name) {
        Ok(text) => text.parse().unwrap_or_else(|_| panic!("{name}={text:?} is not a number")),
        Err(_) => default,
    }
}

type Pass<'a> = Box<dyn FnMut(&[f64], &mut [f64]) + 'a>;

// The figures, each a pass over the whole array.
fn passes<'a>() -> Vec<(&'static str, Pass<'a>)> {
    #[cfg_attr(not(feature = "batch"), allow(unused_mut))]
    let mut passes: Vec<(&'static str, Pass<'a>)> = vec![
        (
            "rust/{}/exp",
            Box::new(|x: &[f64], y: &mut [f64]| {
                for (y, &a) in y.iter_mut().zip(black_box(x)) {
                    *y = math_kernel::exp(a);
                }
            }),
        ),
        ("rust/{}/exp_slice", Box::new(|x: &[f64], y: &mut [f64]| math_kernel::exp_slice(black_box(x), y))),
    ];
    #[cfg(feature = "batch")]
    {
        passes.push((
            "c/{}/__ieee754_exp",
            Box::new(|x: &[f64], y: &mut [f64]| {
                for (y, &a) in y.iter_mut().zip(black_box(x)) {
                    // SAFETY: the C routine is defined for every argument.
                    *y = unsafe { __ieee754_exp(a) };
                }
            }),
        ));
        passes.push((
            "c/{}/__ieee754_exp_batch",
            Box::new(|x: &[f64], y: &mut [f64]| {
                let x = black_box(x);
                // SAFETY: two live slices of the same length, disjoint.
                unsafe { __ieee754_exp_batch(x.as_ptr(), y.as_mut_ptr(), x.len()) }
            }),
        ));
    }
    passes
}

fn main() {
    // `cargo bench` passes --bench; a name filter is not supported.
    let repetitions: usize = env_or("BENCH_REPETITIONS", 9);
    let min_time = Duration::from_secs_f64(env_or("BENCH_MIN_TIME", 0.2));
    let batch = if cfg!(feature = "batch") { "batch" } else { "scalar loop" };
    println!("# math-kernel {}, exp_slice: {batch}", env!("CARGO_PKG_VERSION"));
    for (array, arguments) in [("general", general_arguments()), ("mixed", mixed_arguments())] {
        let mut results = vec![0.0_f64; ELEMENTS];
        let mut figures = passes();
        // Calibrate each figure's passes per repetition on a warm-up period.
        let counts: Vec<u64> = figures
            .iter_mut()
            .map(|(_, pass)| {
                let start = Instant::now();
                let mut count = 0u64;
                while start.elapsed() < min_time / 4 {
                    pass(&arguments, &mut results);
                    count += 1;
                }
                (count * 4).max(1)
            })
            .collect();
        let mut samples = vec![Vec::new(); figures.len()];
        for _ in 0..repetitions {
            for (((_, pass), &count), samples) in figures.iter_mut().zip(&counts).zip(&mut samples) {
                let start = Instant::now();
                for _ in 0..count {
                    pass(&arguments, &mut results);
                    black_box(&mut results);
                }
                samples.push(start.elapsed().as_nanos() as f64 / (count as f64 * ELEMENTS as f64));
            }
        }
        for ((name, _), samples) in figures.iter().zip(&mut samples) {
            samples.sort_by(f64::total_cmp);
            println!("{} {:.3} ns/elem", name.replace("{}", array), samples[samples.len() / 2]);
        }
    }
}
