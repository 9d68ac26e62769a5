// SPDX-License-Identifier: MIT
// The build script has three jobs, none of which compiles anything by
// default:
//
// - It refuses the Rust compiler flags that make LLVM change the crate's
//   binary64 operations (REFUSED_LLVM_OPTIONS below), with a message naming
//   the flag, instead of letting them change the bits.
// - It finds the repository's files: MATH_KERNEL_SOURCE_DIR when set (a
//   build that moves the crate elsewhere), else the copy the packaged crate
//   carries (repository/, written by scripts/package-rust), else the
//   repository around this folder. It hands that folder to the crate's tests
//   as MATH_KERNEL_REPOSITORY, so that the tests read their data files from
//   the same place the batch build reads its source from.
// - With the `batch` feature, it compiles the C library's batch routine
//   (src/batch/exp_batch.cpp, and src/e_exp.cpp, which the batch routine's
//   fallback calls) with the options its CMake build gives it, and links the
//   result statically into the crate.
//
// The library's floating-point options come from
// cmake/floating_point_options.txt, the file the CMake build reads. They come
// after the consumer's CPPFLAGS and CXXFLAGS on the compiler's command line,
// so they win over a -ffp-contract=fast or -ffast-math there, as the CMake
// target options win over CMAKE_CXX_FLAGS. The cc crate would put those flags
// last, so this script takes them over and passes them itself, before its own.

use std::env;
use std::path::{Path, PathBuf};

// LLVM options that a consumer's RUSTFLAGS (or a Cargo config's rustflags)
// can pass with -C llvm-args and that change how the crate's arithmetic is
// compiled. scripts/test-rust tries each, and every other floating-point
// option of rustc's LLVM together, which keep the bits.
const REFUSED_LLVM_OPTIONS: &[(&str, &str)] = &[(
    "fp-contract=fast",
    "it fuses binary64 multiplications and additions into fused multiply-adds wherever the target has them, \
     which changes the result bits (with -C target-cpu=native on x86-64 the documented digests differ)",
)];

fn main() {
    refuse_floating_point_options();
    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let root = repository_root(&manifest_dir);
    println!("cargo:rerun-if-env-changed=MATH_KERNEL_SOURCE_DIR");
    println!("cargo:rustc-env=MATH_KERNEL_REPOSITORY={}", root.display());
    #[cfg(feature = "batch")]
    batch::build(&root);
}

// Stops the build, naming the option, when the flags Cargo passes to rustc
// for this crate (CARGO_ENCODED_RUSTFLAGS: RUSTFLAGS, CARGO_BUILD_RUSTFLAGS,
// a config's build.rustflags or target.<triple>.rustflags) hold a refused
// LLVM option.
fn refuse_floating_point_options() {
    let flags = env::var("CARGO_ENCODED_RUSTFLAGS").unwrap_or_default();
    for flag in flags.split('\x1f') {
        for (option, why) in REFUSED_LLVM_OPTIONS {
            if flag.contains("llvm-args") && flag.contains(option) {
                eprintln!(
                    "math-kernel: the Rust flags of this build pass LLVM -{option} (in {flag:?}): {why}. \
                     Remove it from RUSTFLAGS or the Cargo configuration's rustflags; math_kernel::exp \
                     needs every binary64 operation as written."
                );
                std::process::exit(1);
            }
        }
    }
}

// The folder with the repository's layout (src/, include/, tests/data/, ...).
fn repository_root(manifest_dir: &Path) -> PathBuf {
    if let Some(dir) = env::var_os("MATH_KERNEL_SOURCE_DIR") {
        return PathBuf::from(dir);
    }
    let packaged = manifest_dir.join("repository");
    if packaged.is_dir() {
        return packaged;
    }
    manifest_dir.join("..")
}

#[cfg(feature = "batch")]
mod batch {
    use std::env;
    use std::path::{Path, PathBuf};

