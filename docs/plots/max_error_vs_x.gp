# SPDX-License-Identifier: MIT
# Largest error per bin of x for the three exponentials, from the bins CSV of
# exp_accuracy (--bins-output).
# Usage: gnuplot -c max_error_vs_x.gp BINS.csv VIEW OUTPUT.png
#   VIEW is "whole" (x in [-745.14, 709.79)) or "near_zero" (x in [-2, 2)).
data = ARG1
view = ARG2
set terminal pngcairo size 1000,480 font ",11"
set output ARG3
set datafile separator ","
set key top left horizontal opaque
set grid
set yrange [0:1.1]
set ytics 0.1
set ylabel "largest error in the bin (ulp)"
set xlabel "x"
if (view eq "whole") {
    set title "Largest error of e^x per bin of x, over every finite non-zero result"
    set xrange [-745.14:709.79]
} else {
    set title "Largest error of e^x per bin of x, near zero"
    set xrange [-2:2]
}
set arrow from graph 0, first 1 to graph 1, first 1 nohead dashtype 2 linecolor rgb "#aa0000"
# Column 1 is the view; bins of the other view, and empty bins, are skipped.
in_view(v) = (strcol(1) eq view && strcol(4) ne "0") ? v : NaN
plot data skip 1 using (in_view(($2 + $3) / 2)):6 with steps linewidth 1.5 linecolor rgb "#1f77b4" title "libm exp", \
     data skip 1 using (in_view(($2 + $3) / 2)):7 with steps linewidth 1.5 linecolor rgb "#2ca02c" title "SLEEF Sleef\\_exp\\_u10", \
     data skip 1 using (in_view(($2 + $3) / 2)):5 with steps linewidth 1.5 linecolor rgb "#d62728" title "math\\_kernel \\_\\_ieee754\\_exp"
