// SPDX-License-Identifier: MIT
// The result stream's digest on a bare Cortex-M4F, printed through
// semihosting as "<sha256>  rust nearest"; the program then ends qemu with
// status 0. No rounding control: the software binary64 arithmetic of a
// thumbv7em target rounds to nearest only.
#![no_std]
#![no_main]

use cortex_m_rt::entry;
use cortex_m_semihosting::{debug, hprintln};

#[entry]
fn main() -> ! {
    let digest = math_kernel_row::stream_digest(math_kernel_row::DOCUMENTED_COUNT);
    hprintln!("{}  rust nearest", core::str::from_utf8(&digest).unwrap_or("?"));
    debug::exit(debug::EXIT_SUCCESS);
    loop {
        cortex_m::asm::wfi();
    }
}

#[panic_handler]
fn panic(info: &core::panic::PanicInfo) -> ! {
    hprintln!("exp_stream_digest: {}", info);
    debug::exit(debug::EXIT_FAILURE);
    loop {
        cortex_m::asm::wfi();
    }
}
