# Reads the JSON output of exp_batch_benchmark (run with --benchmark_repetitions
# and aggregates) and prints, from that one run: the median ns per element of
# every candidate on both arrays (and cycles per element, from the run's own
# addition chain, 3 cycles per addition as in ratios.awk), the ratios against
# the batch routine's AVX2 kernel, and the goals on the general array:
#   AVX2 batch ns/elem <= libmvec AVX2 ns/elem, and
#   scalar loop ns/elem >= 4 x AVX2 batch ns/elem.
# A candidate that was skipped (an instruction set this CPU lacks) is listed
# with the benchmark's own message.
#
# Usage: jq -r -f medians.jq results.json | awk -f medians.awk -f batch_ratios.awk

function cell(ns) { return ns < 0 ? sprintf("%17s", "-") : sprintf("%6.3f ns %5.2f c", ns, ns * 1e-9 / cycle) }
function ratio(a, b) { return (a <= 0 || b <= 0) ? "    -" : sprintf("%5.2f", a / b) }
function verdict(ok, measured) { return !measured ? "not measured" : ok ? "met" : "NOT met" }

END {
    read_clock("batch_ratios.awk")
    printf "Medians of %s repetitions, 4096 elements per pass; c = cycles per element.\n\n", repetitions

    n = split("math_kernel_loop libm_loop batch_dispatch batch_scalar batch_sse4 batch_avx2 batch_avx3 libmvec_avx2 sleef_avx2_u10", names, " ")
    printf "%-16s %-17s %-17s %11s %11s\n", "ns per element", "general", "mixed", "/avx2 gen.", "/avx2 mixed"
    for (i = 1; i <= n; ++i) {
        g = median_of("batch/general/" names[i]); m = median_of("batch/mixed/" names[i])
        note = ""
        if (g < 0 && ("batch/general/" names[i]) in error) note = "  skipped: " error["batch/general/" names[i]]
        printf "%-16s %s %s %11s %11s%s\n", names[i], cell(g), cell(m),
            ratio(g, median_of("batch/general/batch_avx2")), ratio(m, median_of("batch/mixed/batch_avx2")), note
    }
    print ""

    avx2 = median_of("batch/general/batch_avx2")
    scalar = median_of("batch/general/math_kernel_loop")
    mvec = median_of("batch/general/libmvec_avx2")
    measured = avx2 > 0 && scalar > 0 && mvec > 0
    print "Goals, general array (every vector on the kernel's straight path):"
    printf "  scalar loop / AVX2 batch  %5s  (goal >= 4.00: %s)\n", ratio(scalar, avx2), verdict(measured && scalar >= 4 * avx2, measured)
    printf "  libmvec / AVX2 batch      %5s  (goal >= 1.00, AVX2 batch no slower: %s)\n", ratio(mvec, avx2), verdict(measured && avx2 <= mvec, measured)
    ms = median_of("batch/mixed/math_kernel_loop"); ma = median_of("batch/mixed/batch_avx2"); mm = median_of("batch/mixed/libmvec_avx2")
    printf "Mixed array, for comparison: scalar loop / AVX2 batch %s, libmvec / AVX2 batch %s\n", ratio(ms, ma), ratio(mm, ma)
}
