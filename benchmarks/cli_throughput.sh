#!/usr/bin/env bash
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

"$root/scripts/install-deps"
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

# Best wall time, in seconds, of running "$@" <input >output.
best_time() {
    local best="" start end t
    for ((r = 0; r < runs; r++)); do
        start=$(date +%s.%N)
        "$@" <"$input" >"$work/output.txt"
        end=$(date +%s.%N)
        t=$(mawk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
        if [ -z "$best" ] || mawk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best="$t"; fi
    done
    echo "$best"
}

report() {
    local name="$1" seconds="$2"
    mawk -v n="$name" -v s="$seconds" -v l="$lines" 'BEGIN { printf "%-8s %8.3f s %14.0f lines/s\n", n, s, l / s }'
}

echo "machine: $(nproc) cores, $(uname -m); $lines lines, best of $runs"
t_exp64=$(best_time "$exp64")
report exp64 "$t_exp64"
# One well-formed result line per input line.
if ! mawk 'NF != 4 || $2 != "->" { bad++ } END { exit bad > 0 }' "$work/output.txt" || [ "$(wc -l <"$work/output.txt")" -ne "$lines" ]; then
    echo "exp64 output is malformed" >&2
    exit 1
fi
t_mawk=$(best_time mawk '{ printf "%.17g\n", exp($1) }')
report mawk "$t_mawk"
t_gawk=$(best_time gawk '{ printf "%.17g\n", exp($1) }')
report gawk "$t_gawk"
mawk -v e="$t_exp64" -v m="$t_mawk" -v g="$t_gawk" \
    'BEGIN { f = m < g ? m : g; printf "exp64 is %.2fx faster than the faster awk\n", f / e }'
