#!/usr/bin/env bash
# Runs the same command lines through this host's native row programs and
# through the wasm32 module with run_row.mjs, and requires the same stdout
# bytes, stderr bytes and exit status from both: the stream, the probe, the
# probe's --check on awkward input, and usage errors. Then the two things
# only the module does: refusing every direction but nearest, and stopping
# quietly enough on a closed pipe.
# Usage: compare_with_native.sh <native row build dir> <row_module.wasm>
set -uo pipefail

native_dir=$1
module=$2
runner="$(dirname "$0")/run_row.mjs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

pass() { passed=$((passed + 1)); }
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# compare <name> <stdin file> <program> <arguments...>
compare() {
    local name=$1 input=$2 program=$3
    shift 3
    "$native_dir/$program" "$@" <"$input" >"$work/native.out" 2>"$work/native.err"
    local native_status=$?
    node "$runner" "$module" "$program" "$@" <"$input" >"$work/wasm.out" 2>"$work/wasm.err"
    local wasm_status=$?
    if [ "$native_status" != "$wasm_status" ]; then
        fail "$name: exit status $native_status native, $wasm_status wasm"
    elif ! cmp -s "$work/native.out" "$work/wasm.out"; then
        fail "$name: stdout differs ($(cmp "$work/native.out" "$work/wasm.out" 2>&1))"
    elif ! cmp -s "$work/native.err" "$work/wasm.err"; then
        fail "$name: stderr differs: native '$(cat "$work/native.err")', wasm '$(cat "$work/wasm.err")'"
    else
        pass
    fi
}

none=/dev/null
compare "stream, 0 entries" $none exp_stream --round nearest --count 0
compare "stream, 1 entry" $none exp_stream --round nearest --count 1
compare "stream, across a block" $none exp_stream --count 16385 --round nearest
compare "stream, 100000 entries" $none exp_stream --round nearest --count 100000
compare "probe" $none platform_probe --round nearest
compare "probe, default direction" $none platform_probe

for args in "--round sideways" "--round" "--count -1" "--count 1x" "--count +1" "--count 18446744073709551616" \
            "--check" "--round nearest extra"; do
    # shellcheck disable=SC2086
    compare "stream usage: $args" $none exp_stream $args
done
compare "stream usage: empty count" $none exp_stream --count ""
for args in "--count 3" "--round" "--check --round upward" "-"; do
    # shellcheck disable=SC2086
    compare "probe usage: $args" $none platform_probe $args
done

# --check: the native output read back, and lines that are not cases, blank,
# too long for one fgets, with a NUL, with CRLF, and a last one without a
# newline.
"$native_dir/platform_probe" --round nearest | awk 'NR % 16 == 1' >"$work/cases"
{
    head -n 300 "$work/cases"
    printf '\n\n   \nadd 0x1 0x2\nnot a case\nmul 0x3ff0000000000000\n'
    printf 'to_int32 0x41e0000000000000 -\nfrom_int32 0x100000000 -\n'
    printf 'add 0x3ff0000000000000 0x3ca0000000000000 %0300d\n' 0
    printf 'sub 0x%0250d1 0x1\n' 0
    printf 'div 0x4000000000000000 0x4008000000000000\r\n'
    printf 'lt 0x1 0x2\0 trailing\n'
    printf '\0\n'
    tail -n 200 "$work/cases"
    printf 'gt 0x7ff0000000000000 0x1'
} >"$work/check_input"
compare "probe --check" "$work/check_input" platform_probe --round nearest --check
compare "probe --check, all cases" "$work/cases" platform_probe --check

# WebAssembly rounds to nearest only.
for direction in up down zero; do
    for program in exp_stream platform_probe; do
        node "$runner" "$module" $program --round $direction >"$work/out" 2>"$work/err" </dev/null
        status=$?
        expected="$program: the platform does not offer rounding direction '$direction': WebAssembly has no rounding control"
        if [ $status -ne 3 ] || [ -s "$work/out" ] || [ "$(cat "$work/err")" != "$expected" ]; then
            fail "$program --round $direction: status $status, stderr '$(cat "$work/err")'"
        else
            pass
        fi
    done
done

# A reader that stops early ends a long stream at once, with the native
# programs' message for a failed write when SIGPIPE is ignored.
start=$SECONDS
node "$runner" "$module" exp_stream --count 1000000000 2>"$work/err" | head -c 100 >/dev/null
status=${PIPESTATUS[0]}
if [ $status -ne 1 ] || [ $((SECONDS - start)) -gt 20 ] ||
   [ "$(cat "$work/err")" != "exp_stream: writing the stream: Broken pipe" ]; then
    fail "closed pipe: status $status after $((SECONDS - start)) s, stderr '$(cat "$work/err")'"
else
    pass
fi

echo "wasm row against native: $passed passed, $failed failed"
[ $failed -eq 0 ]
