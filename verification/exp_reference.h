// The true e^x, from MPFR, for accuracy measurements.
#ifndef MATH_KERNEL_EXP_REFERENCE_H
#define MATH_KERNEL_EXP_REFERENCE_H

namespace math_kernel::verification {

// e^x correctly rounded to binary64 (round-to-nearest), subnormals included.
double correctly_rounded_exp(double x);

// |y - e^x| in units of the last place of e^x: the ulp of the binade that
// holds the exact value, never below the subnormal spacing 2^-1074. The
// exact value is taken to 160 bits, far below the error being measured.
double exp_error_in_ulps(double x, double y);

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_EXP_REFERENCE_H
