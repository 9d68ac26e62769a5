// SPDX-License-Identifier: MIT
// The crate carries the C library's version: the one in project() of the
// top-level CMakeLists.txt.

mod common;

#[test]
fn crate_version_is_the_c_library_version() {
    let cmake = common::repository_file!("CMakeLists.txt");
    let project = cmake
        .split("project(math_kernel")
        .nth(1)
        .and_then(|rest| rest.split(')').next())
        .expect("CMakeLists.txt has project(math_kernel ...)");
    let version = project
        .split_whitespace()
        .skip_while(|word| *word != "VERSION")
        .nth(1)
        .expect("project(math_kernel ...) names a VERSION");
    assert_eq!(env!("CARGO_PKG_VERSION"), version, "rust/Cargo.toml's version differs from the C library's");
}
