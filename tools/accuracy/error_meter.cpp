#include "error_meter.h"

#include <algorithm>

namespace math_kernel::accuracy {

// 160 bits leave more than 100 bits below the last place of a binary64:
// far below any error worth reporting, and enough to decide the rounding of
// every binary64 exponential (its hardest cases need a little over 110 bits).
constexpr mpfr_prec_t exact_precision = 160;

error_meter::error_meter() {
    mpfr_inits2(exact_precision, exact_, difference_, static_cast<mpfr_ptr>(nullptr));
}

error_meter::~error_meter() { mpfr_clears(exact_, difference_, static_cast<mpfr_ptr>(nullptr)); }

void error_meter::set_argument(double x) {
    mpfr_set_d(exact_, x, MPFR_RNDN);
    mpfr_exp(exact_, exact_, MPFR_RNDN);
    // exact_ lies in [2^(e-1), 2^e); its binary64 ulp is 2^(e-1-52), floored
    // at the subnormal spacing 2^-1074.
    const mpfr_exp_t binade = mpfr_get_exp(exact_) - 1;
    ulp_exponent_ = std::max<mpfr_exp_t>(binade, -1022) - 52;
}

measurement error_meter::measure(double y) {
    mpfr_set_d(difference_, y, MPFR_RNDN);
    mpfr_sub(difference_, difference_, exact_, MPFR_RNDN);
    mpfr_abs(difference_, difference_, MPFR_RNDN);
    mpfr_mul_2si(difference_, difference_, -ulp_exponent_, MPFR_RNDN);
    // A binary64 closer than half an ulp of the exact value is the nearest
    // one: binary64 values are at least one such ulp apart around e^x, and
    // e^x of a binary64 other than 0 is never exactly halfway. The comparison
    // is made before the error is rounded to a double.
    const bool nearest = mpfr_cmp_d(difference_, 0.5) < 0;
    return {mpfr_get_d(difference_, MPFR_RNDU), nearest};
}

}  // namespace math_kernel::accuracy
