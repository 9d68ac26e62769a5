#include "exp_reference.h"

#include <algorithm>

#include <mpfr.h>

#include "binary64_mpfr.h"

namespace math_kernel::verification {

double correctly_rounded_exp(double x) {
    // binary64_mpfr sets the binary64 exponent range for the object's lifetime.
    binary64_mpfr range(rounding::nearest);
    mpfr_t v;
    mpfr_init2(v, 53);
    mpfr_set_d(v, x, MPFR_RNDN);
    const int ternary = mpfr_exp(v, v, MPFR_RNDN);
    mpfr_subnormalize(v, ternary, MPFR_RNDN);
    const double result = mpfr_get_d(v, MPFR_RNDN);
    mpfr_clear(v);
    return result;
}

double exp_error_in_ulps(double x, double y) {
    constexpr mpfr_prec_t precision = 160;
    mpfr_t exact, diff;
    mpfr_inits2(precision, exact, diff, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(exact, x, MPFR_RNDN);
    mpfr_exp(exact, exact, MPFR_RNDN);
    // exact lies in [2^(e-1), 2^e); its ulp in binary64 is 2^(e-1-52),
    // floored at the subnormal spacing 2^-1074.
    const mpfr_exp_t binade = mpfr_get_exp(exact) - 1;
    const mpfr_exp_t ulp_exponent = std::max<mpfr_exp_t>(binade, -1022) - 52;
    mpfr_set_d(diff, y, MPFR_RNDN);
    mpfr_sub(diff, diff, exact, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    mpfr_mul_2si(diff, diff, -ulp_exponent, MPFR_RNDN);
    const double error = mpfr_get_d(diff, MPFR_RNDU);
    mpfr_clears(exact, diff, static_cast<mpfr_ptr>(nullptr));
    return error;
}

}  // namespace math_kernel::verification
