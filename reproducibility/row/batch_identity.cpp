// SPDX-License-Identifier: MIT
// batch_identity: checks that __ieee754_exp_batch returns exactly the bits of
// __ieee754_exp, on every instruction set the batch library was compiled for
// that this CPU runs, in every rounding direction.
//
// Each instruction set is forced in turn through Highway's dispatch, and the
// batch routine evaluates the first N arguments of the shared stream (default
// 10^6), N arguments that all take the general reduction, N arguments in
// the intervals users pass (segments of small values, of the one-step and
// general reductions, and of both with some small values among them), and
// the edge table, which are compared bit for bit with the scalar
// routine's results under the same direction: the exact 64-bit encodings, NaN
// payloads included (both quiet a NaN with x + x on the same machine, so they
// must agree there too). The stream is passed in calls of 1 to 97 elements,
// so that a call's partial last vector takes every size for every lane
// count, and the edge table is passed behind 0 to 32 stream arguments, so that each edge
// argument meets every lane position of every vector width, in full vectors
// and in the partial last one. The element after each call's output is
// checked to be left alone, and each call must raise exactly the IEEE flags
// the scalar calls on its elements raise together.
//
// One line per instruction set and direction; instruction sets compiled but
// not supported by this CPU are listed as not run. Exit status 1 when any
// result or any call's flags differ, a call writes past its output, an instruction set cannot
// be forced, or no vector instruction set could be run at all (the check
// would then only have compared the scalar fallback with itself); 2 for a
// usage error, 3 when the platform refuses a rounding direction.
//
// Usage: batch_identity [--count N] [--round nearest|up|down|zero]

// The library's set of instruction sets, before any Highway header, so that
// HWY_TARGETS here is the set the library was compiled for (with the same
// compiler flags).
#include "batch/batch_targets.h"

// Compiled once per instruction set too, for the lane count each one gives.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "batch_identity.cpp"
#include "hwy/foreach_target.h"  // re-includes this file per instruction set
#include "hwy/highway.h"

#include <cstddef>

HWY_BEFORE_NAMESPACE();
namespace math_kernel::row::HWY_NAMESPACE {
std::size_t binary64_lanes() {
    return hwy::HWY_NAMESPACE::Lanes(hwy::HWY_NAMESPACE::ScalableTag<double>());
}
}  // namespace math_kernel::row::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <bit>
#include <cfenv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "argument_stream.h"
#include "exp_directed_cases.h"
#include "exp_thresholds.h"
#include "ieee_flags.h"
#include "math_kernel.h"
#include "math_kernel_batch.h"
#include "row_options.h"

