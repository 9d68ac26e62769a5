#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Streaming throughput of exp64 against mawk and gawk on the same input:
# LINES arguments (default 10^7), one per line, uniform in [-700, 700] so that
# every awk result is finite and awk prints no range warnings.
#
#   benchmarks/cli_throughput.sh [LINES] [RUNS]
#
# Each command reads the file from stdin and writes to a file; the best wall
# time of RUNS (default 3) counts. exp64 writes its full default line (the
# argument, the shortest round-trip decimal and the encoding); awk writes only
# "%.17g\n" of its own exp. Run it by hand on a quiet machine: the numbers go
# into docs/cli.md.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lines="${1:-10000000}"
runs="${2:-3}"

"$root/scripts/install-deps" measure
if [ ! -f "$root/build/gcc/CMakeCache.txt" ]; then
    cmake --preset gcc -S "$root" >/dev/null
fi
cmake --build "$root/build/gcc" --target exp64 >/dev/null
exp64="$root/build/gcc/tools/exp64/exp64"

work="$root/build/cli-throughput"
mkdir -p "$work"
input="$work/input-$lines.txt"
if [ ! -f "$input" ]; then
    echo "generating $lines lines in $input"
    mawk -v n="$lines" 'BEGIN { srand(1); for (i = 0; i < n; i++) printf "%.17g\n", -700 + 1400 * rand() }' >"$input"
fi

# Runs "$@" <input >output RUNS times; prints the best wall time and the CPU
# time (user + sys) of that run, in seconds. On a busy machine the CPU time is
# the steadier of the two.
best_time() {
    local best="" best_cpu="" wall user sys
    local TIMEFORMAT='%R %U %S'
    for ((r = 0; r < runs; r++)); do
        { time "$@" <"$input" >"$work/output.txt" 2>"$work/stderr.txt"; } 2>"$work/time.txt"
        read -r wall user sys <"$work/time.txt"
        if [ -z "$best" ] || mawk -v t="$wall" -v b="$best" 'BEGIN { exit !(t < b) }'; then
            best="$wall"
            best_cpu=$(mawk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
        fi
    done
    echo "$best $best_cpu"
}

report() {
    local name="$1" wall="$2" cpu="$3"
    mawk -v n="$name" -v w="$wall" -v c="$cpu" -v l="$lines" \
        'BEGIN { printf "%-6s wall %7.3f s %10.0f lines/s   cpu %7.3f s %10.0f lines/s\n", n, w, l / w, c, l / c }'
}

echo "machine: $(nproc) cores, $(uname -m); $lines lines, best of $runs"
read -r w_exp64 c_exp64 < <(best_time "$exp64")
report exp64 "$w_exp64" "$c_exp64"
# One well-formed result line per input line.
if ! mawk 'NF != 4 || $2 != "->" { bad++ } END { exit bad > 0 }' "$work/output.txt" || [ "$(wc -l <"$work/output.txt")" -ne "$lines" ]; then
    echo "exp64 output is malformed" >&2
    exit 1
fi
read -r w_mawk c_mawk < <(best_time mawk '{ printf "%.17g\n", exp($1) }')
report mawk "$w_mawk" "$c_mawk"
read -r w_gawk c_gawk < <(best_time gawk '{ printf "%.17g\n", exp($1) }')
report gawk "$w_gawk" "$c_gawk"
mawk -v e="$w_exp64" -v m="$w_mawk" -v g="$w_gawk" -v ce="$c_exp64" -v cm="$c_mawk" -v cg="$c_gawk" \
    'BEGIN { printf "exp64 is %.2fx (wall) and %.2fx (cpu) as fast as the faster awk\n", (m < g ? m : g) / e, (cm < cg ? cm : cg) / ce }'
