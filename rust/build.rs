// Compiles the C library's own source (../src/e_exp.cpp and, with the `batch`
// feature, ../src/batch/exp_batch.cpp) with the options its CMake build gives
// it, and links the result statically into the crate. There is no copy of the
// routine in Rust: the bits come from the one C++ source.
//
// The library's floating-point options come from
// cmake/floating_point_options.txt, the file the CMake build reads. They come
// after the consumer's CPPFLAGS and CXXFLAGS on the compiler's command line,
// so they win over a -ffp-contract=fast or -ffast-math there, as the CMake
// target options win over CMAKE_CXX_FLAGS. The cc crate would put those flags
// last, so this script takes them over and passes them itself, before its own.

use std::env;
use std::path::{Path, PathBuf};

fn main() {
    let consumer_flags = take_consumer_flags();
    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("cargo sets CARGO_MANIFEST_DIR"));
    let root = source_root(&manifest_dir);
    let src = root.join("src");
    let include = root.join("include");

    let scalar = src.join("e_exp.cpp");
    println!("cargo:rerun-if-env-changed=MATH_KERNEL_SOURCE_DIR");
    // The whole folders (Cargo scans a folder for any change), so that a
    // header the source starts to include later is watched too.
    println!("cargo:rerun-if-changed={}", src.display());
    println!("cargo:rerun-if-changed={}", include.display());

    let options_file = root.join("cmake").join("floating_point_options.txt");
    println!("cargo:rerun-if-changed={}", options_file.display());
    let options = std::fs::read_to_string(&options_file).unwrap_or_else(|error| {
        eprintln!("math-kernel: cannot read {}: {error}", options_file.display());
        std::process::exit(1);
    });
    let options = (options_file.as_path(), options.as_str());

    library_build(&src, &include, &consumer_flags, options).file(&scalar).compile("math_kernel");

    if env::var_os("CARGO_FEATURE_BATCH").is_some() {
        let batch = src.join("batch");
        let mut build = library_build(&src, &include, &consumer_flags, options);
        build.file(batch.join("exp_batch.cpp"));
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
}

// The repository folder that holds src/ and include/: the crate's parent, or
// MATH_KERNEL_SOURCE_DIR when a build moves the crate elsewhere.
fn source_root(manifest_dir: &Path) -> PathBuf {
    let root = match env::var_os("MATH_KERNEL_SOURCE_DIR") {
        Some(dir) => PathBuf::from(dir),
        None => manifest_dir.join(".."),
    };
    if !root.join("src").join("e_exp.cpp").is_file() {
        eprintln!(
            "math-kernel: no src/e_exp.cpp in {}. The crate compiles the C library's source from the \
             repository it sits in; depend on it by path (or git) from a full checkout, or set \
             MATH_KERNEL_SOURCE_DIR to the repository's top folder.",
            root.display()
        );
        std::process::exit(1);
    }
    root
}

// The consumer's preprocessor and C++ flags, from every variable the cc
// crate reads for them (CPPFLAGS and CXXFLAGS, each plain, HOST_/TARGET_, and
// suffixed with the target, with '-' and '.' as they are and as '_'), the
// generic ones first, as cc joins them. All are then removed from this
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
        // The scalar routine needs no C++ runtime at all; the batch build
        // asks for the standard library itself.
        .cpp_link_stdlib(None)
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
