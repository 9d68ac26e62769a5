#!/usr/bin/env bash
# The library built and installed as a user would (cmake --install to a
# prefix), then the C and C++ consumers built against the installed tree with
# find_package and with pkg-config, and run; the same for the batch library
# and its consumers (batch/).
#
# Prefixes: static-only (the default build, with the batch library), static
# and shared together (two builds installed into one prefix), the runtime and
# batch_runtime components alone, the runtime and dev components of both
# builds (what the scalar packages hold), and a static and shared build with
# -DMATH_KERNEL_BUILD_BATCH=OFF. The scalar consumers in the last two are
# built with Highway made unfindable: the scalar library must not need it.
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
    quietly cmake -S "$source_dir" -B "$work/build-scalar-$kind" "${library_options[@]}" -DBUILD_SHARED_LIBS=$shared \
        -DMATH_KERNEL_BUILD_BATCH=OFF
    quietly cmake --build "$work/build-scalar-$kind" --parallel "$jobs"
done
quietly cmake --install "$work/build-static" --prefix "$work/static"
quietly cmake --install "$work/build-static" --prefix "$work/both"
quietly cmake --install "$work/build-shared" --prefix "$work/both"
quietly cmake --install "$work/build-shared" --prefix "$work/runtime" --component runtime
quietly cmake --install "$work/build-shared" --prefix "$work/batch-runtime" --component batch_runtime
for kind in static shared; do
    for component in runtime dev; do
        quietly cmake --install "$work/build-$kind" --prefix "$work/scalar-components" --component $component
    done
    quietly cmake --install "$work/build-scalar-$kind" --prefix "$work/scalar"
done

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
dev_files=(include/math_kernel.h include/math_kernel.hpp include/math_kernel/detail/exp_sequence.h
    include/math_kernel/detail/exp_constants.h include/math_kernel/detail/word_access.h lib/pkgconfig/math_kernel.pc
    "$cmake_dir/math_kernelConfig.cmake" "$cmake_dir/math_kernelConfigVersion.cmake")
static_files=(lib/libmath_kernel.a "$cmake_dir/math_kernel-static-targets.cmake"
    "$cmake_dir/math_kernel-static-targets-release.cmake")
runtime_files=("lib/libmath_kernel.so.$major" "lib/libmath_kernel.so.$version")
shared_dev_files=(lib/libmath_kernel.so "$cmake_dir/math_kernel-shared-targets.cmake"
    "$cmake_dir/math_kernel-shared-targets-release.cmake")
batch_dev_files=(include/math_kernel_batch.h lib/pkgconfig/math_kernel_batch.pc)
batch_static_files=(lib/libmath_kernel_batch.a "$cmake_dir/math_kernel_batch-static-targets.cmake"
    "$cmake_dir/math_kernel_batch-static-targets-release.cmake")
batch_runtime_files=("lib/libmath_kernel_batch.so.$major" "lib/libmath_kernel_batch.so.$version")
batch_shared_dev_files=(lib/libmath_kernel_batch.so "$cmake_dir/math_kernel_batch-shared-targets.cmake"
    "$cmake_dir/math_kernel_batch-shared-targets-release.cmake")
scalar_files=("${dev_files[@]}" "${static_files[@]}" "${runtime_files[@]}" "${shared_dev_files[@]}")
batch_files=("${batch_dev_files[@]}" "${batch_static_files[@]}" "${batch_runtime_files[@]}" "${batch_shared_dev_files[@]}")
expect_files "$work/static" "${dev_files[@]}" "${static_files[@]}" "${batch_dev_files[@]}" "${batch_static_files[@]}"
expect_files "$work/both" "${scalar_files[@]}" "${batch_files[@]}"
expect_files "$work/runtime" "${runtime_files[@]}"
expect_files "$work/batch-runtime" "${batch_runtime_files[@]}"
expect_files "$work/scalar-components" "${scalar_files[@]}"
expect_files "$work/scalar" "${scalar_files[@]}"

