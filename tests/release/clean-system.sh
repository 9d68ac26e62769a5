#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs inside the clean Debian system of scripts/test-release (a minimal
# debootstrap chroot with Python, Debian's Node.js and npm: no compiler, no
# Highway, nothing of the project's but the release's files in /dist): the
# wheel installed offline into a virtual environment, the npm tarball
# installed offline into a fresh project, each with its selfcheck; then the
# Debian packages installed with apt-get (which fetches their dependencies)
# and exp64's stream digest against the documented one.
# Usage: clean-system.sh DIST-DIR EXPECTED-NEAREST-DIGEST
set -uo pipefail
dist=$1
expected=$2
scratch=$(mktemp -d)
failed=()
pass() { echo "clean-system: PASS: $1"; }
fail() { echo "clean-system: FAIL: $1"; failed+=("$1"); }

# The system is the one this test means: nothing to compile with, no Highway.
found=$(for tool in cc gcc g++ c++ cpp clang clang++ make ld; do command -v "$tool"; done)
if [ -z "$found" ] && [ -z "$(find / -xdev -name 'libhwy*' -print -quit 2>/dev/null)" ]; then
    pass "no compiler, linker or Highway on the system"
else
    fail "the system is not clean: ${found} $(find / -xdev -name 'libhwy*' 2>/dev/null)"
fi

# Python: pip install --no-index --find-links DIST math-kernel numpy.
python3 -m venv "$scratch/venv"
if "$scratch"/venv/bin/pip install -q --disable-pip-version-check --no-index --find-links "$dist" math-kernel numpy; then
    pass "pip installs math-kernel and numpy offline: $("$scratch"/venv/bin/pip list --disable-pip-version-check 2>/dev/null | grep -iE '^(math.kernel|numpy) ' | tr -s ' ' | paste -sd, -)"
    (cd "$scratch" && "$scratch"/venv/bin/python -m math_kernel selfcheck) && pass "python -m math_kernel selfcheck" || fail "python -m math_kernel selfcheck"
    info=$(cd "$scratch" && "$scratch"/venv/bin/python -c 'import math_kernel; print(math_kernel.build_info()["contiguous"])')
    [ "$info" = batch ] && pass "build_info(): the batch library, with the bundled libhwy" || fail "build_info() says '$info', not batch"
else
    fail "pip install --no-index --find-links $dist math-kernel numpy"
fi

# JavaScript: npm install --offline of the tarball into a fresh project.
mkdir -p "$scratch/project" && cd "$scratch/project" || exit 1
echo '{ "name": "consumer", "private": true, "type": "module" }' >package.json
tarball=$(ls "$dist"/math-kernel-*.tgz 2>/dev/null | head -n 1)
if [ -n "$tarball" ] && npm install --offline --no-audit --no-fund --loglevel=error "$tarball"; then
    pass "npm install --offline $(basename "$tarball") with Node.js $(node --version)"
    node --input-type=module -e "
import { selfcheck } from 'math-kernel';
const result = await selfcheck();
console.log('selfcheck:', JSON.stringify(result));
process.exit(result.ok ? 0 : 1);" && pass "the npm package's selfcheck()" || fail "the npm package's selfcheck()"
else
    fail "npm install --offline of the npm tarball (${tarball:-none in $dist})"
fi
cd / || exit 1

# Debian packages: apt-get install ./...deb, then exp64's digest.
export DEBIAN_FRONTEND=noninteractive
debs=$(ls "$dist"/*.deb 2>/dev/null)
if [ -n "$debs" ] && apt-get update -qq && apt-get install -y -qq --no-install-recommends $debs >"$scratch/apt.log" 2>&1; then
    pass "apt-get install $(for deb in $debs; do basename "$deb"; done | paste -sd' ' -)"
    digest=$(exp64 --stream 1000000 | sha256sum | cut -d' ' -f1)
    [ "$digest" = "$expected" ] && pass "exp64 --stream 1000000 | sha256sum: $digest" ||
        fail "exp64 --stream 1000000 | sha256sum gives $digest, not the documented $expected"
else
    cat "$scratch/apt.log" 2>/dev/null
    fail "apt-get install of the Debian packages (${debs:-none in $dist})"
fi

[ ${#failed[@]} -eq 0 ] || { echo "clean-system: ${#failed[@]} failed"; exit 1; }
echo "clean-system: every check passed"
