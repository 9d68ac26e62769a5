#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a configuration asks of the machine. With a dependency of an optional
# part made unfindable, the configuration must stop and say what to install
# and which option builds without that part; with the optional parts off, or
# with the library taken by a parent project, it must need nothing at all
# beyond the compiler (every dependency made unfindable).
# Usage: configure.sh <source-dir> <work-dir> <step> [arguments...]
#   missing <package> <cmake options> <expected text>...
#       <package> as find_package names it; the options space-separated
#   needs-nothing top-level|subproject
#   run-preset       scripts/run's build of exp64 with nothing findable but what
#                    `scripts/install-deps run` installs (pkg-config, MPFR)
# shellcheck source=step_common.sh
source "$(dirname "$0")/step_common.sh"
shift 3

# Every dependency any part looks for, made unfindable.
nothing=()
for package in CLI11 GTest PkgConfig benchmark hwy Python3 Python; do
    nothing+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
done

missing() {  # package options expected...
    local package=$1 dir="$work/missing-$1" log options=() expected
    read -r -a options <<<"$2"
    shift 2
    rm -rf "$dir"
    if log=$(cmake -S "$source_dir" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
            "-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON" "${options[@]}" 2>&1); then
        fail "without $package the configuration succeeded"
        return
    fi
    # CMake folds long messages: compare the text with its white space joined.
    log=$(tr -s ' \n' ' ' <<<"$log")
    for expected in "$@"; do
        if [[ "$log" == *"$expected"* ]]; then
            pass "without $package the message says: $expected"
        else
            fail "without $package the message does not say: $expected"
        fi
    done
    [ "$failures" -eq 0 ] || echo "$log" | tail -c 2000
}

needs_nothing() {  # top-level|subproject
    local how=$1 dir="$work/needs-nothing-$1" source=$source_dir
    rm -rf "$dir"
    local options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" "${nothing[@]}")
    if [ "$how" = subproject ]; then
        mkdir -p "$dir/parent"
        cat >"$dir/parent/CMakeLists.txt" <<PARENT
cmake_minimum_required(VERSION 3.25)
project(parent LANGUAGES CXX)
add_subdirectory("$source_dir" math_kernel)
PARENT
        source=$dir/parent
    else
        options+=(-DMATH_KERNEL_BUILD_TOOLS=OFF -DMATH_KERNEL_BUILD_TESTS=OFF -DMATH_KERNEL_BUILD_BATCH=OFF)
    fi
    if quietly cmake -S "$source" -B "$dir/build" "${options[@]}" &&
        quietly cmake --build "$dir/build" --parallel "$jobs" --target math_kernel; then
        pass "$how: configured and built the library with no dependency findable"
    else
        fail "$how: the library needed a dependency"
    fi
}

run_preset() {
    local dir="$work/run-preset" disabled=() package out
    for package in CLI11 GTest benchmark hwy Python3 Python; do
        disabled+=("-DCMAKE_DISABLE_FIND_PACKAGE_$package=ON")
    done
    rm -rf "$dir"
    if quietly cmake -S "$source_dir" -B "$dir" --preset run -DCMAKE_CXX_COMPILER="$cxx" "${disabled[@]}" &&
        quietly cmake --build "$dir" --parallel "$jobs" --target exp64 &&
        out=$("$dir/tools/exp64/exp64" 1) && [ "$out" = "1 -> 2.7182818284590455 (0x4005BF0A8B14576A)" ]; then
        pass "the run preset builds exp64 with only MPFR findable: $out"
    else
        fail "the run preset needs more than MPFR, or its exp64 is wrong"
    fi
}

case "$step" in
    missing) missing "$@" ;;
    needs-nothing) needs_nothing "$@" ;;
    run-preset) run_preset ;;
    *) echo "configure.sh: unknown step '$step'" >&2; exit 2 ;;
esac
finish
