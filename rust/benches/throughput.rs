// Throughput of the crate's exp (ns per call) and exp_slice (ns per element)
// on the two 4096-argument arrays of the C library's batch benchmark, so that
// scripts/bench-rust can print the figures next to the C ones of the same run:
//
// - general: 1.04 <= |x| < 700 with random signs, the general reduction on
//   every call (the benchmarks' path arguments);
// - mixed: the first 4096 arguments of the verification stream (random
//   encodings and every regime with its limits).
//
// Like the C benchmark, each repetition runs whole passes over the array for
// about BENCH_MIN_TIME seconds (default 0.2), the results go to a second
// array, and the figure is the median over BENCH_REPETITIONS repetitions
// (default 9). A plain binary (harness = false): the standard bench harness
// needs a nightly compiler.
//
// Output, one line per figure: `rust/<array>/<function> <ns> ns/elem`.

use std::hint::black_box;
use std::time::{Duration, Instant};

#[path = "../tests/common/stream.rs"]
mod stream;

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

// Median ns per element of `pass`, which evaluates the whole array once.
fn measure(mut pass: impl FnMut(), repetitions: usize, min_time: Duration) -> f64 {
    // Calibrate the number of passes per repetition on one warm-up period.
    let start = Instant::now();
    let mut passes = 0u64;
    while start.elapsed() < min_time / 4 {
        pass();
        passes += 1;
    }
    let per_repetition = (passes * 4).max(1);
    let mut samples: Vec<f64> = (0..repetitions)
        .map(|_| {
            let start = Instant::now();
            for _ in 0..per_repetition {
                pass();
            }
            start.elapsed().as_nanos() as f64 / (per_repetition as f64 * ELEMENTS as f64)
        })
        .collect();
    samples.sort_by(f64::total_cmp);
    samples[samples.len() / 2]
}

fn main() {
    // `cargo bench` passes --bench; a name filter is not supported.
    let repetitions: usize = env_or("BENCH_REPETITIONS", 9);
    let min_time = Duration::from_secs_f64(env_or("BENCH_MIN_TIME", 0.2));
    let batch = if cfg!(feature = "batch") { "batch" } else { "scalar loop" };
    println!("# math-kernel {}, exp_slice: {batch}", env!("CARGO_PKG_VERSION"));
    for (name, arguments) in [("general", general_arguments()), ("mixed", mixed_arguments())] {
        let mut results = vec![0.0_f64; ELEMENTS];
        let per_call = measure(
            || {
                let x = black_box(&arguments);
                for (y, &a) in results.iter_mut().zip(x) {
                    *y = math_kernel::exp(a);
                }
                black_box(&mut results);
            },
            repetitions,
            min_time,
        );
        println!("rust/{name}/exp {per_call:.3} ns/elem");
        let per_element = measure(
            || {
                math_kernel::exp_slice(black_box(&arguments), &mut results);
                black_box(&mut results);
            },
            repetitions,
            min_time,
        );
        println!("rust/{name}/exp_slice {per_element:.3} ns/elem");
    }
}
