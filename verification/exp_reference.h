// SPDX-License-Identifier: MIT
// The true e^x, from MPFR, for accuracy measurements: the correctly rounded
// value, and the error of a candidate result in ulps. Every error in ulps the
// tests and tools report (exp64 --ulp, the accuracy campaign, the worst-case
// checks) comes from error_meter.
#ifndef MATH_KERNEL_EXP_REFERENCE_H
#define MATH_KERNEL_EXP_REFERENCE_H

#include <mpfr.h>

namespace math_kernel::verification {

// e^x correctly rounded to binary64 (round-to-nearest), subnormals included.
double correctly_rounded_exp(double x);

struct measurement {
    double ulps;             // |y - e^x| / ulp, rounded upward
    bool correctly_rounded;  // y is e^x rounded to nearest
};

// The error of candidate values of e^x, in units of the last place of e^x:
// the ulp of the binade that holds the exact value, never below the
// subnormal spacing 2^-1074.
//
// The error is right to far more than 15 significant digits for every
// finite x whose e^x is within MPFR's exponent range, however small it is.
// e^x is held to 200 bits; a result that is correctly rounded may lie much
// closer to e^x than half an ulp (about 2^-60 ulp for the hardest cases), and
// 200 bits leave about 2^-147 ulp of uncertainty below that. For |x| < 1 the
// meter holds e^x - 1 instead (MPFR's expm1, 200 bits relative to e^x - 1),
// and measures y - e^x as (y - 1) - (e^x - 1), where y - 1 is exact: at
// x = 1e-300, 1 + x rounds to 1 with an error of about 4.5e-285 ulp, which a
// fixed precision would have to be over 1000 bits to see.
//
// One evaluation of e^x serves every candidate for the same argument (the
// campaign measures three functions per argument, and the MPFR exponential
// is the most expensive step). A meter holds MPFR variables: one per thread,
// never shared. It uses the calling thread's MPFR exponent range, which must
// be MPFR's default (binary64_mpfr restores it after each use).
class error_meter {
public:
    error_meter();
    ~error_meter();
    error_meter(const error_meter&) = delete;
    error_meter& operator=(const error_meter&) = delete;

    // Evaluates e^x once; the following measure() calls compare against it.
    void set_argument(double x);
    measurement measure(double y);

private:
    mpfr_t exact_;       // e^x, or e^x - 1 when near_one_
    mpfr_t difference_;  // y - e^x
    bool near_one_ = false;
    mpfr_exp_t ulp_exponent_ = 0;
};

// error_meter's error for one argument and one result.
double exp_error_in_ulps(double x, double y);

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_EXP_REFERENCE_H
