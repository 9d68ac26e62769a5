#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages: built with scripts/package, their contents and control
# fields checked, installed with apt-get, used by the C and C++ consumers from
# the system paths (plain compiler command, pkg-config, find_package), the
# tools package's programs run from the PATH when there is one, and all
# removed again, so that the machine is left as it was. The scalar packages
# are installed first and used with Highway made unfindable to CMake; then
# the batch packages, with the batch consumers. The scalar packages built
# with -DMATH_KERNEL_BUILD_BATCH=OFF must equal those of the full build. Packages of the same
# names that are already installed (say, by an interrupted run) are
# reinstalled from the new files, and removed at the end as well.
#
# Each check is a step that CTest runs as a test of its own (CMakeLists.txt
# beside this file), in this order through fixtures: build (the packages),
# then contents, depends, shlibs and scalar-only; install-scalar, then
# use-scalar; install-batch, then use-batch and tools; purge last. The steps
# that install, use or remove packages need root, or sudo without a
# password; otherwise they are skipped (77), as on a system without apt-get.
# Usage: debian-package.sh <source-dir> <work-dir> <step> [arguments...]
#   build | contents | depends | shlibs | scalar-only | install-scalar |
#   use-scalar plain|pkg-config|find_package-shared|find_package-static |
#   install-batch |
#   use-batch plain|pkg-config|find_package-shared|find_package-static |
#   tools | purge
#   MATH_KERNEL_VERSION  the project's version (CTest passes PROJECT_VERSION)
# shellcheck source=step_common.sh
source "$(dirname "$0")/step_common.sh"
shift 3

if ! command -v apt-get >/dev/null || ! command -v dpkg-deb >/dev/null; then
    echo "skipped: not a Debian system"
    exit 77
fi
sudo=()
need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
            sudo=(sudo -n)
        else
            echo "skipped: installing Debian packages needs root or password-less sudo"
            exit 77
        fi
    fi
}

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
arch=$(dpkg --print-architecture)
runtime_deb="$work/debs/libmath-kernel${major}_${version}_${arch}.deb"
dev_deb="$work/debs/libmath-kernel-dev_${version}_${arch}.deb"
batch_runtime_deb="$work/debs/libmath-kernel-batch${major}_${version}_${arch}.deb"
batch_dev_deb="$work/debs/libmath-kernel-batch-dev_${version}_${arch}.deb"
libdir=/usr/lib/$multiarch
cmake_dir=$libdir/cmake/math_kernel

