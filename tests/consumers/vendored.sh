#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library taken as source by a parent project with hostile flags, through
# add_subdirectory and FetchContent, with GCC and Clang: the parent's flags
# reach the library's target, the library's own options come after them, and
# the bits stay those of the model. Last, the same parent with the library's
# options switched off must be refused at compile time with the library's
# message.
#
# Each case is a step that CTest runs as a test of its own (CMakeLists.txt
# beside this file); the step `archive` makes the source archive the
# FetchContent cases download, as their fixture.
# Usage: vendored.sh <source-dir> <work-dir> <step> [arguments...]
#   archive
#   case <compiler> subdirectory|fetchcontent native|fast-math
#   refusal
# shellcheck source=step_common.sh
source "$(dirname "$0")/step_common.sh"
shift 3

# FetchContent downloads and unpacks an archive of the source tree, as it
# would a release; the files are those git knows, committed or not.
archive="$work/math_kernel-source.tar.gz"
make_archive() {
    rm -f "$archive"
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
            tar --null -T - --transform 's,^,math_kernel/,' -czf "$archive")
    else
        tar -C "$(dirname "$source_dir")" --exclude=build -czf "$archive" "$(basename "$source_dir")"
    fi
    echo "ok: $archive"
}

run_case() {  # compiler how flags
    local compiler=$1 how=$2 flags=$3 tag
    case "$compiler" in
        g++) tag=gcc ;;
        *) tag=${compiler%++} ;;
    esac
    command -v "$compiler" >/dev/null || { echo "skipped: no $compiler"; exit 77; }
    local parent_flags=()
    case "$flags" in
        native) parent_flags=(-DPARENT_CXX_FLAGS="-O3 -march=native -ffp-contract=fast") ;;
        fast-math) parent_flags=(-DPARENT_CXX_FLAGS=-ffast-math "-DPARENT_COMPILE_OPTIONS=-Ofast;-march=native") ;;
        *) echo "vendored.sh: flags are native or fast-math, not '$flags'" >&2; exit 2 ;;
    esac
    local dir="$work/$tag-$how-$flags"
    local source_option=(-DLIBRARY_SOURCE="$source_dir")
    [ "$how" = fetchcontent ] && source_option=(-DLIBRARY_ARCHIVE="$archive")
    rm -rf "$dir"
    if cmake -S "$here/vendored" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" \
            "${source_option[@]}" "${parent_flags[@]}" >"$dir.log" 2>&1 &&
        cmake --build "$dir" --parallel "$jobs" -- -v >>"$dir.log" 2>&1 &&
        grep -q -- '-fno-fast-math.*src/e_exp.cpp$' "$dir.log" &&
        { [ "$how" != fetchcontent ] || [ -f "$dir/_deps/math_kernel-src/src/e_exp.cpp" ]; } &&
        "$dir/check_bits"; then
        echo "ok: $tag-$how-$flags"
    else
        echo "FAILED: $tag-$how-$flags (log follows)"
        tail -n 40 "$dir.log"
        exit 1
    fi
}

# Without the library's options, -ffast-math reaches the source, which refuses it.
refusal() {
    local dir="$work/refusal"
    rm -rf "$dir"
    if cmake -S "$here/vendored" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
            -DLIBRARY_SOURCE="$source_dir" -DMATH_KERNEL_FP_FLAGS=OFF -DPARENT_CXX_FLAGS=-ffast-math \
            "-DPARENT_COMPILE_OPTIONS=-Ofast;-march=native" >"$dir.log" 2>&1 &&
        ! cmake --build "$dir" --target math_kernel >>"$dir.log" 2>&1 &&
        grep -q "math_kernel: compiled with -ffast-math" "$dir.log"; then
        echo "refused: $(grep -o 'math_kernel: compiled with -ffast-math[^.]*' "$dir.log" | head -n 1)"
    else
        echo "FAILED: the build without the library's options was not refused with the library's message"
        tail -n 40 "$dir.log"
        exit 1
    fi
}

case "$step" in
    archive) make_archive ;;
    case) run_case "$@" ;;
    refusal) refusal ;;
    *) echo "vendored.sh: unknown step '$step'" >&2; exit 2 ;;
esac
