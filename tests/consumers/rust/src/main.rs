// SPDX-License-Identifier: MIT
// Prints the SHA-256 of the first 10^6 entries of the result stream of
// math_kernel::exp under round-to-nearest, in the form of a line of
// reproducibility/expected_digests.txt.

#[path = "../../../../rust/tests/common/stream.rs"]
mod stream;

use sha2::{Digest, Sha256};

fn main() {
    let mut hash = Sha256::new();
    for i in 0..1_000_000u64 {
        let y = math_kernel::exp(f64::from_bits(stream::argument_bits(i)));
        let bits = if y.is_nan() { 0x7FF8_0000_0000_0000 } else { y.to_bits() };
        hash.update(bits.to_le_bytes());
    }
    let digest: String = hash.finalize().iter().map(|b| format!("{b:02x}")).collect();
    println!("nearest {digest}");
}
