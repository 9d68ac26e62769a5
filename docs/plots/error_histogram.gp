# SPDX-License-Identifier: MIT
# Distribution of the errors of the three exponentials over the random
# arguments, from the histogram CSV of exp_accuracy (--histogram-output).
# Usage: gnuplot -c error_histogram.gp HISTOGRAM.csv OUTPUT.png
data = ARG1
set terminal pngcairo size 1000,480 font ",11"
set output ARG2
set datafile separator ","
set key top right opaque
set grid
set logscale y
set format y "10^{%L}"
set xrange [0:1.05]
set xtics 0.1
set xlabel "error (ulp), bins of 1/200 ulp"
set ylabel "arguments"
set title "Distribution of the errors of e^x over the random arguments"
set arrow from 0.5, graph 0 to 0.5, graph 1 nohead dashtype 2 linecolor rgb "#555555"
# The last row counts errors of one ulp and more: drawn at x = 1.
bin(v) = strcol(2) eq "inf" ? 1.0 : v
nonzero(v) = v > 0 ? v : NaN
plot data skip 1 using (bin($1)):(nonzero($4)) with steps linewidth 1.5 linecolor rgb "#1f77b4" title "libm exp", \
     data skip 1 using (bin($1)):(nonzero($5)) with steps linewidth 1.5 linecolor rgb "#2ca02c" title "SLEEF Sleef\\_exp\\_u10", \
     data skip 1 using (bin($1)):(nonzero($3)) with steps linewidth 1.5 linecolor rgb "#d62728" title "math\\_kernel \\_\\_ieee754\\_exp"