    pub fn build(root: &Path) {
        let src = root.join("src");
        let include = root.join("include");
        if !src.join("batch").join("exp_batch.cpp").is_file() {
            eprintln!(
                "math-kernel: the batch feature compiles the C library's src/batch/exp_batch.cpp, and there is none \
                 in {}. Build from the published crate (which carries the source), from a checkout of the \
                 repository, or set MATH_KERNEL_SOURCE_DIR to the repository's top folder.",
                root.display()
            );
            std::process::exit(1);
        }
        let consumer_flags = take_consumer_flags();
        let options_file = root.join("cmake").join("floating_point_options.txt");
        println!("cargo:rerun-if-changed={}", options_file.display());
        let options = std::fs::read_to_string(&options_file).unwrap_or_else(|error| {
            eprintln!("math-kernel: cannot read {}: {error}", options_file.display());
            std::process::exit(1);
        });
        // The whole folders (Cargo scans a folder for any change), so that a
        // header the source starts to include later is watched too.
        println!("cargo:rerun-if-changed={}", src.display());
        println!("cargo:rerun-if-changed={}", include.display());

        let mut build = library_build(&src, &include, &consumer_flags, (&options_file, &options));
        build.file(src.join("e_exp.cpp")).file(src.join("batch").join("exp_batch.cpp"));
        // The command line the library is compiled with, for the test that
        // holds it to the options file (tests/floating_point_options.rs).
        let args: Vec<String> = build.get_compiler().args().iter().map(|a| a.to_string_lossy().into_owned()).collect();
        println!("cargo:rustc-env=MATH_KERNEL_CXX_FAMILY={}", compiler_family(&build));
        println!("cargo:rustc-env=MATH_KERNEL_CXX_ARGS={}", args.join("\u{1f}"));
        println!("cargo:rustc-env=MATH_KERNEL_CXX_CONSUMER_FLAGS={}", consumer_flags.join("\u{1f}"));
        // Highway's headers: the system's, or those under HWY_INCLUDE_DIR.
        println!("cargo:rerun-if-env-changed=HWY_INCLUDE_DIR");
        println!("cargo:rerun-if-env-changed=HWY_LIB_DIR");
        if let Some(dir) = env::var_os("HWY_INCLUDE_DIR") {
            build.include(dir);
        }
        // The kernel calls Highway's runtime (CPU detection, the dispatch
        // table) and, through it, the C++ standard library.
        build.cpp_link_stdlib(Some("stdc++"));
        build.compile("math_kernel_batch");
        if let Some(dir) = env::var_os("HWY_LIB_DIR") {
            println!("cargo:rustc-link-search=native={}", PathBuf::from(dir).display());
        }
        println!("cargo:rustc-link-lib=hwy");
    }

    // The consumer's preprocessor and C++ flags, from every variable the cc
    // crate reads for them (CPPFLAGS and CXXFLAGS, each plain, HOST_/TARGET_,
    // and suffixed with the target, with '-' and '.' as they are and as '_'),
    // the generic ones first, as cc joins them. All are then removed from this
    // process's environment, so that cc does not append them after the
    // library's options.
    fn take_consumer_flags() -> Vec<String> {
        let target = env::var("TARGET").unwrap_or_default();
        let host = env::var("HOST").unwrap_or_default();
        let kind = if target == host { "HOST" } else { "TARGET" };
        let target_underscored = target.replace(['-', '.'], "_");
        let mut flags = Vec::new();
        for base in ["CPPFLAGS", "CXXFLAGS"] {
            let mut names = vec![base.to_string(), format!("{kind}_{base}"), format!("{base}_{target_underscored}")];
            if target_underscored != target {
                names.push(format!("{base}_{target}"));
            }
            for name in &names {
                println!("cargo:rerun-if-env-changed={name}");
                if let Ok(value) = env::var(name) {
                    flags.extend(value.split_whitespace().map(String::from));
                }
                env::remove_var(name);
            }
        }
        flags
    }

    // A C++20 build of library code: the consumer's flags, then the library's
    // options, which override them.
    fn library_build(src: &Path, include: &Path, consumer_flags: &[String], options: (&Path, &str)) -> cc::Build {
        let mut build = cc::Build::new();
        build
            .cpp(true)
            .std("c++20")
            .include(include)
            .include(src)
            .warnings(true);
        for flag in consumer_flags {
            build.flag(flag);
        }
        let family = compiler_family(&build);
        let arch = env::var("CARGO_CFG_TARGET_ARCH").unwrap_or_default();
        for option in floating_point_options(options.0, options.1, family, &arch) {
            build.flag(&option);
        }
        if family != "msvc" {
            // Hidden symbols except the exported C function, as in the CMake build.
            build.flag("-fvisibility=hidden").flag("-fvisibility-inlines-hidden");
        }
        build
    }

    // The compiler names of floating_point_options.txt.
    fn compiler_family(build: &cc::Build) -> &'static str {
        let compiler = build.get_compiler();
        if compiler.is_like_msvc() {
            "msvc"
        } else if compiler.is_like_clang() {
            "clang"
        } else {
            "gcc"
        }
    }

    // The lines of floating_point_options.txt ("<compilers> <architectures>
    // <option>", comments starting with #) that apply to this compiler family
    // and target.
    fn floating_point_options(file: &Path, text: &str, family: &str, arch: &str) -> Vec<String> {
        let mut options = Vec::new();
        for line in text.lines().filter(|l| !l.is_empty() && !l.starts_with('#')) {
            let fields: Vec<&str> = line.split(' ').collect();
            let [compilers, architectures, option] = fields[..] else {
                eprintln!("math-kernel: {}: not '<compilers> <architectures> <option>': '{line}'", file.display());
                std::process::exit(1);
            };
            let architecture_applies = match architectures {
                "any" => true,
                "x86" => arch == "x86" || arch == "x86_64",
                "x86-32" => arch == "x86",
                _ => {
                    eprintln!(
                        "math-kernel: {}: architectures are any, x86 or x86-32, not '{architectures}'",
                        file.display()
                    );
                    std::process::exit(1);
                }
            };
            if architecture_applies && compilers.split(',').any(|c| c == family) {
                options.push(option.to_string());
            }
        }
        options
    }
}
