#!/usr/bin/env bash
# The library built and installed as a user would (cmake --install to a
# prefix), then the C and C++ consumers built against the installed tree with
# find_package and with pkg-config, and run.
#
# Prefixes: static-only (the default build), static and shared together (two
# builds installed into one prefix), and the runtime component alone.
# Usage: installed-tree.sh <source-dir> <work-dir>
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$2
jobs=${MATH_KERNEL_JOBS:-2}
here=$(cd "$(dirname "$0")" && pwd)
# The version the files and packages are named after, from project().
version=$(sed -n 's/^ *VERSION \([0-9][0-9.]*\)$/\1/p' "$source_dir/CMakeLists.txt" | head -n 1)
major=${version%%.*}
cc=${CC:-cc}
cxx=${CXX:-c++}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

failures=0
passes=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }
quietly() {  # runs a command, showing its output only if it fails
    local log
    log=$(mktemp)
    if "$@" >"$log" 2>&1; then rm -f "$log"; return 0; fi
    cat "$log"
    rm -f "$log"
    return 1
}

library_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx"
    -DMATH_KERNEL_BUILD_TESTS=OFF -DMATH_KERNEL_BUILD_EXAMPLES=OFF -DMATH_KERNEL_BUILD_TOOLS=OFF)
for kind in static shared; do
    shared=OFF
    [ "$kind" = shared ] && shared=ON
    quietly cmake -S "$source_dir" -B "$work/build-$kind" "${library_options[@]}" -DBUILD_SHARED_LIBS=$shared
    quietly cmake --build "$work/build-$kind" --parallel "$jobs"
done
quietly cmake --install "$work/build-static" --prefix "$work/static"
quietly cmake --install "$work/build-static" --prefix "$work/both"
quietly cmake --install "$work/build-shared" --prefix "$work/both"
quietly cmake --install "$work/build-shared" --prefix "$work/runtime" --component runtime

# Exactly these files, nothing else.
expect_files() {  # prefix expected-file...
    local prefix=$1
    shift
    local actual expected
    actual=$(cd "$prefix" && find . ! -type d | sed 's,^\./,,' | sort)
    expected=$(printf '%s\n' "$@" | sort)
    if [ "$actual" = "$expected" ]; then
        pass "$(basename "$prefix") prefix holds exactly the expected files"
    else
        fail "$(basename "$prefix") prefix: files differ from the expected ones"
        diff <(echo "$expected") <(echo "$actual") || true
    fi
}
cmake_dir=lib/cmake/math_kernel
dev_files=(include/math_kernel.h lib/pkgconfig/math_kernel.pc
    "$cmake_dir/math_kernelConfig.cmake" "$cmake_dir/math_kernelConfigVersion.cmake")
static_files=(lib/libmath_kernel.a "$cmake_dir/math_kernel-static-targets.cmake"
    "$cmake_dir/math_kernel-static-targets-release.cmake")
runtime_files=("lib/libmath_kernel.so.$major" "lib/libmath_kernel.so.$version")
shared_dev_files=(lib/libmath_kernel.so "$cmake_dir/math_kernel-shared-targets.cmake"
    "$cmake_dir/math_kernel-shared-targets-release.cmake")
expect_files "$work/static" "${dev_files[@]}" "${static_files[@]}"
expect_files "$work/both" "${dev_files[@]}" "${static_files[@]}" "${runtime_files[@]}" "${shared_dev_files[@]}"
expect_files "$work/runtime" "${runtime_files[@]}"

# The shared library's name, links and exported symbol.
lib=$work/both/lib
soname=$(readelf -d "$lib/libmath_kernel.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$soname" = "libmath_kernel.so.$major" ] && [ "$(readlink "$lib/libmath_kernel.so.$major")" = "libmath_kernel.so.$version" ] &&
    [ "$(readlink "$lib/libmath_kernel.so")" = "libmath_kernel.so.$major" ]; then
    pass "SONAME $soname; libmath_kernel.so -> libmath_kernel.so.$major -> libmath_kernel.so.$version"
else
    fail "SONAME '$soname' or the links are not libmath_kernel.so -> .so.0 -> .so.0.1.0"
