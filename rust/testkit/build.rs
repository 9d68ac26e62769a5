// SPDX-License-Identifier: MIT
// Compiles fenv_values.c, the target's <fenv.h> values, with the target's C
// compiler (cc: CC, CC_<target>). WebAssembly has no floating-point
// environment: nothing to compile there, and the crate offers
// round-to-nearest alone.
fn main() {
    println!("cargo:rerun-if-changed=fenv_values.c");
    if std::env::var("CARGO_CFG_TARGET_FAMILY").unwrap_or_default().split(',').any(|f| f == "wasm") {
        return;
    }
    cc::Build::new().file("fenv_values.c").warnings(true).compile("math_kernel_testkit_fenv");
}
