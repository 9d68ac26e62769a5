// The error of candidate values of e^x, in ulps of the exact value.
//
// One 160-bit evaluation of e^x serves every candidate for the same argument:
// the campaign measures three functions per argument, and the MPFR
// exponential is by far the most expensive step. The unit is the one of
// verification's exp_error_in_ulps (the ulp of the binade holding the exact
// value, never below the subnormal spacing 2^-1074); a test checks that both
// agree.
#ifndef MATH_KERNEL_TOOLS_ERROR_METER_H
#define MATH_KERNEL_TOOLS_ERROR_METER_H

#include <mpfr.h>

namespace math_kernel::accuracy {

struct measurement {
    double ulps;              // |y - e^x| / ulp, rounded upward
    bool correctly_rounded;   // y is e^x rounded to nearest
};

// Holds MPFR variables: one meter per thread, never shared. It uses the
// calling thread's MPFR exponent range, which must be MPFR's default (the
// verification library's binary64 emulation restores it after each use).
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
    mpfr_t exact_;
    mpfr_t difference_;
    mpfr_exp_t ulp_exponent_ = 0;
};

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_ERROR_METER_H
