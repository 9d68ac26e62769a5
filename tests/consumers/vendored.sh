#!/usr/bin/env bash
# The library taken as source by a parent project with hostile flags, through
# add_subdirectory and FetchContent, with GCC and Clang: the parent's flags
# reach the library's target, the library's own options come after them, and
# the bits stay those of the model. Last, the same parent with the library's
# options switched off must be refused at compile time with the library's
# message.
# Usage: vendored.sh <source-dir> <work-dir>
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
jobs=${MATH_KERNEL_JOBS:-2}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"

# FetchContent downloads and unpacks an archive of the source tree, as it
# would a release; the files are those git knows, committed or not.
archive="$work/math_kernel-source.tar.gz"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --transform 's,^,math_kernel/,' -czf "$archive")
else
    tar -C "$(dirname "$source_dir")" --exclude=build -czf "$archive" "$(basename "$source_dir")"
fi

native=(-DPARENT_CXX_FLAGS="-O3 -march=native -ffp-contract=fast")
fast_math=(-DPARENT_CXX_FLAGS=-ffast-math "-DPARENT_COMPILE_OPTIONS=-Ofast;-march=native")

compilers=(g++)
command -v clang++ >/dev/null && compilers+=(clang++)

failures=0
passes=0
run_case() {  # name compiler how flags...
    local name=$1 compiler=$2 how=$3
    shift 3
    local dir="$work/$name"
    local source_option=(-DLIBRARY_SOURCE="$source_dir")
    [ "$how" = fetchcontent ] && source_option=(-DLIBRARY_ARCHIVE="$archive")
    echo "--- $name"
    if cmake -S "$here/vendored" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" \
            "${source_option[@]}" "$@" >"$dir.log" 2>&1 &&
        cmake --build "$dir" --parallel "$jobs" -- -v >>"$dir.log" 2>&1 &&
        grep -q -- '-fno-fast-math.*src/e_exp.cpp$' "$dir.log" &&
        { [ "$how" != fetchcontent ] || [ -f "$dir/_deps/math_kernel-src/src/e_exp.cpp" ]; } &&
        "$dir/check_bits"; then
        passes=$((passes + 1))
    else
        echo "FAILED: $name (log follows)"
        tail -n 40 "$dir.log"
        failures=$((failures + 1))
    fi
}

for compiler in "${compilers[@]}"; do
    case "$compiler" in
        g++) tag=gcc ;;
        *) tag=${compiler%++} ;;
    esac
    run_case "${tag}-subdirectory-native" "$compiler" subdirectory "${native[@]}"
    run_case "${tag}-subdirectory-fast-math" "$compiler" subdirectory "${fast_math[@]}"
    run_case "${tag}-fetchcontent-native" "$compiler" fetchcontent "${native[@]}"
    run_case "${tag}-fetchcontent-fast-math" "$compiler" fetchcontent "${fast_math[@]}"
done

# Without the library's options, -ffast-math reaches the source, which refuses it.
echo "--- gcc-subdirectory-fast-math-without-library-options"
dir="$work/refusal"
if cmake -S "$here/vendored" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
        -DLIBRARY_SOURCE="$source_dir" -DMATH_KERNEL_FP_FLAGS=OFF "${fast_math[@]}" >"$dir.log" 2>&1 &&
    ! cmake --build "$dir" --target math_kernel >>"$dir.log" 2>&1 &&
    grep -q "math_kernel: compiled with -ffast-math" "$dir.log"; then
    echo "refused: $(grep -o 'math_kernel: compiled with -ffast-math[^.]*' "$dir.log" | head -n 1)"
    passes=$((passes + 1))
else
    echo "FAILED: the build without the library's options was not refused with the library's message"
    tail -n 40 "$dir.log"
    failures=$((failures + 1))
fi

echo "vendored: ${passes} passed, ${failures} failed"
[ "$failures" -eq 0 ]
