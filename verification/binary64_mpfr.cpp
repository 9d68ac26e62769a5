// SPDX-License-Identifier: MIT
#include "binary64_mpfr.h"

#include <bit>
#include <limits>
#include <stdexcept>

namespace math_kernel::verification {

// MPFR writes x = m * 2^e with 0.5 <= m < 1: the smallest subnormal 2^-1074
// has e = -1073, and the largest finite value (just below 2^1024) has e = 1024.
constexpr mpfr_exp_t binary64_emin = -1073;
constexpr mpfr_exp_t binary64_emax = 1024;

binary64_mpfr::binary64_mpfr(rounding mode)
    : rnd_(to_mpfr(mode)), saved_emin_(mpfr_get_emin()), saved_emax_(mpfr_get_emax()) {
    mpfr_set_emin(binary64_emin);
    mpfr_set_emax(binary64_emax);
    mpfr_inits2(53, a_, b_, r_, static_cast<mpfr_ptr>(nullptr));
}

binary64_mpfr::~binary64_mpfr() {
    mpfr_clears(a_, b_, r_, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_emin(saved_emin_);
    mpfr_set_emax(saved_emax_);
}

// Exact: binary64 values fit the 53-bit operands.
void binary64_mpfr::load(double a, double b) {
    mpfr_set_d(a_, a, MPFR_RNDN);
    mpfr_set_d(b_, b, MPFR_RNDN);
}

double binary64_mpfr::finish(int ternary) {
    // IEEE 754, under default exception handling, signals underflow only for
    // a result that is tiny and inexact. mpfr_subnormalize sets MPFR's flag
    // for every result in the subnormal range, exact or not, so after an
    // exact one the flag goes back to what it was before.
    const bool underflow_before = mpfr_underflow_p() != 0;
    if (mpfr_subnormalize(r_, ternary, rnd_) == 0 && !underflow_before) {
        mpfr_clear_underflow();
    }
    // Exact: r_ is a binary64 value now. NaNs come back as the host's quiet NaN.
    return mpfr_get_d(r_, MPFR_RNDN);
}

void binary64_mpfr::note(probe::operation op, double a, double b) {
    if (log_ != nullptr) log_->push_back({op, std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)});
}

double binary64_mpfr::add(double a, double b) {
    note(probe::operation::add, a, b);
    load(a, b);
    return finish(mpfr_add(r_, a_, b_, rnd_));
}

double binary64_mpfr::sub(double a, double b) {
    note(probe::operation::sub, a, b);
    load(a, b);
    return finish(mpfr_sub(r_, a_, b_, rnd_));
}

double binary64_mpfr::mul(double a, double b) {
    note(probe::operation::mul, a, b);
    load(a, b);
    return finish(mpfr_mul(r_, a_, b_, rnd_));
}

double binary64_mpfr::div(double a, double b) {
    note(probe::operation::div, a, b);
    load(a, b);
    return finish(mpfr_div(r_, a_, b_, rnd_));
}

bool binary64_mpfr::greater(double a, double b) {
    note(probe::operation::greater, a, b);
    load(a, b);
    return mpfr_greater_p(a_, b_) != 0;
}

bool binary64_mpfr::less(double a, double b) {
    note(probe::operation::less, a, b);
    load(a, b);
    return mpfr_less_p(a_, b_) != 0;
}

std::int32_t binary64_mpfr::truncate_to_int32(double a) {
    note(probe::operation::to_int32, a);
    mpfr_set_d(a_, a, MPFR_RNDN);
    if (!mpfr_fits_sint_p(a_, MPFR_RNDZ)) throw std::domain_error("truncate_to_int32: argument out of range");
    return static_cast<std::int32_t>(mpfr_get_si(a_, MPFR_RNDZ));
}

double binary64_mpfr::from_int32(std::int32_t i) {
    if (log_ != nullptr) log_->push_back({probe::operation::from_int32, static_cast<std::uint32_t>(i), 0});
    return finish(mpfr_set_si(r_, i, rnd_));
}

}  // namespace math_kernel::verification
