// SPDX-License-Identifier: MIT
// What the report gives for one function over one set of arguments: the
// count, the largest error and where it occurs, the mean error and the share
// of correctly rounded results.
//
// Every accumulator merges exactly and in any order, so a campaign's numbers
// are the same whatever the thread count and scheduling: the error sum is kept
// in fixed point, as an integer.
#ifndef MATH_KERNEL_TOOLS_ERROR_STATISTICS_H
#define MATH_KERNEL_TOOLS_ERROR_STATISTICS_H

#include <cmath>
#include <cstdint>
#include <limits>

#include "exp_reference.h"

namespace math_kernel::accuracy {

// The measurement is verification's: one implementation of the ulp error for
// the tools and the tests.
using verification::error_meter;
using verification::measurement;

class error_statistics {
public:
    void add(std::uint64_t argument_bits, std::uint64_t result_bits, measurement m) noexcept {
        ++count_;
        if (m.correctly_rounded) ++correctly_rounded_;
        if (m.ulps < error_sum_limit) {
            error_sum_ += static_cast<unsigned __int128>(std::ldexp(m.ulps, error_sum_scale));
        } else {
            unbounded_sum_ = true;  // an error beyond 2^50 ulps, or an infinity
        }
        if (worse(m.ulps, argument_bits, max_error_, max_argument_bits_)) {
            max_error_ = m.ulps;
            max_argument_bits_ = argument_bits;
            max_result_bits_ = result_bits;
        }
    }

    void merge(const error_statistics& other) noexcept {
        count_ += other.count_;
        correctly_rounded_ += other.correctly_rounded_;
        error_sum_ += other.error_sum_;
        unbounded_sum_ = unbounded_sum_ || other.unbounded_sum_;
        if (other.count_ > 0 && worse(other.max_error_, other.max_argument_bits_, max_error_, max_argument_bits_)) {
            max_error_ = other.max_error_;
            max_argument_bits_ = other.max_argument_bits_;
            max_result_bits_ = other.max_result_bits_;
        }
    }

    std::uint64_t count() const noexcept { return count_; }
    double max_error() const noexcept { return max_error_; }
    std::uint64_t max_argument_bits() const noexcept { return max_argument_bits_; }
    std::uint64_t max_result_bits() const noexcept { return max_result_bits_; }
    double mean_error() const noexcept {
        if (count_ == 0) return std::numeric_limits<double>::quiet_NaN();
        if (unbounded_sum_) return std::numeric_limits<double>::infinity();
        return std::ldexp(static_cast<double>(error_sum_), -error_sum_scale) / static_cast<double>(count_);
    }
    double correctly_rounded_share() const noexcept {
        if (count_ == 0) return std::numeric_limits<double>::quiet_NaN();
        return static_cast<double>(correctly_rounded_) / static_cast<double>(count_);
    }

    // The larger error wins; of equal errors the smaller encoding, so that
    // the reported argument does not depend on the order of the merges.
    static bool worse(double error, std::uint64_t bits, double than_error, std::uint64_t than_bits) noexcept {
        return error > than_error || (error == than_error && bits < than_bits);
    }

private:
    // 2^-40 ulp resolution per argument; 128 bits hold 2^38 arguments even
    // if each had the largest error summed, 2^50 ulps.
    static constexpr int error_sum_scale = 40;
    static constexpr double error_sum_limit = 0x1p50;

    std::uint64_t count_ = 0;
    std::uint64_t correctly_rounded_ = 0;
    unsigned __int128 error_sum_ = 0;
    bool unbounded_sum_ = false;
    double max_error_ = -1.0;
    std::uint64_t max_argument_bits_ = 0;
    std::uint64_t max_result_bits_ = 0;
};

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_ERROR_STATISTICS_H
