// SPDX-License-Identifier: MIT
// What the integration tests share: the argument stream, the repository's
// data files (compiled in, so that the tests need no file system at run time:
// WebAssembly and qemu runs included), and the floating-point environment
// through math-kernel-testkit.
#![allow(dead_code, unused_imports, unused_macros)]

pub mod stream;

pub use math_kernel_testkit::{flag_names, flags_from_names, raised_flags, RoundingDirection};

/// A file of the repository, compiled into the test: from the folder the
/// build script found (MATH_KERNEL_SOURCE_DIR, the packaged copy, or the
/// repository around the crate), the same one the batch build reads its
/// source from.
macro_rules! repository_file {
    ($relative:literal) => {
        include_str!(concat!(env!("MATH_KERNEL_REPOSITORY"), "/", $relative))
    };
}
pub(crate) use repository_file;
