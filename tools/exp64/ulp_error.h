// The error of a result against MPFR's correctly rounded e^x, in ulps.
#ifndef EXP64_ULP_ERROR_H
#define EXP64_ULP_ERROR_H

namespace exp64 {

// |y - e^x| in ulps of e^x, measured against the exact value (not against
// its rounding), so a correctly rounded finite result shows its own rounding
// error (at most 0.5). A result equal to the correctly rounded one where
// e^x itself is not finite and nonzero in binary64 (NaN, infinity, zero) is
// 0; an infinite result for a finite e^x is an infinite error.
double ulp_error(double x, double y);

}  // namespace exp64

#endif  // EXP64_ULP_ERROR_H
