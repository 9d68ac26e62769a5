#!/usr/bin/env bash
# The Debian packages: built with scripts/package, their contents and control
# fields checked, installed with apt-get, used by the C and C++ consumers from
# the system paths (plain compiler command, pkg-config, find_package), the
# tools package's programs run from the PATH when there is one, and all
# removed again, so that the machine is left as it was. Packages of the same
# names that are already installed (say, by an interrupted run) are
# reinstalled from the new files, and removed at the end as well.
# Needs root, or sudo without a password; otherwise the test is skipped (77).
# Usage: debian-package.sh <source-dir> <work-dir>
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

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo=(sudo -n)
    else
        echo "skipped: installing Debian packages needs root or password-less sudo"
        exit 77
    fi
fi
if ! command -v apt-get >/dev/null || ! command -v dpkg-deb >/dev/null; then
    echo "skipped: not a Debian system"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
failures=0
passes=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

MATH_KERNEL_PACKAGE_BUILD_DIR="$work/build" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
    "$source_dir/scripts/package" "$work/debs" >"$work/package.log" 2>&1 ||
    { cat "$work/package.log"; echo "FAILED: scripts/package"; exit 1; }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
arch=$(dpkg --print-architecture)
runtime_deb="$work/debs/libmath-kernel${major}_${version}_${arch}.deb"
dev_deb="$work/debs/libmath-kernel-dev_${version}_${arch}.deb"
for deb in "$runtime_deb" "$dev_deb"; do
    [ -f "$deb" ] || { echo "FAILED: $deb was not built; built: $(ls "$work/debs")"; exit 1; }
done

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
libdir=/usr/lib/$multiarch
cmake_dir=$libdir/cmake/math_kernel
expect_contents "$runtime_deb" "$libdir/libmath_kernel.so.$major" "$libdir/libmath_kernel.so.$version"
expect_contents "$dev_deb" /usr/include/math_kernel.h "$libdir/libmath_kernel.a" "$libdir/libmath_kernel.so" \
    "$libdir/pkgconfig/math_kernel.pc" "$cmake_dir/math_kernelConfig.cmake" "$cmake_dir/math_kernelConfigVersion.cmake" \
    "$cmake_dir/math_kernel-static-targets.cmake" "$cmake_dir/math_kernel-static-targets-release.cmake" \
    "$cmake_dir/math_kernel-shared-targets.cmake" "$cmake_dir/math_kernel-shared-targets-release.cmake"

depends=$(dpkg-deb -f "$dev_deb" Depends)
if [ "$depends" = "libmath-kernel$major (= $version)" ]; then
    pass "libmath-kernel-dev depends on: $depends"
else
    fail "libmath-kernel-dev depends on '$depends'"
fi
mkdir -p "$work/control"
dpkg-deb -e "$runtime_deb" "$work/control"
shlibs=$(cat "$work/control/shlibs" 2>/dev/null || true)
if [ "$shlibs" = "libmath_kernel $major libmath-kernel$major (>= $version)" ]; then
    pass "shlibs: $shlibs"
else
    fail "shlibs: '$shlibs'"
fi
if grep -q ldconfig "$work/control/postinst" 2>/dev/null; then
    pass "postinst runs ldconfig"
else
    fail "postinst does not run ldconfig"
fi

# Install. The package names come from the files, so a tools package goes too.
packages=()
for deb in "$work"/debs/*.deb; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
apt_get() {
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 -y -q "$@"
}
remove_packages() {
    apt_get purge "${packages[@]}" >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; return 1; }
}
trap 'remove_packages || true' EXIT
if apt_get install --reinstall --no-install-recommends "$work"/debs/*.deb >"$work/install.log" 2>&1; then
    pass "apt-get install ${packages[*]}"
else
    cat "$work/install.log"
    echo "FAILED: apt-get install"
    exit 1
fi

# Consumers, from the system paths only.
mkdir -p "$work/consumers"
run() {  # label command...
    local label=$1
    shift
    if "$@"; then pass "$label"; else fail "$label"; fi
}
if "$cc" "$here/c/main.c" -lmath_kernel -o "$work/consumers/c_plain"; then
    run "cc main.c -lmath_kernel" "$work/consumers/c_plain"
else
    fail "cc main.c -lmath_kernel does not compile"
fi
# shellcheck disable=SC2046 # the flags are words
if "$cxx" -std=c++11 "$here/cxx/main.cpp" $(pkg-config --cflags --libs math_kernel) -o "$work/consumers/cxx_pkg_config"; then
    run "c++ main.cpp \$(pkg-config --cflags --libs math_kernel)" "$work/consumers/cxx_pkg_config"
else
    fail "c++ with pkg-config does not compile"
fi
for kind in shared static; do
    dir="$work/consumers/find_package-$kind"
    component=()
    [ "$kind" = static ] && component=(-DMATH_KERNEL_COMPONENTS=static)
    if cmake -S "$here/find_package" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$cc" \
            -DCMAKE_CXX_COMPILER="$cxx" "${component[@]}" >"$dir.log" 2>&1 &&
        cmake --build "$dir" --parallel "$jobs" >>"$dir.log" 2>&1; then
        found=$(sed -n 's/^math_kernel_DIR:PATH=//p' "$dir/CMakeCache.txt")
        [ "$found" = "$cmake_dir" ] || fail "find_package found math_kernel in '$found', not in $cmake_dir"
        needed=$(readelf -d "$dir/c_consumer" | grep -c "NEEDED.*libmath_kernel\.so\.$major\]" || true)
        { [ "$kind" = shared ] && [ "$needed" -eq 1 ]; } || { [ "$kind" = static ] && [ "$needed" -eq 0 ]; } ||
            fail "find_package $kind: the consumer is not linked with the $kind library"
        run "find_package ($kind), C" "$dir/c_consumer"
        run "find_package ($kind), C++" "$dir/cxx_consumer"
    else
        cat "$dir.log"
        fail "find_package $kind: configure or build failed"
    fi
done

# The tools package, when the tools were built: its programs are on the PATH
# and use the library.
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

trap - EXIT
if remove_packages && [ ! -e /usr/include/math_kernel.h ] && [ ! -e "$libdir/libmath_kernel.so.$major" ]; then
    pass "apt-get purge ${packages[*]}: the files are gone"
else
    fail "the packages were not removed cleanly"
fi

echo "Debian packages: ${passes} passed, ${failures} failed"
[ "$failures" -eq 0 ]