fi
exported=$(nm -D --defined-only "$lib/libmath_kernel.so.$version" | awk '{print $3}')
if [ "$exported" = __ieee754_exp ]; then
    pass "the installed shared library exports only __ieee754_exp"
else
    fail "the installed shared library exports: $exported"
fi

# Runs a consumer and checks which library it was linked with.
run_consumer() {  # label executable static|shared
    local label=$1 exe=$2 kind=$3 needed
    needed=$(readelf -d "$exe" | grep -c "NEEDED.*libmath_kernel\.so\.$major\]" || true)
    if [ "$kind" = shared ] && [ "$needed" -ne 1 ]; then
        fail "$label: not linked with libmath_kernel.so.$major"
        return
    fi
    if [ "$kind" = static ] && [ "$needed" -ne 0 ]; then
        fail "$label: linked with libmath_kernel.so.$major, expected the static library"
        return
    fi
    if "$exe"; then pass "$label ($kind)"; else fail "$label: wrong result or failed to run"; fi
}

# find_package.
find_package_case() {  # name prefix static|shared [cmake options...]
    local name=$1 prefix=$2 kind=$3
    shift 3
    local dir="$work/find_package-$name"
    echo "--- find_package: $name"
    if ! quietly cmake -S "$here/find_package" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" "$@" ||
        ! quietly cmake --build "$dir" --parallel "$jobs"; then
        fail "find_package $name: configure or build failed"
        return
    fi
    local found
    found=$(sed -n 's/^math_kernel_DIR:PATH=//p' "$dir/CMakeCache.txt")
    if [ "$found" != "$prefix/lib/cmake/math_kernel" ]; then
        fail "find_package $name: found math_kernel in '$found', not in $prefix"
        return
    fi
    run_consumer "find_package $name, C" "$dir/c_consumer" "$kind"
    run_consumer "find_package $name, C++" "$dir/cxx_consumer" "$kind"
}
find_package_case static-prefix "$work/static" static
find_package_case both-prefix "$work/both" shared
find_package_case both-prefix-component-static "$work/both" static -DMATH_KERNEL_COMPONENTS=static
find_package_case both-prefix-build-shared-libs-off "$work/both" static -DBUILD_SHARED_LIBS=OFF
# Asking for a library the prefix does not hold must fail at configure time.
if quietly cmake -S "$here/find_package" -B "$work/find_package-missing" -G Ninja -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$work/static" -DMATH_KERNEL_COMPONENTS=shared >/dev/null; then
    fail "find_package COMPONENTS shared succeeded in a prefix without the shared library"
else
    pass "find_package COMPONENTS shared fails in a prefix without the shared library"
fi

# pkg-config, with plain compiler commands.
pkg_config_case() {  # name prefix static|shared
    local name=$1 prefix=$2 kind=$3
    local dir="$work/pkg-config-$name"
    mkdir -p "$dir"
    echo "--- pkg-config: $name"
    local flags
    flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs math_kernel)
    echo "pkg-config --cflags --libs math_kernel: $flags"
    local rpath=()
    [ "$kind" = shared ] && rpath=("-Wl,-rpath,$prefix/lib")
    # shellcheck disable=SC2086 # the flags are words
    if "$cc" "$here/c/main.c" $flags "${rpath[@]}" -o "$dir/c_consumer" &&
        "$cxx" -std=c++11 "$here/cxx/main.cpp" $flags "${rpath[@]}" -o "$dir/cxx_consumer"; then
        run_consumer "pkg-config $name, C" "$dir/c_consumer" "$kind"
        run_consumer "pkg-config $name, C++" "$dir/cxx_consumer" "$kind"
    else
        fail "pkg-config $name: compiling failed"
    fi
}
pkg_config_case static-prefix "$work/static" static
pkg_config_case both-prefix "$work/both" shared
modversion=$(PKG_CONFIG_PATH="$work/static/lib/pkgconfig" pkg-config --modversion math_kernel)
if [ "$modversion" = "$version" ]; then
    pass "pkg-config --modversion: $modversion"
else
    fail "pkg-config --modversion: $modversion, expected $version"
fi

echo "installed tree: ${passes} passed, ${failures} failed"
[ "$failures" -eq 0 ]
