// SPDX-License-Identifier: MIT
#include "exp_reference.h"

#include <algorithm>
#include <cmath>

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

namespace {

// 200 bits: see error_meter in the header. The difference gets the same
// precision; its only roundings are relative to its own magnitude.
constexpr mpfr_prec_t exact_precision = 200;

}  // namespace

error_meter::error_meter() {
    mpfr_inits2(exact_precision, exact_, difference_, static_cast<mpfr_ptr>(nullptr));
}

error_meter::~error_meter() { mpfr_clears(exact_, difference_, static_cast<mpfr_ptr>(nullptr)); }

void error_meter::set_argument(double x) {
    near_one_ = std::fabs(x) < 1.0;
    mpfr_set_d(exact_, x, MPFR_RNDN);
    mpfr_exp_t binade;
    if (near_one_) {
        mpfr_expm1(exact_, exact_, MPFR_RNDN);
        // The binade of 1 + (e^x - 1). Rounded toward zero, 1 - 2^-1074 stays
        // below 1, where rounding to nearest would give 1 and the ulp of the
        // binade above. (e^x of a binary64 x != 0 is never a power of two, nor
        // within 2^-200 above one, so no rounding crosses a binade limit.)
        mpfr_add_ui(difference_, exact_, 1, MPFR_RNDZ);
        binade = mpfr_get_exp(difference_) - 1;
    } else {
        mpfr_exp(exact_, exact_, MPFR_RNDN);
        binade = mpfr_get_exp(exact_) - 1;
    }
    // The exact value lies in [2^binade, 2^(binade+1)); its binary64 ulp is
    // 2^(binade-52), floored at the subnormal spacing 2^-1074.
    ulp_exponent_ = std::max<mpfr_exp_t>(binade, -1022) - 52;
}

measurement error_meter::measure(double y) {
    mpfr_set_d(difference_, y, MPFR_RNDN);
    if (near_one_) {
        // y - 1 is exact whenever y is near e^x, in (0.36, 2.72): the only
        // case in which the subtraction below cancels.
        mpfr_sub_ui(difference_, difference_, 1, MPFR_RNDN);
    }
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

double exp_error_in_ulps(double x, double y) {
    error_meter meter;
    meter.set_argument(x);
    return meter.measure(y).ulps;
}

}  // namespace math_kernel::verification
