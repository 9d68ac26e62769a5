#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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
#
# Each check is a step that CTest runs as a test of its own (CMakeLists.txt
# beside this file); the step `install` builds and installs the prefixes the
# other steps read, as their fixture. A step exits 0 when its check holds.
# Usage: installed-tree.sh <source-dir> <work-dir> <step> [arguments...]
#   install
#   files <prefix>                          the prefix holds exactly its files
#   shared-library <name> <symbol>          SONAME, links, the one exported symbol
#   batch-needs                             the shared batch library's NEEDED entries
#   find_package <project> <name> <prefix> static|shared [cmake options...]
#   find_package-refused <project> <name> <prefix> [cmake options...]
#   pkg-config <project> <name> <prefix> static|shared
#   modversion <module>
#   batch-pc-hwy-static-only
#   programs                                exp64 from a prefix holding both library kinds
# <project> is find_package (the scalar consumers) or batch; <prefix> a name
# of the install step's prefixes. MATH_KERNEL_VERSION is the version the files
# are named after (CTest passes PROJECT_VERSION).
# shellcheck source=step_common.sh
source "$(dirname "$0")/step_common.sh"
shift 3

install_prefixes() {
    rm -rf "${work:?}"/*
    local library_options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx"
        -DMATH_KERNEL_BUILD_TESTS=OFF -DMATH_KERNEL_BUILD_EXAMPLES=OFF -DMATH_KERNEL_BUILD_TOOLS=OFF)
    local kind shared component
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
    pass "the prefixes static, both, runtime, batch-runtime, scalar-components and scalar are installed"
}

cmake_dir=lib/cmake/math_kernel
dev_files=(include/math_kernel.h include/math_kernel.hpp include/math_kernel/detail/exp_sequence.h
    include/math_kernel/detail/exp_constants.h include/math_kernel/detail/sign_table.h
    include/math_kernel/detail/word_access.h lib/pkgconfig/math_kernel.pc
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

# Exactly these files, nothing else.
expect_files() {  # prefix-name
    local prefix=$1 expected_list=()
    case "$prefix" in
        static) expected_list=("${dev_files[@]}" "${static_files[@]}" "${batch_dev_files[@]}" "${batch_static_files[@]}") ;;
        both) expected_list=("${scalar_files[@]}" "${batch_files[@]}") ;;
        runtime) expected_list=("${runtime_files[@]}") ;;
        batch-runtime) expected_list=("${batch_runtime_files[@]}") ;;
        scalar-components | scalar) expected_list=("${scalar_files[@]}") ;;
        *) echo "installed-tree.sh: no prefix '$prefix'" >&2; exit 2 ;;
    esac
    local actual expected
    actual=$(cd "$work/$prefix" && find . ! -type d | sed 's,^\./,,' | sort)
    expected=$(printf '%s\n' "${expected_list[@]}" | sort)
    if [ "$actual" = "$expected" ]; then
        pass "$prefix prefix holds exactly the expected files"
    else
        fail "$prefix prefix: files differ from the expected ones"
        diff <(echo "$expected") <(echo "$actual") || true
    fi
}

# A shared library's name, links and one exported symbol.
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

# The batch library, and what it needs.
check_batch_needs() {
    local needed
    needed=$(readelf -d "$lib/libmath_kernel_batch.so.$version" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
    if [[ " $needed" == *" libhwy.so.1 "* && " $needed" == *" libmath_kernel.so.$major "* ]]; then
        pass "the batch library needs: $needed"
    else
        fail "the batch library needs '$needed', not libhwy.so.1 and libmath_kernel.so.$major"
    fi
}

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

# find_package, with the scalar consumers (find_package/) or the batch ones (batch/).
find_package_case() {  # project name prefix static|shared [cmake options...]
    local project=$1 name=$2 prefix=$work/$3 kind=$4
    shift 4
    local dir="$work/$project-$name" library=libmath_kernel programs=(c_consumer cxx_consumer) languages=(C C++)
    if [ "$project" = batch ]; then
        library=libmath_kernel_batch
        programs=(c_batch_consumer cxx_batch_consumer)
        languages=(C C++20)
    fi
    if ! quietly cmake -S "$here/$project" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" "$@" ||
        ! quietly cmake --build "$dir" --parallel "$jobs"; then
        fail "$project $name: configure or build failed"
        return
    fi
    local found
    found=$(sed -n 's/^math_kernel_DIR:PATH=//p' "$dir/CMakeCache.txt")
    if [ "$found" != "$prefix/lib/cmake/math_kernel" ]; then
        fail "$project $name: found math_kernel in '$found', not in $prefix"
        return
    fi
    run_consumer "$project $name, ${languages[0]}" "$dir/${programs[0]}" "$kind" "$library"
    run_consumer "$project $name, ${languages[1]}" "$dir/${programs[1]}" "$kind" "$library"
    # The C++20 header, math_kernel.hpp: constexpr e^x from the installed tree.
    [ "$project" = batch ] || run_consumer "$project $name, C++20 constexpr" "$dir/constexpr_consumer" "$kind" "$library"
}

# A request the prefix cannot meet must fail at configure time.
find_package_refused() {  # project name prefix [cmake options...]
    local project=$1 name=$2 prefix=$work/$3
    shift 3
    if quietly cmake -S "$here/$project" -B "$work/$project-$name" -G Ninja -DCMAKE_C_COMPILER="$cc" \
            -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null; then
        fail "$project $name: the configuration succeeded"
    else
        pass "$project $name: refused at configure time"
    fi
}

# pkg-config, with plain compiler commands. The scalar library's .pc is read
# with the prefix's directory as the only one, so it can name nothing else.
# The batch consumers use the plain line (no --static) as docs/batch.md gives
# it: from a static-only prefix it must link the archive with Highway, from a
# prefix with the shared library that library alone (--static is checked by
# batch-pc-hwy-static-only).
pkg_config_case() {  # find_package|batch name prefix static|shared
    local project=$1 name=$2 prefix=$work/$3 kind=$4
    local dir="$work/$project-pkg-config-$name" module=math_kernel library=libmath_kernel
    local c_source=$here/c/main.c cxx_source=$here/cxx/main.cpp standard=c++11 search=PKG_CONFIG_LIBDIR
    local programs=(c_consumer cxx_consumer) label="pkg-config $name" rpath=() flags
    if [ "$project" = batch ]; then
        module=math_kernel_batch library=libmath_kernel_batch search=PKG_CONFIG_PATH
        c_source=$here/batch/main.c cxx_source=$here/batch/main.cpp standard=c++20
        programs=(c_batch_consumer cxx_batch_consumer) label="batch pkg-config $name"
    fi
    mkdir -p "$dir"
    [ "$kind" = shared ] && rpath=("-Wl,-rpath,$prefix/lib")
    flags=$(env "$search=$prefix/lib/pkgconfig" pkg-config --cflags --libs $module)
    echo "pkg-config --cflags --libs $module: $flags"
    # shellcheck disable=SC2086 # the flags are words
    if "$cc" "$c_source" $flags "${rpath[@]}" -o "$dir/${programs[0]}" &&
        "$cxx" -std=$standard "$cxx_source" $flags "${rpath[@]}" -o "$dir/${programs[1]}"; then
        run_consumer "$label, C" "$dir/${programs[0]}" "$kind" $library
        run_consumer "$label, C++" "$dir/${programs[1]}" "$kind" $library
    else
        fail "$label: compiling failed"
        return
    fi
    if [ "$project" != batch ]; then
        # shellcheck disable=SC2086 # the flags are words
        if "$cxx" -std=c++20 "$here/constexpr/main.cpp" $flags "${rpath[@]}" -o "$dir/constexpr_consumer"; then
            run_consumer "$label, C++20 constexpr" "$dir/constexpr_consumer" "$kind" $library
        else
            fail "$label: compiling the C++20 constexpr consumer failed"
        fi
    fi
}

check_modversion() {  # module
    local module=$1 modversion
    modversion=$(PKG_CONFIG_PATH="$work/static/lib/pkgconfig" pkg-config --modversion "$module")
    if [ "$modversion" = "$version" ]; then
        pass "pkg-config --modversion $module: $modversion"
    else
        fail "pkg-config --modversion $module: $modversion, expected $version"
    fi
}

# Highway is for the static archive's final link only; shared consumers are
# not to be linked with it.
check_batch_pc_hwy_static_only() {
    local libs static_libs
    libs=$(PKG_CONFIG_PATH="$work/both/lib/pkgconfig" pkg-config --libs math_kernel_batch)
    static_libs=$(PKG_CONFIG_PATH="$work/both/lib/pkgconfig" pkg-config --static --libs math_kernel_batch)
    if [[ " $libs " != *" -lhwy "* && " $static_libs " == *" -lhwy "* ]]; then
        pass "math_kernel_batch.pc names -lhwy for static linking only"
    else
        fail "math_kernel_batch.pc: --libs '$libs', --static --libs '$static_libs'"
    fi
}

# The programs, as docs/install.md installs them: the static and the shared
# build (tools on) into one prefix that the dynamic linker does not search.
# The shared build's exp64, installed last, must find libmath_kernel.so.0
# through its own RUNPATH.
check_programs() {
    rm -rf "${work:?}"/programs "$work"/build-programs-*
    local kind shared prefix=$work/programs
    for kind in static shared; do
        shared=OFF
        [ "$kind" = shared ] && shared=ON
        if ! quietly cmake -S "$source_dir" -B "$work/build-programs-$kind" -G Ninja -DCMAKE_BUILD_TYPE=Release \
                -DCMAKE_CXX_COMPILER="$cxx" -DMATH_KERNEL_BUILD_TESTS=OFF -DMATH_KERNEL_BUILD_EXAMPLES=OFF \
                -DMATH_KERNEL_BUILD_BATCH=OFF -DBUILD_SHARED_LIBS=$shared ||
            ! quietly cmake --build "$work/build-programs-$kind" --parallel "$jobs" --target exp64 ||
            ! quietly cmake --install "$work/build-programs-$kind" --prefix "$prefix"; then
            fail "programs: the $kind build with the tools did not build or install"
            return
        fi
    done
    local runpath out
    runpath=$(readelf -d "$prefix/bin/exp64" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    if [ "$runpath" = '$ORIGIN/../lib' ]; then
        pass "the installed exp64 has RUNPATH $runpath"
    else
        fail "the installed exp64 has RUNPATH '$runpath', not \$ORIGIN/../lib"
    fi
    if out=$(env -u LD_LIBRARY_PATH "$prefix/bin/exp64" 1 2>&1) && [ "$out" = "1 -> 2.7182818284590455 (0x4005BF0A8B14576A)" ]; then
        pass "the installed exp64 runs from $prefix: $out"
    else
        fail "the installed exp64 does not run from its prefix: $out"
    fi
}

case "$step" in
    install) install_prefixes ;;
    programs) check_programs ;;
    files) expect_files "$@" ;;
    shared-library) check_shared_library "$@" ;;
    batch-needs) check_batch_needs ;;
    find_package) find_package_case "$@" ;;
    find_package-refused) find_package_refused "$@" ;;
    pkg-config) pkg_config_case "$@" ;;
    modversion) check_modversion "$@" ;;
    batch-pc-hwy-static-only) check_batch_pc_hwy_static_only ;;
    *) echo "installed-tree.sh: unknown step '$step'" >&2; exit 2 ;;
esac
finish
