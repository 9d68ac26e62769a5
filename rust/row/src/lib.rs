// SPDX-License-Identifier: MIT
//! The SHA-256 of the result stream of `math_kernel::exp`: e^x for arguments
//! 0 to count - 1 of the verification stream (tests/common/stream.rs), 8
//! little-endian bytes per result, NaNs as 0x7ff8000000000000, as
//! reproducibility/expected_digests.txt documents it for 10^6 arguments.
//! `no_std` (the Cortex-M row runs it bare), except on WebAssembly, whose
//! cdylib takes std's panic handler.
#![cfg_attr(not(target_arch = "wasm32"), no_std)]

#[path = "../../tests/common/stream.rs"]
mod stream;

use sha2::{Digest, Sha256};

/// The documented stream's length.
pub const DOCUMENTED_COUNT: u64 = 1_000_000;

/// The digest in lower-case hex, under the rounding direction in effect.
pub fn stream_digest(count: u64) -> [u8; 64] {
    let mut hash = Sha256::new();
    for i in 0..count {
        let y = math_kernel::exp(core::hint::black_box(f64::from_bits(stream::argument_bits(i))));
        let bits = if y.is_nan() { 0x7FF8_0000_0000_0000 } else { y.to_bits() };
        hash.update(bits.to_le_bytes());
    }
    let mut hex = [0u8; 64];
    for (i, byte) in hash.finalize().iter().enumerate() {
        hex[2 * i] = b"0123456789abcdef"[(byte >> 4) as usize];
        hex[2 * i + 1] = b"0123456789abcdef"[(byte & 15) as usize];
    }
    hex
}

/// For run-wasm.mjs on wasm32-unknown-unknown: the digest of the first
/// `count` results, 64 bytes at the returned address (valid until the next
/// call).
#[cfg(all(target_arch = "wasm32", target_os = "unknown"))]
#[no_mangle]
pub extern "C" fn math_kernel_stream_digest(count: u64) -> *const u8 {
    static mut DIGEST: [u8; 64] = [0; 64];
    // SAFETY: wasm32-unknown-unknown runs one thread; the runner reads the
    // bytes before it calls again.
    unsafe {
        DIGEST = stream_digest(count);
        core::ptr::addr_of!(DIGEST) as *const u8
    }
}
