# SPDX-License-Identifier: MIT
# Reads the JSON output of exp_batch_benchmark (run with --benchmark_repetitions
# and aggregates) and prints, from that one run, for the 4096-element and the
# 10^6-element arrays (the same arrays every call, and three from memory,
# the next of 8 copies every call): first, for every array as users pass
# them and every width (SSE4, AVX2, AVX-512), the batch kernel of that
# width against the best of libmvec and SLEEF of the same width, and their
# ratio (the goal: at most 1); then the median ns per element of every candidate on the
# general and the stream array (and cycles per element, from the run's own
# addition chain, as in ratios.awk), the ratios against the batch routine's
# AVX2 kernel, and the goals:
#   AVX2 batch ns/elem <= 0.6 x libmvec AVX2 ns/elem, on the general array;
#   AVX2 batch ns/elem on the stream array <= 1.5 x on the general array;
#   scalar loop ns/elem >= 4 x AVX2 batch ns/elem, on the general array.
# A candidate that was skipped (an instruction set this CPU lacks) is listed
# with the benchmark's own message. Last, the throughput probes of the
# kernel's instructions in cycles, and the kernel's time per vector against
# the probe of its whole instruction mix.
#
# Usage: jq -r -f medians.jq results.json | awk [-v add_cycles=N] -f medians.awk -f batch_ratios.awk
#   add_cycles: the latency of a binary64 addition on the CPU (default 3).

function cell(ns) { return ns < 0 ? sprintf("%17s", "-") : sprintf("%6.3f ns %5.2f c", ns, ns * 1e-9 / cycle) }
function ratio(a, b) { return (a <= 0 || b <= 0) ? "    -" : sprintf("%5.2f", a / b) }
function verdict(ok, measured) { return !measured ? "not measured" : ok ? "met" : "NOT met" }

# The batch kernel of each width against the best peer of that width, for
# each array as users pass them; suffix "" (4096 elements) or "_1e6".
function peer_table(suffix, title, names,    n, i, j, w, widths, kernels, peers_a, peers_b, array, k, a, b, best, who, line, all_met, worst) {
    printf "%s\n", title
    n = split(names, arrays_of_users, " ")
    w = split("SSE4 AVX2 AVX-512", widths, " ")
    split("batch_sse4 batch_avx2 batch_avx3", kernels, " ")
    split("libmvec_sse4 libmvec_avx2 libmvec_avx512", peers_a, " ")
    split("sleef_sse4_u10 sleef_avx2_u10 sleef_avx512_u10", peers_b, " ")
    printf "  %-9s", "array"
    for (j = 1; j <= w; ++j) printf " | %-8s %7s %7s %-7s %5s", widths[j], "batch", "peer", "(best)", "ratio"
    printf "\n"
    for (i = 1; i <= n; ++i) {
        array = "batch/" arrays_of_users[i] suffix "/"
        printf "  %-9s", arrays_of_users[i]
        for (j = 1; j <= w; ++j) {
            k = median_of(array kernels[j]); a = median_of(array peers_a[j]); b = median_of(array peers_b[j])
            best = a; who = "libmvec"
            if (b > 0 && (a <= 0 || b < a)) { best = b; who = "SLEEF" }
            printf " | %-8s %7s %7s %-7s %5s", "", (k > 0 ? sprintf("%.3f", k) : "-"), (best > 0 ? sprintf("%.3f", best) : "-"),
                (best > 0 ? who : ""), ratio(k, best)
        }
        printf "\n"
    }
    print "  (ns per element; ratio = batch / best peer of the same width, goal <= 1; the stream array is the verification stream)"
    print ""
}

function table(general, mixed, title,    n, i, g, m, note) {
    printf "%s\n", title
    n = split("math_kernel_loop libm_loop batch_dispatch batch_scalar batch_sse4 batch_avx2 batch_avx3 libmvec_avx2 sleef_avx2_u10", names, " ")
    printf "%-16s %-17s %-17s %11s %11s\n", "ns per element", "general", "stream", "/avx2 gen.", "/avx2 str."
    for (i = 1; i <= n; ++i) {
        g = median_of("batch/" general "/" names[i]); m = median_of("batch/" mixed "/" names[i])
        note = ""
        if (g < 0 && ("batch/" general "/" names[i]) in error) note = "  skipped: " error["batch/" general "/" names[i]]
        printf "%-16s %s %s %11s %11s%s\n", names[i], cell(g), cell(m),
            ratio(g, median_of("batch/" general "/batch_avx2")), ratio(m, median_of("batch/" mixed "/batch_avx2")), note
    }
    print ""
}

