# The part of reading Google Benchmark's JSON that ratios.awk and
# batch_ratios.awk share: load it first, with
#   awk -f medians.awk -f ratios.awk results.json
#
# It collects, per run name, the median of the run's time counter (per_call,
# per_op or ns/elem, whichever the benchmark reports), the error message of a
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

/"run_name":/ { run = $0; sub(/.*"run_name": "/, "", run); sub(/".*/, "", run) }
/"aggregate_name":/ { aggregate = $0; sub(/.*"aggregate_name": "/, "", aggregate); sub(/".*/, "", aggregate) }
/"error_message":/ { message = $0; sub(/.*"error_message": "/, "", message); sub(/".*/, "", message); error[run] = message }
/"per_call":|"per_op":|"ns\/elem":/ { value = $0; sub(/.*: /, "", value); sub(/,.*/, "", value); current = value + 0 }
/"repetitions":/ { repetitions = $0; sub(/.*: /, "", repetitions); sub(/,.*/, "", repetitions) }
/^ *}/ {
    if (aggregate == "median" && run != "") median[run] = current
    run = ""; aggregate = ""; current = -1
}