# Each shared library's name, links and one exported symbol.
lib=$work/both/lib
check_shared_library() {  # library-name exported-symbol
    local name=$1 symbol=$2 soname exported
    soname=$(readelf -d "$lib/$name.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
    if [ "$soname" = "$name.so.$major" ] && [ "$(readlink "$lib/$name.so.$major")" = "$name.so.$version" ] &&
        [ "$(readlink "$lib/$name.so")" = "$name.so.$major" ]; then
        pass "SONAME $soname; $name.so -> $name.so.$major -> $name.so.$version"
    else
        fail "SONAME '$soname' or the links are not $name.so -> .so.$major -> .so.$version"
    fi
    exported=$(nm -D --defined-only "$lib/$name.so.$version" | awk '{print $3}')
    if [ "$exported" = "$symbol" ]; then
        pass "the installed $name exports only $symbol"
    else
        fail "the installed $name exports: $exported"
    fi
}
check_shared_library libmath_kernel __ieee754_exp
# The batch library, and what it needs.
check_shared_library libmath_kernel_batch __ieee754_exp_batch
needed=$(readelf -d "$lib/libmath_kernel_batch.so.$version" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
if [[ " $needed" == *" libhwy.so.1 "* && " $needed" == *" libmath_kernel.so.$major "* ]]; then
    pass "the batch library needs: $needed"
else
    fail "the batch library needs '$needed', not libhwy.so.1 and libmath_kernel.so.$major"
fi

# Runs a consumer and checks which library it was linked with: the scalar
# library (libmath_kernel.so.0) by default, or the batch library
# (libmath_kernel_batch.so.0).
run_consumer() {  # label executable static|shared [library]
    local label=$1 exe=$2 kind=$3 library=${4:-libmath_kernel} needed
    needed=$(readelf -d "$exe" | grep -c "NEEDED.*$library\.so\.$major\]" || true)
    if [ "$kind" = shared ] && [ "$needed" -ne 1 ]; then
        fail "$label: not linked with $library.so.$major"
        return
    fi
    if [ "$kind" = static ] && [ "$needed" -ne 0 ]; then
        fail "$label: linked with $library.so.$major, expected the static library"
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
    run_consumer "find_package $name, C++20 constexpr" "$dir/constexpr_consumer" "$kind"
}
find_package_case static-prefix "$work/static" static
find_package_case both-prefix "$work/both" shared
find_package_case both-prefix-component-static "$work/both" static -DMATH_KERNEL_COMPONENTS=static
find_package_case both-prefix-build-shared-libs-off "$work/both" static -DBUILD_SHARED_LIBS=OFF
# Without the batch library, the package must not look for Highway.
no_hwy=(-DCMAKE_DISABLE_FIND_PACKAGE_hwy=ON)
find_package_case scalar-prefix-without-hwy "$work/scalar" shared "${no_hwy[@]}"
find_package_case scalar-prefix-static-without-hwy "$work/scalar" static -DMATH_KERNEL_COMPONENTS=static "${no_hwy[@]}"
find_package_case scalar-components-static-without-hwy "$work/scalar-components" static \
    -DMATH_KERNEL_COMPONENTS=static "${no_hwy[@]}"
# Nor for the shared batch library, which brings its own dependency on
# libhwy.so.1.
find_package_case both-prefix-shared-without-hwy "$work/both" shared "${no_hwy[@]}"
# The static batch library needs it; without it, the scalar library is still
# found (and math_kernel::batch left out).
find_package_case both-prefix-static-without-hwy "$work/both" static -DMATH_KERNEL_COMPONENTS=static "${no_hwy[@]}"
# Asking for a library the prefix does not hold must fail at configure time.
if quietly cmake -S "$here/find_package" -B "$work/find_package-missing" -G Ninja -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$work/static" -DMATH_KERNEL_COMPONENTS=shared >/dev/null; then
    fail "find_package COMPONENTS shared succeeded in a prefix without the shared library"
else
    pass "find_package COMPONENTS shared fails in a prefix without the shared library"
fi

# The batch consumers, with find_package.
batch_find_package_case() {  # name prefix static|shared [cmake options...]
    local name=$1 prefix=$2 kind=$3
    shift 3
    local dir="$work/batch-find_package-$name"
    echo "--- batch, find_package: $name"
    if ! quietly cmake -S "$here/batch" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" "$@" ||
        ! quietly cmake --build "$dir" --parallel "$jobs"; then
        fail "batch find_package $name: configure or build failed"
        return
    fi
    run_consumer "batch find_package $name, C" "$dir/c_batch_consumer" "$kind" libmath_kernel_batch
    run_consumer "batch find_package $name, C++20" "$dir/cxx_batch_consumer" "$kind" libmath_kernel_batch
}
batch_find_package_case static-prefix "$work/static" static
batch_find_package_case both-prefix "$work/both" shared
batch_find_package_case both-prefix-component-static "$work/both" static -DMATH_KERNEL_COMPONENTS=static
batch_find_package_case both-prefix-shared-without-hwy "$work/both" shared -DMATH_KERNEL_COMPONENTS=shared "${no_hwy[@]}"
# Asking for the static batch library without Highway must fail at configure time.
if quietly cmake -S "$here/batch" -B "$work/batch-find_package-static-without-hwy" -G Ninja \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$work/both" \
        -DMATH_KERNEL_COMPONENTS=static "${no_hwy[@]}" >/dev/null; then
    fail "find_package COMPONENTS batch succeeded for the static batch library without Highway"
else
    pass "find_package COMPONENTS batch fails for the static batch library without Highway"
fi
# COMPONENTS batch where the batch library is not installed must fail at
# configure time.
if quietly cmake -S "$here/batch" -B "$work/batch-find_package-missing" -G Ninja -DCMAKE_C_COMPILER="$cc" \
        -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$work/scalar" >/dev/null; then
    fail "find_package COMPONENTS batch succeeded in a prefix without the batch library"
else
    pass "find_package COMPONENTS batch fails in a prefix without the batch library"
fi

# pkg-config, with plain compiler commands. The scalar library's .pc is read
# with the prefix's directory as the only one, so it can name nothing else.
pkg_config_case() {  # name prefix static|shared
    local name=$1 prefix=$2 kind=$3
    local dir="$work/pkg-config-$name"
    mkdir -p "$dir"
    echo "--- pkg-config: $name"
    local flags
    flags=$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags --libs math_kernel)
    echo "pkg-config --cflags --libs math_kernel: $flags"
    local rpath=()
    [ "$kind" = shared ] && rpath=("-Wl,-rpath,$prefix/lib")
    # shellcheck disable=SC2086 # the flags are words
    if "$cc" "$here/c/main.c" $flags "${rpath[@]}" -o "$dir/c_consumer" &&
        "$cxx" -std=c++11 "$here/cxx/main.cpp" $flags "${rpath[@]}" -o "$dir/cxx_consumer" &&
        "$cxx" -std=c++20 "$here/constexpr/main.cpp" $flags "${rpath[@]}" -o "$dir/constexpr_consumer"; then
        run_consumer "pkg-config $name, C" "$dir/c_consumer" "$kind"
        run_consumer "pkg-config $name, C++" "$dir/cxx_consumer" "$kind"
        run_consumer "pkg-config $name, C++20 constexpr" "$dir/constexpr_consumer" "$kind"
    else
        fail "pkg-config $name: compiling failed"
    fi
}
pkg_config_case static-prefix "$work/static" static
pkg_config_case both-prefix "$work/both" shared
pkg_config_case scalar-prefix "$work/scalar" shared
for module in math_kernel math_kernel_batch; do
    modversion=$(PKG_CONFIG_PATH="$work/static/lib/pkgconfig" pkg-config --modversion $module)
    if [ "$modversion" = "$version" ]; then
        pass "pkg-config --modversion $module: $modversion"
    else
        fail "pkg-config --modversion $module: $modversion, expected $version"
    fi
done

# The batch consumers, with pkg-config: the static archive with --static
# (which adds Highway), the shared library without it.
batch_pkg_config_case() {  # name prefix static|shared
    local name=$1 prefix=$2 kind=$3
    local dir="$work/batch-pkg-config-$name"
    mkdir -p "$dir"
    echo "--- batch, pkg-config: $name"
    local static=() rpath=() flags
    [ "$kind" = static ] && static=(--static)
    [ "$kind" = shared ] && rpath=("-Wl,-rpath,$prefix/lib")
    flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config "${static[@]}" --cflags --libs math_kernel_batch)
    echo "pkg-config ${static[*]} --cflags --libs math_kernel_batch: $flags"
    # shellcheck disable=SC2086 # the flags are words
    if "$cc" "$here/batch/main.c" $flags "${rpath[@]}" -o "$dir/c_batch_consumer" &&
        "$cxx" -std=c++20 "$here/batch/main.cpp" $flags "${rpath[@]}" -o "$dir/cxx_batch_consumer"; then
        run_consumer "batch pkg-config $name, C" "$dir/c_batch_consumer" "$kind" libmath_kernel_batch
        run_consumer "batch pkg-config $name, C++20" "$dir/cxx_batch_consumer" "$kind" libmath_kernel_batch
    else
        fail "batch pkg-config $name: compiling failed"
    fi
}
batch_pkg_config_case static-prefix "$work/static" static
batch_pkg_config_case both-prefix "$work/both" shared
# Highway is for the static archive's final link only; shared consumers are
# not to be linked with it.
libs=$(PKG_CONFIG_PATH="$work/both/lib/pkgconfig" pkg-config --libs math_kernel_batch)
static_libs=$(PKG_CONFIG_PATH="$work/both/lib/pkgconfig" pkg-config --static --libs math_kernel_batch)
if [[ " $libs " != *" -lhwy "* && " $static_libs " == *" -lhwy "* ]]; then
    pass "math_kernel_batch.pc names -lhwy for static linking only"
else
    fail "math_kernel_batch.pc: --libs '$libs', --static --libs '$static_libs'"
fi

echo "installed tree: ${passes} passed, ${failures} failed"
[ "$failures" -eq 0 ]