namespace math_kernel::row {
HWY_EXPORT(binary64_lanes);

namespace {

// An encoding the routine never returns (a signaling NaN: NaN results are
// quiet), written after each call's output to see that it stays there.
constexpr std::uint64_t untouched = 0x7FF4000000000BADu;

constexpr std::size_t longest_call = 97;  // stream calls take 1, 2, ..., 97 elements
constexpr std::size_t most_offset = 32;   // up to 32 binary64 lanes (2048-bit SVE)

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

constexpr int watched_flags = verification::all_fenv_flags;

// One call's arguments, the scalar routine's results for them and the flags
// the scalar calls raise together.
struct call {
    std::vector<double> x;
    std::vector<double> expected;
    int expected_flags = 0;
};

// Argument i of a second stream whose arguments all take the general
// reduction, 1.5*ln2 <= |x| up to the overflow and underflow thresholds,
// uniform in encoding (so every binade is met as often), either sign. Most of
// its vectors take the batch routine's pipelined path; the first stream's
// random encodings are mostly NaNs and huge magnitudes, whose vectors do not.
std::uint64_t general_argument_bits(std::uint64_t i) noexcept {
    constexpr std::uint64_t low = 0x3FF0A2B200000000u;            // 1.5*ln2
    constexpr std::uint64_t positive_high = verification::overflow_threshold_bits;
    constexpr std::uint64_t negative_high =  // |underflow threshold|
        verification::underflow_threshold_bits & 0x7FFFFFFFFFFFFFFFu;
    const std::uint64_t random = verification::mix64(i ^ 0x6A09E667F3BCC908u);
    const bool negative = (random >> 63) != 0;
    const std::uint64_t high = negative ? negative_high : positive_high;
    return (low + (random & 0x7FFFFFFFFFFFFFFFu) % (high - low + 1)) | (negative ? 0x8000000000000000u : 0);
}

// Argument i of a third stream, of values in intervals, in segments of 200
// arguments each: [-0.3, 0.3] (no reduction on every lane), +-[0.36, 3]
// (the one-step and the general reduction in the same vectors), [-10, 0]
// (those, with a few small values in vectors of their own) and [-1, 1]
// (small and one-step values in nearly every vector).
std::uint64_t interval_argument_bits(std::uint64_t i) noexcept {
    const std::uint64_t random = verification::mix64(i ^ 0xBB67AE8584CAA73Bu);
    const double unit = static_cast<double>(random >> 11) * 0x1p-53;  // [0, 1)
    double x = 0.0;
    switch ((i / 200) % 4) {
        case 0: x = -0.3 + 0.6 * unit; break;
        case 1: x = ((random & 1) != 0 ? -1.0 : 1.0) * (0.36 + 2.64 * unit); break;
        case 2: x = -10.0 * unit; break;
        default: x = -1.0 + 2.0 * unit; break;
    }
    return std::bit_cast<std::uint64_t>(x);
}

// The calls of one run: each stream in calls of 1..97 elements, then the edge
// table behind 0..32 stream arguments.
std::vector<call> make_calls(std::uint64_t count) {
    std::vector<call> calls;
    for (const auto argument_bits :
         {verification::stream_argument_bits, general_argument_bits, interval_argument_bits}) {
        std::uint64_t next = 0;
        for (std::size_t size = 1; next < count; size = size % longest_call + 1) {
            call c;
            for (std::size_t i = 0; i < size && next < count; ++i, ++next) {
                c.x.push_back(std::bit_cast<double>(argument_bits(next)));
            }
            calls.push_back(std::move(c));
        }
    }
    for (std::size_t offset = 0; offset <= most_offset; ++offset) {
        call c;
        for (std::size_t i = 0; i < offset; ++i) {
            c.x.push_back(std::bit_cast<double>(verification::stream_argument_bits(i)));
        }
        for (const std::uint64_t e : directed::exp_arguments) {
            c.x.push_back(std::bit_cast<double>(e));
        }
        calls.push_back(std::move(c));
    }
    return calls;
}

// The scalar routine's results, under the current rounding direction.
void evaluate_scalar(std::vector<call>& calls) {
    for (call& c : calls) {
        c.expected.resize(c.x.size());
        std::feclearexcept(FE_ALL_EXCEPT);
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            c.expected[i] = __ieee754_exp(c.x[i]);
        }
        c.expected_flags = std::fetestexcept(watched_flags);
    }
}

struct outcome {
    std::uint64_t compared = 0;
    std::uint64_t differ = 0;
    std::uint64_t overwritten = 0;  // calls that wrote past their output
    std::uint64_t first_argument = 0, first_batch = 0, first_scalar = 0;
    std::uint64_t flags_differ = 0;  // calls that raised other flags than the scalar calls
    int first_batch_flags = 0, first_scalar_flags = 0;
};

// The batch routine on every call, under the current rounding direction and
// the current instruction set, against the scalar results.
outcome compare_batch(const std::vector<call>& calls) {
    outcome o;
    std::vector<double> y;
    for (const call& c : calls) {
        const std::size_t n = c.x.size();
        y.assign(n + 1, std::bit_cast<double>(untouched));
        std::feclearexcept(FE_ALL_EXCEPT);
        __ieee754_exp_batch(c.x.data(), y.data(), n);
        const int flags = std::fetestexcept(watched_flags);
        if (flags != c.expected_flags && o.flags_differ++ == 0) {
            o.first_batch_flags = flags;
            o.first_scalar_flags = c.expected_flags;
        }
        for (std::size_t i = 0; i < n; ++i) {
            ++o.compared;
            if (bits(y[i]) != bits(c.expected[i])) {
                if (o.differ++ == 0) {
                    o.first_argument = bits(c.x[i]);
                    o.first_batch = bits(y[i]);
                    o.first_scalar = bits(c.expected[i]);
                }
            }
        }
        if (bits(y[n]) != untouched) ++o.overwritten;
    }
    return o;
}

bool is_fallback(std::int64_t target) { return target == HWY_SCALAR || target == HWY_EMU128; }

}  // namespace
}  // namespace math_kernel::row

