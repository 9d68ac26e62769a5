// SPDX-License-Identifier: MIT
// Binary64 arithmetic emulated with MPFR, independent of the host's FPU and
// of the compiler: 53-bit significands, the binary64 exponent range, gradual
// underflow through mpfr_subnormalize (its underflow flag as IEEE 754 raises
// it: for tiny and inexact results), and an explicit rounding direction.
#ifndef MATH_KERNEL_BINARY64_MPFR_H
#define MATH_KERNEL_BINARY64_MPFR_H

#include <cstdint>
#include <vector>

#include <mpfr.h>

#include "binary64_operation.h"
#include "rounding_direction.h"

namespace math_kernel::verification {

constexpr mpfr_rnd_t to_mpfr(rounding mode) noexcept {
    switch (mode) {
        case rounding::upward: return MPFR_RNDU;
        case rounding::downward: return MPFR_RNDD;
        case rounding::toward_zero: return MPFR_RNDZ;
        case rounding::nearest: break;
    }
    return MPFR_RNDN;
}

// One binary64 operation, rounded once in the given direction. Values are
// carried as host doubles only as containers of bits: every result is
// computed by MPFR and is exactly representable when converted back.
class binary64_mpfr {
public:
    explicit binary64_mpfr(rounding mode);
    ~binary64_mpfr();
    binary64_mpfr(const binary64_mpfr&) = delete;
    binary64_mpfr& operator=(const binary64_mpfr&) = delete;

    double add(double a, double b);
    double sub(double a, double b);
    double mul(double a, double b);
    double div(double a, double b);
    bool greater(double a, double b);
    bool less(double a, double b);
    std::int32_t truncate_to_int32(double a);  // toward zero; the argument must fit
    double from_int32(std::int32_t i);         // exact

    // From now on, appends every operation performed to `log`, in order and
    // named as the platform probe names them, so that a platform can be asked
    // for exactly the operations a computation did; nullptr stops recording.
    // Comparisons and conversions count as operations; for from_int32 the
    // operand is the integer's 32-bit pattern. The log must outlive the
    // recording.
    void record_operations(std::vector<probe::probe_case>* log) noexcept { log_ = log; }

private:
    void load(double a, double b);
    double finish(int ternary);
    void note(probe::operation op, double a, double b = 0.0);

    std::vector<probe::probe_case>* log_ = nullptr;
    mpfr_rnd_t rnd_;
    mpfr_exp_t saved_emin_;
    mpfr_exp_t saved_emax_;
    mpfr_t a_, b_, r_;
};

}  // namespace math_kernel::verification

#endif  // MATH_KERNEL_BINARY64_MPFR_H
