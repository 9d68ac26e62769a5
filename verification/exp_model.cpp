// SPDX-License-Identifier: MIT
#include "exp_model.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "exp_thresholds.h"

namespace math_kernel::verification {
namespace {

// Computes e^x by replaying a fixed sequence of binary64 operations on an MPFR-backed evaluator.
// The upper word of x picks a path: special values are settled on the encoding, larger arguments
// are first reduced to a small remainder and a power of two k, and a polynomial and one quotient
// give the exponential of what is left. One evaluator is passed by reference through each
// computation, so operation order is part of the result when recording. Direct edits of an
// encoding bypass it and are not recorded.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }
double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }
std::uint32_t upper_word(double v) { return static_cast<std::uint32_t>(bits(v) >> 32); }
std::uint32_t lower_word(double v) { return static_cast<std::uint32_t>(bits(v) & 0xFFFFFFFFu); }
double replace_upper_word(double v, std::uint32_t w) {
    return from_bits((std::uint64_t{w} << 32) | lower_word(v));
}

// The constants, from their encodings.
const double big = from_bits(0x7E37E43C8800759Cu);
const double tiny_scale = from_bits(0x0170000000000000u);  // 2^-1000
const double upper_limit = overflow_threshold;
const double lower_limit = underflow_threshold;
const double inv_ln2 = from_bits(0x3FF71547652B82FEu);
// ln 2 split in two, indexed by the sign of x. The high part ends in 21 zero bits, so its product
// with a k of up to 11 bits is exact.
const double ln2_hi[2] = {from_bits(0x3FE62E42FEE00000u), from_bits(0xBFE62E42FEE00000u)};
const double ln2_lo[2] = {from_bits(0x3DEA39EF35793C76u), from_bits(0xBDEA39EF35793C76u)};
const double half[2] = {from_bits(0x3FE0000000000000u), from_bits(0xBFE0000000000000u)};
const double p1 = from_bits(0x3FC555555555553Eu);
const double p2 = from_bits(0xBF66C16C16BEBD93u);
const double p3 = from_bits(0x3F11566AAF25DE2Cu);
const double p4 = from_bits(0xBEBBBD41C5D26BF1u);
const double p5 = from_bits(0x3E66376972BEA4D0u);

struct reduction {
    std::int32_t k;
    double hi;
    double lo;
};

// c = r - s*(p1 + s*(p2 + s*(p3 + s*(p4 + s*p5)))), s = r*r.
double rational_correction(binary64_mpfr& f, double r) {
    const double s = f.mul(r, r);
    double p = f.add(p4, f.mul(s, p5));
    p = f.add(p3, f.mul(s, p));
    p = f.add(p2, f.mul(s, p));
    p = f.add(p1, f.mul(s, p));
    return f.sub(r, f.mul(s, p));
}

// 1 - ((r*c)/(c - 2) - r): e^r without reduction.
double unreduced(binary64_mpfr& f, double x) {
    const double c = rational_correction(f, x);
    // The quotient's operands one after the other, so that the recorded
    // sequence does not depend on the order a compiler evaluates arguments in.
    const double xc = f.mul(x, c);
    return f.sub(1.0, f.sub(f.div(xc, f.sub(c, 2.0)), x));
}

reduction reduce_one_step(binary64_mpfr& f, double x) {
    const unsigned negative = upper_word(x) >> 31;
    return {negative ? -1 : 1, f.sub(x, ln2_hi[negative]), ln2_lo[negative]};
}

reduction reduce_general(binary64_mpfr& f, double x) {
    const unsigned negative = upper_word(x) >> 31;
    // Adding a half with x's sign before truncating rounds to the nearest integer: x = 100 gives
    // about 144.27 + 0.5, so k = 144, and x = -100 gives -144.
    const std::int32_t k = f.truncate_to_int32(f.add(f.mul(inv_ln2, x), half[negative]));
    const double kd = f.from_int32(k);
    // Braced initialisers run left to right, which fixes the recorded order: hi first, then lo.
    return {k, f.sub(x, f.mul(kd, ln2_hi[0])), f.mul(kd, ln2_lo[0])};
}

// e^(r_hi - r_lo) * 2^k, the scaling done on the encoding.
double reconstruct(binary64_mpfr& f, const reduction& red) {
    const double r = f.sub(red.hi, red.lo);
    const double c = rational_correction(f, r);
    const double rc = f.mul(r, c);  // before 2 - c, as in unreduced
    // Uses hi and lo separately, to keep what rounding lost in r.
    const double y = f.sub(1.0, f.sub(f.sub(red.lo, f.div(rc, f.sub(2.0, c))), red.hi));
    if (red.k >= -1021) {
        // A negative k wraps modulo 2^32 and still subtracts: for k = -1, 0x3FF00000 + 0xFFF00000
        // = 0x3FE00000.
        return replace_upper_word(y, upper_word(y) + (static_cast<std::uint32_t>(red.k) << 20));
    }
    // Below -1021 the exponent field could reach zero or wrap. A bias of 1000 keeps the
    // intermediate normal, and the final multiplication rounds once into the subnormal range.
    const double scaled = replace_upper_word(y, upper_word(y) + (static_cast<std::uint32_t>(red.k + 1000) << 20));
    return f.mul(scaled, tiny_scale);
}

double run_path(binary64_mpfr& f, exp_path path, double x) {
    switch (path) {
        case exp_path::tiny: {
            // The comparison's outcome does not matter to the value; it is
            // part of the sequence because the sum raises inexact.
            (void)f.greater(f.add(big, x), 1.0);
            return f.add(1.0, x);
        }
        case exp_path::no_reduction: return unreduced(f, x);
        case exp_path::one_step: return reconstruct(f, reduce_one_step(f, x));
        case exp_path::general: break;
    }
    return reconstruct(f, reduce_general(f, x));
}

}  // namespace

double model_exp_path(exp_path path, double x, rounding mode) {
    binary64_mpfr f(mode);
    return run_path(f, path, x);
}

namespace {

double evaluate(binary64_mpfr& f, double x) {
    const std::uint32_t magnitude = upper_word(x) & 0x7FFFFFFFu;
    const bool negative = (upper_word(x) >> 31) != 0;

    if (magnitude >= 0x7FF00000u) {
        const bool nan = ((magnitude & 0x000FFFFFu) | lower_word(x)) != 0;
        if (nan) return std::numeric_limits<double>::quiet_NaN();
        return negative ? 0.0 : x;
    }
    if (magnitude >= 0x40862E42u) {
        // The upper word only preselects; these comparisons decide on the full value. The product
        // overflows in the current rounding direction: infinity, or the largest finite value when
        // rounding downward or toward zero.
        if (f.greater(x, upper_limit)) return f.mul(big, big);
        if (f.less(x, lower_limit)) return 0.0;
        return run_path(f, exp_path::general, x);
    }
    if (magnitude > 0x3FD62E42u) {
        return run_path(f, magnitude < 0x3FF0A2B2u ? exp_path::one_step : exp_path::general, x);
    }
    // Below 2^-28 in magnitude.
    if (magnitude < 0x3E300000u) return run_path(f, exp_path::tiny, x);
    return run_path(f, exp_path::no_reduction, x);
}

}  // namespace

double model_exp(double x, rounding mode) {
    binary64_mpfr f(mode);
    return evaluate(f, x);
}

double model_exp(double x, rounding mode, std::vector<probe::probe_case>& operations) {
    binary64_mpfr f(mode);
    f.record_operations(&operations);
    return evaluate(f, x);
}

}  // namespace math_kernel::verification