int main(int argc, char** argv) {
    using namespace math_kernel::row;
    row_options options;
    if (!parse_row_options(argc, argv, "batch_identity", true, false, options)) return exit_usage;

    // What the CPU supports, read before any forcing changes the answer.
    const std::int64_t supported = hwy::SupportedTargets();
    std::vector<std::int64_t> runnable;
    for (std::int64_t rest = HWY_TARGETS; rest != 0; rest &= rest - 1) {
        const std::int64_t target = rest & -rest;
        if (supported & target) {
            runnable.push_back(target);
        } else {
            std::printf("%s: compiled, not run on this CPU\n", hwy::TargetName(target));
        }
    }

    std::vector<const rounding_direction*> directions;
    if (options.direction_given) {
        directions.push_back(options.direction);
    } else {
        for (const rounding_direction& d : rounding_directions) directions.push_back(&d);
    }

    // Each direction: the scalar results once, then every instruction set.
    std::vector<call> calls = make_calls(options.count);
    std::vector<std::size_t> lanes(runnable.size(), 0);
    std::vector<std::vector<outcome>> outcomes(runnable.size());
    for (const rounding_direction* d : directions) {
        if (!set_rounding_direction(*d)) {
            std::printf("%s: the platform refuses this rounding direction\n", d->name);
            return exit_direction_refused;
        }
        evaluate_scalar(calls);
        for (std::size_t t = 0; t < runnable.size(); ++t) {
            hwy::SetSupportedTargetsForTest(runnable[t]);
            if (hwy::SupportedTargets() != runnable[t]) {
                std::printf("%s: could not be forced (Highway offers 0x%" PRIx64 ")\n", hwy::TargetName(runnable[t]),
                            static_cast<std::uint64_t>(hwy::SupportedTargets()));
                return 1;
            }
            lanes[t] = HWY_DYNAMIC_DISPATCH(binary64_lanes)();
            outcomes[t].push_back(compare_batch(calls));
        }
        hwy::SetSupportedTargetsForTest(0);
    }
    std::fesetround(FE_TONEAREST);

    bool failed = false;
    int vector_targets_run = 0;
    for (std::size_t t = 0; t < runnable.size(); ++t) {
        if (!is_fallback(runnable[t])) ++vector_targets_run;
        for (std::size_t m = 0; m < outcomes[t].size(); ++m) {
            const outcome& o = outcomes[t][m];
            std::printf("%s (%zu lane%s) %s: %" PRIu64 " compared, %" PRIu64 " differ", hwy::TargetName(runnable[t]),
                        lanes[t], lanes[t] == 1 ? "" : "s", directions[m]->name, o.compared, o.differ);
            if (o.differ != 0) {
                std::printf("; first: argument 0x%016" PRIX64 ", batch 0x%016" PRIX64 ", scalar 0x%016" PRIX64,
                            o.first_argument, o.first_batch, o.first_scalar);
            }
            if (o.overwritten != 0) {
                std::printf("; %" PRIu64 " calls wrote past their output", o.overwritten);
            }
            if (o.flags_differ != 0) {
                using math_kernel::verification::flag_names, math_kernel::verification::from_fenv;
                std::printf("; %" PRIu64 " calls raised other flags (first: batch %s, scalar %s)", o.flags_differ,
                            flag_names(from_fenv(o.first_batch_flags)).c_str(),
                            flag_names(from_fenv(o.first_scalar_flags)).c_str());
            }
            std::printf("\n");
            failed = failed || o.differ != 0 || o.overwritten != 0 || o.flags_differ != 0;
        }
    }

    if (vector_targets_run == 0) {
        std::printf("no vector instruction set of the batch library ran on this CPU: nothing was checked but the scalar fallback\n");
        return 1;
    }
    std::printf("%s\n", failed ? "DIFFERENT BITS OR FLAGS"
                               : "same bits and flags on every instruction set run, in every direction checked");
    return failed ? 1 : 0;
}
#endif  // HWY_ONCE
