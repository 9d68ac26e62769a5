// What the integration tests share: the argument stream, the C library's
// floating-point environment (rounding direction and flags) through a small
// FFI, and the repository's data files.
#![allow(dead_code)]

pub mod stream;

use core::ffi::c_int;

extern "C" {
    fn fesetround(round: c_int) -> c_int;
    fn fegetround() -> c_int;
    fn feclearexcept(excepts: c_int) -> c_int;
    fn fetestexcept(excepts: c_int) -> c_int;
}

// <fenv.h>'s values, which the C library defines per architecture.
#[cfg(any(target_arch = "x86_64", target_arch = "x86"))]
mod fe {
    pub const TONEAREST: i32 = 0x000;
    pub const DOWNWARD: i32 = 0x400;
    pub const UPWARD: i32 = 0x800;
    pub const TOWARDZERO: i32 = 0xC00;
    pub const INVALID: i32 = 0x01;
    pub const OVERFLOW: i32 = 0x08;
    pub const UNDERFLOW: i32 = 0x10;
    pub const INEXACT: i32 = 0x20;
}
#[cfg(any(target_arch = "aarch64", target_arch = "arm"))]
mod fe {
    pub const TONEAREST: i32 = 0x000000;
    pub const UPWARD: i32 = 0x400000;
    pub const DOWNWARD: i32 = 0x800000;
    pub const TOWARDZERO: i32 = 0xC00000;
    pub const INVALID: i32 = 0x01;
    pub const OVERFLOW: i32 = 0x04;
    pub const UNDERFLOW: i32 = 0x08;
    pub const INEXACT: i32 = 0x10;
}

#[cfg(not(any(target_arch = "x86_64", target_arch = "x86", target_arch = "aarch64", target_arch = "arm")))]
compile_error!("the rounding-direction tests need this architecture's <fenv.h> values in tests/common/mod.rs");

/// The four rounding directions, by the names of the digest file.
pub const DIRECTIONS: [(&str, i32); 4] =
    [("nearest", fe::TONEAREST), ("up", fe::UPWARD), ("down", fe::DOWNWARD), ("zero", fe::TOWARDZERO)];

/// Sets the calling thread's rounding direction until dropped. Only the C
/// library's code runs under it: the tests' own arithmetic on the way is
/// integer work.
pub struct RoundingDirection {
    previous: c_int,
}

impl RoundingDirection {
    pub fn set(direction: i32) -> Self {
        let previous = unsafe { fegetround() };
        assert_eq!(unsafe { fesetround(direction) }, 0, "fesetround({direction:#x}) failed");
        RoundingDirection { previous }
    }
}

impl Drop for RoundingDirection {
    fn drop(&mut self) {
        unsafe { fesetround(self.previous) };
    }
}

/// IEEE flags by name, as the data files write them.
pub const FLAGS: [(&str, i32); 4] =
    [("invalid", fe::INVALID), ("overflow", fe::OVERFLOW), ("underflow", fe::UNDERFLOW), ("inexact", fe::INEXACT)];
const ALL_FLAGS: i32 = fe::INVALID | fe::OVERFLOW | fe::UNDERFLOW | fe::INEXACT;

/// The flags `f` raises, with all of them cleared before.
pub fn raised_flags(f: impl FnOnce()) -> i32 {
    unsafe { feclearexcept(ALL_FLAGS) };
    f();
    unsafe { fetestexcept(ALL_FLAGS) }
}

/// Flags as `a|b`, or `-` for none.
pub fn flag_names(flags: i32) -> String {
    let names: Vec<&str> = FLAGS.iter().filter(|(_, bit)| flags & bit != 0).map(|(name, _)| *name).collect();
    if names.is_empty() {
        "-".to_string()
    } else {
        names.join("|")
    }
}

/// A file of the repository around the crate, with a message naming it when
/// it cannot be read.
pub fn repository_file(relative: &str) -> String {
    let path = std::path::Path::new(env!("CARGO_MANIFEST_DIR")).join("..").join(relative);
    std::fs::read_to_string(&path).unwrap_or_else(|e| panic!("cannot read {}: {e}", path.display()))
}
