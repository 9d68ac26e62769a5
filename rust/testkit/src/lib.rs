// SPDX-License-Identifier: MIT
//! The floating-point environment of the C library, for math-kernel's tests:
//! the rounding direction (set through C's `fesetround`, as a user of the
//! crate would) and the IEEE flags. The `<fenv.h>` values come from the C
//! headers (fenv_values.c), not from a Rust copy of them. WebAssembly has
//! neither directions nor flags: there the only direction is nearest and
//! [`raised_flags`] returns `None`.

use core::ffi::c_int;

#[cfg(not(target_family = "wasm"))]
mod c {
    use core::ffi::c_int;
    extern "C" {
        pub fn fesetround(round: c_int) -> c_int;
        pub fn fegetround() -> c_int;
        pub fn feclearexcept(excepts: c_int) -> c_int;
        pub fn fetestexcept(excepts: c_int) -> c_int;
        pub static math_kernel_testkit_fe_tonearest: c_int;
        pub static math_kernel_testkit_fe_upward: c_int;
        pub static math_kernel_testkit_fe_downward: c_int;
        pub static math_kernel_testkit_fe_towardzero: c_int;
        pub static math_kernel_testkit_fe_invalid: c_int;
        pub static math_kernel_testkit_fe_overflow: c_int;
        pub static math_kernel_testkit_fe_underflow: c_int;
        pub static math_kernel_testkit_fe_inexact: c_int;
    }
}

/// A rounding direction: its name in the digest file and its `<fenv.h>` value.
#[derive(Clone, Copy, Debug)]
pub struct Direction {
    /// nearest, up, down or zero.
    pub name: &'static str,
    mode: c_int,
}

/// The rounding directions the target offers, by the names of the digest
/// file: all four, or nearest alone on WebAssembly.
#[cfg(not(target_family = "wasm"))]
pub fn directions() -> Vec<Direction> {
    // SAFETY: constants defined by fenv_values.c.
    unsafe {
        vec![
            Direction { name: "nearest", mode: c::math_kernel_testkit_fe_tonearest },
            Direction { name: "up", mode: c::math_kernel_testkit_fe_upward },
            Direction { name: "down", mode: c::math_kernel_testkit_fe_downward },
            Direction { name: "zero", mode: c::math_kernel_testkit_fe_towardzero },
        ]
    }
}
/// The rounding directions the target offers: nearest alone on WebAssembly.
#[cfg(target_family = "wasm")]
pub fn directions() -> Vec<Direction> {
    vec![Direction { name: "nearest", mode: 0 }]
}

/// The direction named `name` (nearest, up, down, zero), or a message that
/// names it and the target's directions.
pub fn direction(name: &str) -> Result<Direction, String> {
    let all = directions();
    all.iter().copied().find(|d| d.name == name).ok_or_else(|| {
        let names: Vec<&str> = all.iter().map(|d| d.name).collect();
        format!("unknown or unavailable rounding direction {name:?} (this target has: {})", names.join(", "))
    })
}

/// Sets the calling thread's rounding direction until dropped.
pub struct RoundingDirection {
    #[cfg(not(target_family = "wasm"))]
    previous: c_int,
}

impl RoundingDirection {
    /// Sets `direction`; panics, naming it, if the C library refuses it.
    pub fn set(direction: Direction) -> Self {
        #[cfg(not(target_family = "wasm"))]
        {
            // SAFETY: plain C library calls on the thread's environment.
            let previous = unsafe { c::fegetround() };
            let status = unsafe { c::fesetround(direction.mode) };
            assert_eq!(status, 0, "fesetround({:#x}) for {} failed", direction.mode, direction.name);
            RoundingDirection { previous }
        }
        #[cfg(target_family = "wasm")]
        {
            let _ = direction.mode;
            RoundingDirection {}
        }
    }
}

impl Drop for RoundingDirection {
    fn drop(&mut self) {
        #[cfg(not(target_family = "wasm"))]
        // SAFETY: restores the direction read in set().
        unsafe {
            c::fesetround(self.previous);
        }
    }
}

/// The IEEE flags by the names the data files use, with their `<fenv.h>`
/// bits (empty on WebAssembly).
#[cfg(not(target_family = "wasm"))]
pub fn flags() -> [(&'static str, i32); 4] {
    // SAFETY: constants defined by fenv_values.c.
    unsafe {
        [
            ("invalid", c::math_kernel_testkit_fe_invalid),
            ("overflow", c::math_kernel_testkit_fe_overflow),
            ("underflow", c::math_kernel_testkit_fe_underflow),
            ("inexact", c::math_kernel_testkit_fe_inexact),
        ]
    }
}

/// The IEEE flags by name; WebAssembly has none, so every bit is 0.
#[cfg(target_family = "wasm")]
pub fn flags() -> [(&'static str, i32); 4] {
    [("invalid", 0), ("overflow", 0), ("underflow", 0), ("inexact", 0)]
}

/// The flags `f` raises, all of them cleared before; `None` where the target
/// has no flags.
pub fn raised_flags(f: impl FnOnce()) -> Option<i32> {
    #[cfg(not(target_family = "wasm"))]
    {
        let all = flags().iter().fold(0, |all, (_, bit)| all | bit);
        // SAFETY: plain C library calls on the thread's environment.
        unsafe { c::feclearexcept(all) };
        f();
        Some(unsafe { c::fetestexcept(all) })
    }
    #[cfg(target_family = "wasm")]
    {
        f();
        None
    }
}

/// The flag bits of names such as `overflow|inexact` (`-` for none); 0 on
/// WebAssembly, whose flags do not exist.
pub fn flags_from_names(names: &str) -> Result<i32, String> {
    if names == "-" {
        return Ok(0);
    }
    names.split('|').try_fold(0, |all, name| {
        flags()
            .iter()
            .find(|(known, _)| *known == name)
            .map(|(_, bit)| all | bit)
            .ok_or_else(|| format!("unknown flag {name:?}"))
    })
}

/// Flags as `a|b`, or `-` for none.
pub fn flag_names(flags: i32) -> String {
    let names: Vec<&str> = self::flags().iter().filter(|(_, bit)| flags & bit != 0).map(|(n, _)| *n).collect();
    if names.is_empty() {
        "-".to_string()
    } else {
        names.join("|")
    }
}
