// The error of a result against MPFR's correctly rounded e^x, in ulps.
#ifndef EXP64_ULP_ERROR_H
#define EXP64_ULP_ERROR_H

namespace exp64 {

// |y - e^x| in ulps of e^x, measured against the exact value (not against
// its rounding), so a correctly rounded result shows its own rounding error
// (at most 0.5). Where there is no finite exact value to measure from (NaN
// and infinite arguments) or e^x rounds to infinity, the right NaN or
// infinity is 0 ulps off; an infinite result for a finite e^x, or a NaN for
// a number, is infinitely far.
double ulp_error(double x, double y);

}  // namespace exp64

#endif  // EXP64_ULP_ERROR_H
