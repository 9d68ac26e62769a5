#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# repro_oracle attribute on a row that differs from the model in one entry:
# the row's stream is the model's own with one bit of one entry flipped, and
# the probe results are this host's platform_probe on the trace. The host's
# arithmetic is IEEE, so nothing explains the difference; with one result of
# the trace changed, that operation does; with one missing, it says so.
# Usage: attribute_fixture.sh <repro_oracle> <platform_probe> <work-dir>
set -euo pipefail
oracle=$1
probe=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"

count=4096
entry=1000  # a finite argument in the general regime, whose trace has some 25 operations

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# run <expected status> <output file> <command...>: stdout to the file,
# stderr to the file with .err appended.
run() {
    local want=$1 out=$2 status=0
    shift 2
    "$@" >"$out" 2>"$out.err" || status=$?
    [ "$status" = "$want" ] || fail "$* exited with $status, not $want:"$'\n'"$(cat "$out" "$out.err")"
}

has_line() {  # <file> <exact line>
    grep -qxF -- "$2" "$1" || fail "$1 has no line '$2':"$'\n'"$(cat "$1")"
}

# Entry i of a stream file as 0x and 16 hex digits; the file is little-endian.
entry_hex() {
    printf '0x%s' "$(od -An -v -tx1 -j $((8 * $2)) -N8 "$1" | awk '{ for (i = NF; i > 0; --i) printf "%s", $i }')"
}

"$oracle" stream --round nearest --count $count >model.bin
cp model.bin row.bin
offset=$((8 * entry))
byte=$(od -An -tu1 -j $offset -N1 model.bin | tr -d ' ')
printf "\\x$(printf %02x $((byte ^ 1)))" | dd of=row.bin bs=1 seek=$offset conv=notrunc status=none
cmp -s model.bin row.bin && fail "the row's stream was not changed"
row_entry=$(entry_hex row.bin $entry)
model_entry=$(entry_hex model.bin $entry)

run 0 trace.txt "$oracle" trace --round nearest --row-stream row.bin
has_line trace.txt.err "trace: 1 of $count entries differ from the model; tracing 1 of them"
[ "$(wc -l <trace.txt)" -ge 10 ] || fail "a trace of $(wc -l <trace.txt) operations for entry $entry"
"$probe" --round nearest --check <trace.txt >host.txt

# The row agrees with the model: nothing to do.
run 0 same.txt "$oracle" attribute --round nearest --row-stream model.bin --probe-results host.txt
has_line same.txt "mismatches: 0 of $count entries"

# Every operation right: the difference is unexplained.
run 1 unexplained.txt "$oracle" attribute --round nearest --row-stream row.bin --probe-results host.txt
has_line unexplained.txt "mismatches: 1 of $count entries"
has_line unexplained.txt "examined: 1"
has_line unexplained.txt "traced to a wrong platform operation: 0"
has_line unexplained.txt "wrong operations: none"
grep -qxE "UNEXPLAINED argument 0x[0-9a-f]{16}: row $row_entry, model $model_entry" unexplained.txt ||
    fail "no UNEXPLAINED line for entry $entry:"$'\n'"$(cat unexplained.txt)"

# The first multiplication of the trace wrong in its last bit.
line=$(grep -m1 '^mul ' host.txt) || fail "the trace has no multiplication"
right=${line##* }
case ${right: -1} in 0) wrong=${right%?}1 ;; *) wrong=${right%?}0 ;; esac
operation=${line% *}
sed "s/^$line\$/$operation $wrong/" host.txt >one_wrong.txt
[ "$(diff host.txt one_wrong.txt | grep -c '^>')" = 1 ] || fail "the edit did not change exactly one line"
run 0 traced.txt "$oracle" attribute --round nearest --row-stream row.bin --probe-results one_wrong.txt
has_line traced.txt "traced to a wrong platform operation: 1"
has_line traced.txt "wrong operations: mul"
grep -qxE "argument 0x[0-9a-f]{16}: row $row_entry, model $model_entry; wrong operation $operation: platform $wrong, IEEE $right" traced.txt ||
    fail "the wrong multiplication is not named:"$'\n'"$(cat traced.txt)"
grep -q UNEXPLAINED traced.txt && fail "an UNEXPLAINED line although the trace has a wrong result"

# One operation of the trace without a result: not a pass, and said.
missing=$(grep -v -m1 '^mul ' one_wrong.txt)
grep -vxF -- "$missing" one_wrong.txt >incomplete.txt
run 1 incomplete_report.txt "$oracle" attribute --round nearest --row-stream row.bin --probe-results incomplete.txt
has_line incomplete_report.txt "traced to a wrong platform operation: 1"
has_line incomplete_report.txt "missing: 1 operations of the traces have no result in probe results 'incomplete.txt', the first: ${missing% *}"
echo "attribute: unexplained, traced and incomplete results reported as expected"
