# SPDX-License-Identifier: MIT
# Reads the JSON output of exp_benchmark (run with --benchmark_repetitions and
# aggregates) and prints, from that one run: per path the median time per call
# of this library and its peers in ns and cycles, the ratios against the
# peers, and the goals on the general path.
#
# Cycles: op_latency/addsd measures a chain of binary64 additions; an addition
# takes 3 cycles on the cores this was tuned on, so cycles = ns * 3 / addsd.
#
# The latency limit of the general path is the sum of the latencies of the
# operations on its dependency chain (docs/performance.md):
#   8 mulsd, 12 addsd/subsd, cvttpd2dq + cvtdq2pd, divsd, paddq
# and the latency benchmark's own link a[i] + y * zero adds 1 mulsd + 1 addsd.
# It is computed here from the instruction latencies measured in the same run,
# and also given with the latencies of llvm-mca's Zen 3 model (86 cycles).
#
# Usage: jq -r -f medians.jq results.json | awk -f medians.awk -f ratios.awk

function cycles(seconds) { return seconds / cycle }
function cell(seconds) { return seconds < 0 ? sprintf("%16s", "-") : sprintf("%7.2f ns %5.1f c", seconds * 1e9, cycles(seconds)) }
function ratio(a, b) { return (a < 0 || b <= 0) ? "     -" : sprintf("%6.2f", a / b) }
function verdict(value, goal) { return value <= 0 ? "not measured" : value <= goal ? "met" : "NOT met" }
function quotient(a, b) { return (a <= 0 || b <= 0) ? -1 : a / b }

END {
    read_clock("ratios.awk")
    printf "Medians of %s repetitions; c = cycles.\n\n", repetitions

    print "Instruction latencies (one link of a dependent chain):"
    split("addsd mulsd divsd cvttsd2si+cvtsi2sd cvttpd2dq+cvtdq2pd roundsd movq+movq paddq", ops, " ")
    for (i = 1; i in ops; ++i) printf "  %-22s %5.1f c\n", ops[i], cycles(median_of("op_latency/" ops[i]))
    print ""

    split("tiny k_zero one_step general subnormal non_finite", paths, " ")
    split("latency throughput", kinds, " ")
    printf "%-11s %-11s %-16s %-16s %-16s %8s %8s\n", "path", "per call", "math_kernel", "libm", "sleef_u10", "/libm", "/sleef"
    for (p = 1; p in paths; ++p) {
        for (q = 1; q in kinds; ++q) {
            mk = median_of(kinds[q] "/" paths[p] "/math_kernel")
            lm = median_of(kinds[q] "/" paths[p] "/libm")
            sl = median_of(kinds[q] "/" paths[p] "/sleef_u10")
            printf "%-11s %-11s %s %s %s   %s   %s\n", paths[p], kinds[q], cell(mk), cell(lm), cell(sl), ratio(mk, lm), ratio(mk, sl)
        }
    }
    print ""

    mul = cycles(median_of("op_latency/mulsd"))
    addc = 3
    limit_measured = -1
    if (median_of("op_latency/mulsd") > 0 && median_of("op_latency/divsd") > 0 && median_of("op_latency/paddq") > 0 && median_of("op_latency/cvttpd2dq+cvtdq2pd") > 0)
        limit_measured = 9 * mul + 13 * addc + cycles(median_of("op_latency/cvttpd2dq+cvtdq2pd")) + cycles(median_of("op_latency/divsd")) + cycles(median_of("op_latency/paddq"))
    limit_model = 86
    lat = cycles(median_of("latency/general/math_kernel"))
    lat_limit = quotient(lat, limit_measured)
    lat_sleef = quotient(median_of("latency/general/math_kernel"), median_of("latency/general/sleef_u10"))
    tp_sleef = quotient(median_of("throughput/general/math_kernel"), median_of("throughput/general/sleef_u10"))
    tp_libm = quotient(median_of("throughput/general/math_kernel"), median_of("throughput/general/libm"))
    print "Goals, general path (latency figures include the benchmark's own mulsd + addsd per link):"
    printf "  latency %.1f c; limit %s c from this run's instruction latencies (%.1f c in llvm-mca's Zen 3 model)\n", lat, (limit_measured > 0 ? sprintf("%.1f", limit_measured) : "-"), limit_model
    printf "  latency / limit        %5.2f  (goal <= 1.10: %s)\n", lat_limit, verdict(lat_limit, 1.10)
    printf "  latency / sleef_u10    %5.2f  (goal <= 0.90: %s)\n", lat_sleef, verdict(lat_sleef, 0.90)
    printf "  throughput / sleef_u10 %5.2f  (goal <= 0.75: %s)\n", tp_sleef, verdict(tp_sleef, 0.75)
    printf "  throughput / libm      %5.2f  (goal <= 1.30: %s)\n", tp_libm, verdict(tp_libm, 1.30)
}
