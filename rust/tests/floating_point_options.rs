// SPDX-License-Identifier: MIT
// The C++ the build script compiles gets every option of
// cmake/floating_point_options.txt for its compiler, after the consumer's
// CPPFLAGS and CXXFLAGS, so that the library's options win. The file is
// read here again, on its own, so that an option the build script's reading
// drops fails this test.
#![cfg(feature = "batch")]

mod common;

#[test]
fn the_library_is_compiled_with_every_floating_point_option_after_the_consumers_flags() {
    let text = common::repository_file!("cmake/floating_point_options.txt");
    let family = env!("MATH_KERNEL_CXX_FAMILY");
    let args: Vec<&str> = env!("MATH_KERNEL_CXX_ARGS").split('\u{1f}').collect();
    let consumer: Vec<&str> =
        env!("MATH_KERNEL_CXX_CONSUMER_FLAGS").split('\u{1f}').filter(|f| !f.is_empty()).collect();
    let last_consumer_flag = consumer.iter().filter_map(|f| args.iter().rposition(|a| a == f)).max();
    let mut checked = 0;
    for line in text.lines().filter(|l| !l.is_empty() && !l.starts_with('#')) {
        let fields: Vec<&str> = line.split(' ').collect();
        assert_eq!(fields.len(), 3, "not '<compilers> <architectures> <option>': {line}");
        let applies = fields[0].split(',').any(|c| c == family)
            && match fields[1] {
                "any" => true,
                "x86" => cfg!(any(target_arch = "x86", target_arch = "x86_64")),
                "x86-32" => cfg!(target_arch = "x86"),
                other => panic!("unknown architectures '{other}' in: {line}"),
            };
        if !applies {
            continue;
        }
        let position = args.iter().rposition(|a| *a == fields[2]);
        assert!(position.is_some(), "{} is not on the command line: {args:?}", fields[2]);
        assert!(position > last_consumer_flag, "{} comes before a consumer flag ({consumer:?}): {args:?}", fields[2]);
        checked += 1;
    }
    assert!(checked >= 8, "only {checked} options of the file apply to {family}");
}