function goals(general, mixed, title,    avx2, scalar, mvec, mixed_avx2, measured) {
    avx2 = median_of("batch/" general "/batch_avx2")
    scalar = median_of("batch/" general "/math_kernel_loop")
    mvec = median_of("batch/" general "/libmvec_avx2")
    mixed_avx2 = median_of("batch/" mixed "/batch_avx2")
    measured = avx2 > 0 && scalar > 0 && mvec > 0
    printf "Goals, %s:\n", title
    printf "  AVX2 batch / libmvec, general      %5s  (goal <= 0.60: %s)\n", ratio(avx2, mvec), verdict(measured && avx2 <= 0.6 * mvec, measured)
    printf "  AVX2 batch, stream / general       %5s  (goal <= 1.50: %s)\n", ratio(mixed_avx2, avx2), verdict(mixed_avx2 > 0 && avx2 > 0 && mixed_avx2 <= 1.5 * avx2, mixed_avx2 > 0 && avx2 > 0)
    printf "  scalar loop / AVX2 batch, general  %5s  (goal >= 4.00: %s)\n", ratio(scalar, avx2), verdict(measured && scalar >= 4 * avx2, measured)
    printf "  for comparison: AVX2 batch / libmvec, stream %s; AVX-512 batch / libmvec AVX2, general %s, stream %s\n",
        ratio(mixed_avx2, median_of("batch/" mixed "/libmvec_avx2")),
        ratio(median_of("batch/" general "/batch_avx3"), mvec),
        ratio(median_of("batch/" mixed "/batch_avx3"), median_of("batch/" mixed "/libmvec_avx2"))
}

# The arrays that take one part of the mixed arrays' work each, 4096
# elements: every block sorted into one group (above_fast), and the group
# of subnormal results (subnormal); and the arrays of values in intervals;
# beside the general array.
function parts(    n, i, name, m, j, arrays) {
    if (median_of("batch/above_fast/batch_avx2") <= 0) return
    print "Parts of the mixed arrays' work, and values in intervals, 4096 elements (ns per element):"
    m = split("general above_fast subnormal small unit decay wide mixed", arrays, " ")
    printf "  %-16s", ""
    for (j = 1; j <= m; ++j) printf " %10s", arrays[j]
    printf "\n"
    n = split("batch_sse4 batch_avx2 batch_avx3 libmvec_avx2", names, " ")
    for (i = 1; i <= n; ++i) {
        name = names[i]
        printf "  %-16s", name
        for (j = 1; j <= m; ++j) printf " %10s", median_of("batch/" arrays[j] "/" name) < 0 ? "-" : sprintf("%.3f", median_of("batch/" arrays[j] "/" name))
        printf "\n"
    }
    print "  (small: [-0.3, 0.3]; unit: [-1, 1]; decay: [-10, 0]; wide: [-30, 30]; mixed: 60 % general, 10 % each tiny, subnormal, overflow, NaN)"
    print ""
}

# The throughput probes (port_throughput.cpp), in cycles, and the AVX2
# kernel's cycles per vector of four lanes on the general array beside the
# probe of its instruction mix: how close the kernel comes to the port bound
# of its operations on this core.
function probes(    n, i, name, t, kernel, bound) {
    if (median_of("throughput/kernel_mix") <= 0) return
    print "Throughput of the kernel's AVX2 instructions, independent of each other (cycles):"
    n = split("vmulpd_normal_result vmulpd_subnormal_result vaddpd vdivpd vroundpd vpand store_256 load_256", names, " ")
    for (i = 1; i <= n; ++i) {
        t = median_of("throughput/" names[i])
        if (t > 0) printf "  %-26s %5.2f per instruction\n", names[i], t / cycle
    }
    n = split("reduction_mix_registers reduction_mix finishing_mix_registers finishing_mix kernel_mix_registers kernel_mix", names, " ")
    for (i = 1; i <= n; ++i) {
        t = median_of("throughput/" names[i])
        if (t > 0) printf "  %-26s %5.2f per vector\n", names[i], t / cycle
    }
    # ns/elem is in nanoseconds, the probes' counters in seconds.
    kernel = median_of("batch/general/batch_avx2") * 4e-9
    bound = median_of("throughput/kernel_mix")
    if (kernel > 0) {
        printf "  AVX2 kernel, general array %5.2f per vector: %.0f %% of the mix's rate; the mix alone would give %.3f ns per element, %s x libmvec\n",
            kernel / cycle, 100 * bound / kernel, bound * 1e9 / 4, ratio(bound * 1e9 / 4, median_of("batch/general/libmvec_avx2"))
    }
    print ""
}

END {
    read_clock("batch_ratios.awk")
    printf "Medians of %s repetitions; c = cycles per element.\n\n", repetitions
    users = "general unit decay softmax mixed stream"
    peer_table("", "Against the best peer of the same width, 4096-element arrays (in L2):", users)
    peer_table("_1e6", "Against the best peer of the same width, 10^6-element arrays (8 MB each way, the same arrays every call):", users)
    peer_table("_1e6_memory", "Against the best peer of the same width, 10^6-element arrays from memory (the next of 8 copies every call):", "general unit softmax")
    table("general", "stream", "4096-element arrays (in L2):")
    table("general_1e6", "stream_1e6", "10^6-element arrays (8 MB each way):")
    goals("general", "stream", "4096 elements")
    goals("general_1e6", "stream_1e6", "10^6 elements")
    print ""
    parts()
    probes()
}
