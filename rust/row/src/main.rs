// SPDX-License-Identifier: MIT
// exp_stream_digest --round nearest|up|down|zero [--count N]
//
// Prints the SHA-256 of the result stream of math_kernel::exp (the first N
// arguments, default 10^6: the documented digests) computed under the given
// rounding direction, set through C's fesetround, then "rust" and the
// direction: the output of a command row of the reproducibility matrix.

use std::process::ExitCode;

fn usage(message: &str) -> ExitCode {
    eprintln!("exp_stream_digest: {message}\nusage: exp_stream_digest --round nearest|up|down|zero [--count N]");
    ExitCode::from(2)
}

fn main() -> ExitCode {
    let mut direction = None;
    let mut count = math_kernel_row::DOCUMENTED_COUNT;
    let mut args = std::env::args().skip(1);
    while let Some(arg) = args.next() {
        match (arg.as_str(), args.next()) {
            ("--round", Some(name)) => match math_kernel_testkit::direction(&name) {
                Ok(d) => direction = Some(d),
                Err(message) => return usage(&message),
            },
            ("--count", Some(text)) => match text.parse() {
                Ok(n) => count = n,
                Err(_) => return usage(&format!("--count needs a non-negative integer, not {text:?}")),
            },
            (option @ ("--round" | "--count"), None) => return usage(&format!("{option} needs a value")),
            (other, _) => return usage(&format!("unknown argument {other:?}")),
        }
    }
    let Some(direction) = direction else { return usage("--round is required") };
    let digest = {
        let _rounding = math_kernel_testkit::RoundingDirection::set(direction);
        math_kernel_row::stream_digest(count)
    };
    println!("{}  rust {}", String::from_utf8_lossy(&digest), direction.name);
    ExitCode::SUCCESS
}
