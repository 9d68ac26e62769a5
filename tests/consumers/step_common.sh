# SPDX-License-Identifier: MIT
# Sourced by the consumer check scripts, which CTest runs one step per call:
#   <script> <source-dir> <work-dir> <step> [arguments...]
# Sets source_dir, work (made if missing), step, the step's arguments as
# "$@" of the caller (by `shift 3` there), here, jobs (MATH_KERNEL_JOBS,
# default 2), cc and cxx, and version and major from MATH_KERNEL_VERSION
# (the project's version, which CTest passes from PROJECT_VERSION); and the
# helpers pass, fail (a step exits 1 once it has failed: `finish`) and quietly.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
step=$3
here=$(cd "$(dirname "$0")" && pwd)
jobs=${MATH_KERNEL_JOBS:-2}
cc=${CC:-cc}
cxx=${CXX:-c++}
version=${MATH_KERNEL_VERSION:?the project version, from CMake}
major=${version%%.*}

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
finish() { [ "$failures" -eq 0 ]; }
quietly() {  # runs a command, showing its output only if it fails
    local log
    log=$(mktemp)
    if "$@" >"$log" 2>&1; then rm -f "$log"; return 0; fi
    cat "$log"
    rm -f "$log"
    return 1
}
