# SPDX-License-Identifier: MIT
# The part of reading Google Benchmark's results that ratios.awk and
# batch_ratios.awk share: load it first, on the lines medians.jq makes of
# the JSON, with
#   jq -r -f medians.jq results.json | awk -f medians.awk -f ratios.awk
#
# It collects, per run name, the median of the run's time counter (per_call,
# per_op, per_vector or ns/elem, whichever the benchmark reports), the error message of a
# skipped run and the number of repetitions, and gives the clock from the
# run's binary64 addition chain (op_latency/addsd; an addition takes 3
# cycles on the cores this was tuned on, 2 on AMD Zen 5: set the awk variable
# add_cycles, -v add_cycles=2, for those).

function median_of(name) { return (name in median) ? median[name] : -1 }

# Sets cycle (seconds per cycle) and prints the clock line; exits when the
# input has no addition chain. program names the caller in the message.
function read_clock(program,    add) {
    add = median_of("op_latency/addsd")
    if (add <= 0) { print program ": no median of op_latency/addsd in the input" > "/dev/stderr"; exit 1 }
    if (add_cycles <= 0) add_cycles = 3
    cycle = add / add_cycles
    printf "Clock during the run: %.3f GHz (binary64 addition chain, %d cycles per addition)\n", 1e-9 / cycle, add_cycles
}

BEGIN { FS = "\t" }
$1 == "median" { median[$2] = $3 + 0 }
$1 == "error" { error[$2] = $3 }
$1 == "repetitions" { repetitions = $2 }