build_packages() {
    rm -rf "${work:?}"/*
    MATH_KERNEL_PACKAGE_BUILD_DIR="$work/build" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
        "$source_dir/scripts/package" "$work/debs" >"$work/package.log" 2>&1 ||
        { cat "$work/package.log"; echo "FAILED: scripts/package"; exit 1; }
    local deb
    for deb in "$runtime_deb" "$dev_deb" "$batch_runtime_deb" "$batch_dev_deb"; do
        [ -f "$deb" ] || { echo "FAILED: $deb was not built; built: $(ls "$work/debs")"; exit 1; }
    done
    # And without the batch library, for scalar-only.
    MATH_KERNEL_PACKAGE_BUILD_DIR="$work/build-scalar" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
        "$source_dir/scripts/package" "$work/debs-scalar" -DMATH_KERNEL_BUILD_BATCH=OFF >"$work/package-scalar.log" 2>&1 ||
        { cat "$work/package-scalar.log"; echo "FAILED: scripts/package -DMATH_KERNEL_BUILD_BATCH=OFF"; exit 1; }
    pass "built: $(cd "$work/debs" && ls -1 -- *.deb | tr '\n' ' ')"
}

# Contents, exactly.
expect_contents() {  # deb expected-path...
    local deb=$1
    shift
    local actual expected
    echo "dpkg-deb -c $(basename "$deb"):"
    dpkg-deb -c "$deb" | sed 's/^/  /'
    actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's,^\./,/,' | sort)
    expected=$(printf '%s\n' "$@" | sort)
    if [ "$actual" = "$expected" ]; then
        pass "$(basename "$deb") holds exactly the expected files"
    else
        fail "$(basename "$deb"): files differ from the expected ones"
        diff <(echo "$expected") <(echo "$actual") || true
    fi
}
check_contents() {
    expect_contents "$runtime_deb" "$libdir/libmath_kernel.so.$major" "$libdir/libmath_kernel.so.$version" \
        "/usr/share/doc/libmath-kernel$major/copyright"
    expect_contents "$dev_deb" /usr/share/doc/libmath-kernel-dev/copyright /usr/include/math_kernel.h /usr/include/math_kernel.hpp \
        /usr/include/math_kernel/detail/exp_sequence.h /usr/include/math_kernel/detail/exp_constants.h \
        /usr/include/math_kernel/detail/sign_table.h /usr/include/math_kernel/detail/word_access.h "$libdir/libmath_kernel.a" "$libdir/libmath_kernel.so" \
        "$libdir/pkgconfig/math_kernel.pc" "$cmake_dir/math_kernelConfig.cmake" "$cmake_dir/math_kernelConfigVersion.cmake" \
        "$cmake_dir/math_kernel-static-targets.cmake" "$cmake_dir/math_kernel-static-targets-release.cmake" \
        "$cmake_dir/math_kernel-shared-targets.cmake" "$cmake_dir/math_kernel-shared-targets-release.cmake"
    expect_contents "$batch_runtime_deb" "$libdir/libmath_kernel_batch.so.$major" "$libdir/libmath_kernel_batch.so.$version" \
        "/usr/share/doc/libmath-kernel-batch$major/copyright"
    expect_contents "$batch_dev_deb" /usr/share/doc/libmath-kernel-batch-dev/copyright /usr/include/math_kernel_batch.h "$libdir/libmath_kernel_batch.a" \
        "$libdir/libmath_kernel_batch.so" "$libdir/pkgconfig/math_kernel_batch.pc" \
        "$cmake_dir/math_kernel_batch-static-targets.cmake" "$cmake_dir/math_kernel_batch-static-targets-release.cmake" \
        "$cmake_dir/math_kernel_batch-shared-targets.cmake" "$cmake_dir/math_kernel_batch-shared-targets-release.cmake"
}

check_depends() {
    local depends expected
    depends_of() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//' | sort; }
    depends=$(depends_of "$dev_deb")
    if [ "$depends" = "libmath-kernel$major (= $version)" ]; then
        pass "libmath-kernel-dev depends on: $depends"
    else
        fail "libmath-kernel-dev depends on '$depends'"
    fi
    depends=$(depends_of "$runtime_deb")
    if ! grep -q 'hwy\|batch' <<<"$depends"; then
        pass "libmath-kernel$major depends on neither Highway nor the batch library"
    else
        fail "libmath-kernel$major depends on: $depends"
    fi
    depends=$(depends_of "$batch_runtime_deb")
    if grep -qx "libmath-kernel$major (= $version)" <<<"$depends" && grep -q '^libhwy1\( \|$\)' <<<"$depends"; then
        pass "libmath-kernel-batch$major depends on: $(echo $depends)"
    else
        fail "libmath-kernel-batch$major depends on '$(echo $depends)', not on libmath-kernel$major (= $version) and libhwy1"
    fi
    depends=$(depends_of "$batch_dev_deb")
    expected=$(printf '%s\n' "libhwy-dev (>= 1.0)" "libmath-kernel-batch$major (= $version)" "libmath-kernel-dev (= $version)" | sort)
    if [ "$depends" = "$expected" ]; then
        pass "libmath-kernel-batch-dev depends on: $(echo $depends)"
    else
        fail "libmath-kernel-batch-dev depends on '$(echo $depends)'"
    fi
}

check_shared_library_control() {  # deb library-name package
    local deb=$1 name=$2 package=$3 control="$work/control-$3" shlibs
    mkdir -p "$control"
    dpkg-deb -e "$deb" "$control"
    shlibs=$(cat "$control/shlibs" 2>/dev/null || true)
    if [ "$shlibs" = "$name $major $package (>= $version)" ]; then
        pass "shlibs: $shlibs"
    else
        fail "$package shlibs: '$shlibs'"
    fi
    if grep -q ldconfig "$control/postinst" 2>/dev/null; then
        pass "$package: postinst runs ldconfig"
    else
        fail "$package: postinst does not run ldconfig"
    fi
}
check_shlibs() {
    check_shared_library_control "$runtime_deb" libmath_kernel "libmath-kernel$major"
    check_shared_library_control "$batch_runtime_deb" libmath_kernel_batch "libmath-kernel-batch$major"
}

# Without the batch library the packages are the scalar ones, unchanged:
# the same names, files and dependencies.
check_scalar_only() {
    local scalar_debs expected deb
    scalar_debs=$(cd "$work/debs-scalar" && ls -1 -- *.deb)
    expected=$(cd "$work/debs" && ls -1 -- *.deb | grep -v batch)
    if [ "$scalar_debs" = "$expected" ]; then
        pass "-DMATH_KERNEL_BUILD_BATCH=OFF builds the scalar packages only: $(echo $scalar_debs)"
    else
        fail "-DMATH_KERNEL_BUILD_BATCH=OFF builds '$(echo $scalar_debs)', not '$(echo $expected)'"
    fi
    for deb in $expected; do
        [ -f "$work/debs-scalar/$deb" ] || continue
        if [ "$(dpkg-deb -c "$work/debs-scalar/$deb" | awk '{print $1, $6, $7, $8}')" = \
                "$(dpkg-deb -c "$work/debs/$deb" | awk '{print $1, $6, $7, $8}')" ] &&
            [ "$(dpkg-deb -f "$work/debs-scalar/$deb" Package Depends Section)" = \
                "$(dpkg-deb -f "$work/debs/$deb" Package Depends Section)" ]; then
            pass "$deb: the same files and dependencies without the batch library"
        else
            fail "$deb differs between the builds with and without the batch library"
        fi
    done
}

# The package names come from the files, so a tools package goes too.
packages=()
scalar_deb_files=()
if [ -d "$work/debs" ]; then
    for deb in "$work"/debs/*.deb; do
        packages+=("$(dpkg-deb -f "$deb" Package)")
        [ "$deb" = "$batch_runtime_deb" ] || [ "$deb" = "$batch_dev_deb" ] || scalar_deb_files+=("$deb")
    done
fi
apt_get() {
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 -y -q "$@"
}
remove_packages() {  # those of ours that dpkg holds in any state; apt-get refuses names it does not know
    local present=() package status
    for package in "${packages[@]}"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
        [ -n "$status" ] && [ "$status" != not-installed ] && present+=("$package")
    done
    [ ${#present[@]} -eq 0 ] && return 0
    apt_get purge "${present[@]}" >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; return 1; }
}

# First the scalar packages alone; a batch package left by an interrupted run
# would otherwise stay installed beside them.
install_scalar() {
    remove_packages
    if apt_get install --reinstall --no-install-recommends "${scalar_deb_files[@]}" >"$work/install.log" 2>&1; then
        pass "apt-get install $(for deb in "${scalar_deb_files[@]}"; do dpkg-deb -f "$deb" Package; done | tr '\n' ' ')"
    else
        cat "$work/install.log"
        fail "apt-get install"
    fi
}

install_batch() {
    if apt_get install --reinstall --no-install-recommends "$batch_runtime_deb" "$batch_dev_deb" >"$work/install-batch.log" 2>&1; then
        pass "apt-get install libmath-kernel-batch$major libmath-kernel-batch-dev"
    else
        cat "$work/install-batch.log"
        fail "apt-get install of the batch packages"
    fi
}

# Consumers, from the system paths only.
run() {  # label command...
    local label=$1
    shift
    if "$@"; then pass "$label"; else fail "$label"; fi
}
find_package_consumers() {  # project library kind label c-program c++-program [cmake options...]
    local project=$1 library=$2 kind=$3 label=$4 c_program=$5 cxx_program=$6
    shift 6
    local dir="$work/consumers/$project-$kind" component=() found needed
    [ "$kind" = static ] && component=(-DMATH_KERNEL_COMPONENTS=static)
    if cmake -S "$here/$project" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" \
            -DCMAKE_CXX_COMPILER="$cxx" "${component[@]}" "$@" >"$dir.log" 2>&1 &&
        cmake --build "$dir" --parallel "$jobs" >>"$dir.log" 2>&1; then
        found=$(sed -n 's/^math_kernel_DIR:PATH=//p' "$dir/CMakeCache.txt")
        [ "$found" = "$cmake_dir" ] || fail "find_package found math_kernel in '$found', not in $cmake_dir"
        needed=$(readelf -d "$dir/$c_program" | grep -c "NEEDED.*$library\.so\.$major\]" || true)
        { [ "$kind" = shared ] && [ "$needed" -eq 1 ]; } || { [ "$kind" = static ] && [ "$needed" -eq 0 ]; } ||
            fail "$label ($kind): the consumer is not linked with the $kind library"
        run "$label ($kind), C" "$dir/$c_program"
        run "$label ($kind), C++" "$dir/$cxx_program"
    else
        cat "$dir.log"
        fail "$label ($kind): configure or build failed"
    fi
}

# The scalar consumers, with Highway made unfindable to CMake: the scalar
# package must not look for it.
use_scalar() {  # plain|pkg-config|find_package-shared|find_package-static
    mkdir -p "$work/consumers"
    case "$1" in
        plain)
            if "$cc" "$here/c/main.c" -lmath_kernel -o "$work/consumers/c_plain"; then
                run "cc main.c -lmath_kernel" "$work/consumers/c_plain"
            else
                fail "cc main.c -lmath_kernel does not compile"
            fi ;;
        pkg-config)
            # shellcheck disable=SC2046 # the flags are words
            if "$cxx" -std=c++11 "$here/cxx/main.cpp" $(pkg-config --cflags --libs math_kernel) -o "$work/consumers/cxx_pkg_config"; then
                run "c++ main.cpp \$(pkg-config --cflags --libs math_kernel)" "$work/consumers/cxx_pkg_config"
            else
                fail "c++ with pkg-config does not compile"
            fi ;;
        find_package-shared | find_package-static)
            find_package_consumers find_package libmath_kernel "${1#find_package-}" "find_package without Highway" \
                c_consumer cxx_consumer -DCMAKE_DISABLE_FIND_PACKAGE_hwy=ON ;;
        *) echo "debian-package.sh: unknown use '$1'" >&2; exit 2 ;;
    esac
}

use_batch() {  # plain|pkg-config|find_package-shared|find_package-static
    mkdir -p "$work/consumers"
    case "$1" in
        plain)
            if "$cc" "$here/batch/main.c" -lmath_kernel_batch -lmath_kernel -o "$work/consumers/batch_c_plain"; then
                run "cc batch/main.c -lmath_kernel_batch -lmath_kernel" "$work/consumers/batch_c_plain"
            else
                fail "cc batch/main.c -lmath_kernel_batch -lmath_kernel does not compile"
            fi ;;
        pkg-config)
            # shellcheck disable=SC2046 # the flags are words
            if "$cxx" -std=c++20 "$here/batch/main.cpp" $(pkg-config --cflags --libs math_kernel_batch) \
                    -o "$work/consumers/batch_cxx_pkg_config"; then
                run "c++ batch/main.cpp \$(pkg-config --cflags --libs math_kernel_batch)" "$work/consumers/batch_cxx_pkg_config"
            else
                fail "c++ with pkg-config math_kernel_batch does not compile"
            fi ;;
        find_package-shared | find_package-static)
            find_package_consumers batch libmath_kernel_batch "${1#find_package-}" "find_package, batch" \
                c_batch_consumer cxx_batch_consumer ;;
        *) echo "debian-package.sh: unknown use '$1'" >&2; exit 2 ;;
    esac
}

# The tools package, when the tools were built: its programs are on the PATH
# and use the library.
check_tools() {
    local tools_deb program
    tools_deb="$work/debs/math-kernel-tools_${version}_${arch}.deb"
    if [ -f "$tools_deb" ]; then
        for program in $(dpkg-deb -c "$tools_deb" | awk '$1 !~ /^d/ {print $6}' | sed -n 's,^\./usr/bin/,,p'); do
            if command -v "$program" >/dev/null; then
                pass "$program is installed on the PATH"
            else
                fail "$program from math-kernel-tools is not on the PATH"
            fi
        done
        if [ -x /usr/bin/exp64 ]; then
            if /usr/bin/exp64 1 | grep -q 4005BF0A8B14576A; then
                pass "exp64 1 gives the bits 0x4005BF0A8B14576A"
            else
                fail "exp64 1 does not give the bits 0x4005BF0A8B14576A"
            fi
        fi
    fi
}

purge() {
    if remove_packages && [ ! -e /usr/include/math_kernel.h ] && [ ! -e "$libdir/libmath_kernel.so.$major" ] &&
        [ ! -e /usr/include/math_kernel_batch.h ] && [ ! -e "$libdir/libmath_kernel_batch.so.$major" ]; then
        pass "apt-get purge ${packages[*]}: the files are gone"
    else
        fail "the packages were not removed cleanly"
    fi
}

case "$step" in
    build) build_packages ;;
    contents) check_contents ;;
    depends) check_depends ;;
    shlibs) check_shlibs ;;
    scalar-only) check_scalar_only ;;
    install-scalar) need_root; install_scalar ;;
    use-scalar) need_root; use_scalar "$@" ;;
    install-batch) need_root; install_batch ;;
    use-batch) need_root; use_batch "$@" ;;
    tools) need_root; check_tools ;;
    purge) need_root; purge ;;
    *) echo "debian-package.sh: unknown step '$step'" >&2; exit 2 ;;
esac
finish
