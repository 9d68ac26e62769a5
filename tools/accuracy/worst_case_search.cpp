// SPDX-License-Identifier: MIT
#include "worst_case_search.h"

#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "argument_stream.h"
#include "exp_reference.h"
#include "exp_thresholds.h"
#include "measured_functions.h"
#include "parallel_chunks.h"
#include "progress_bar.h"

namespace math_kernel::accuracy {
namespace {

constexpr std::uint64_t sign_bit = 0x8000000000000000u;
constexpr double ln2 = 0x1.62E42FEFA39EFp-1;

using verification::has_finite_nonzero_result;

// The encodings within `radius` of `centre` in magnitude, same sign: the
// windows are listed, not their arguments, which would take gigabytes for a
// large search.
struct window {
    std::uint64_t centre;
    std::uint64_t radius;
    std::uint64_t size() const { return 2 * radius + 1; }
    // Offset o in [0, size()); nullopt below magnitude 0.
    std::optional<std::uint64_t> argument(std::uint64_t o) const {
        const std::uint64_t sign = centre & sign_bit;
        const std::uint64_t magnitude = centre & ~sign_bit;
        if (o < radius && magnitude < radius - o) return std::nullopt;
        return sign | (magnitude - radius + o);
    }
};

struct search_state {
    explicit search_state(std::size_t kept) : worst(kept) {}
    error_meter meter;
    worst_list worst;
    error_statistics library;
};

// Arguments argument_of(0 .. count-1) between the underflow and overflow
// thresholds (nullopt: no argument at that index).
template <typename ArgumentOf>
void evaluate_arguments(std::uint64_t count, ArgumentOf argument_of, const search_settings& settings,
                        const std::string& label, search_result& result) {
    if (count == 0) return;
    progress_bar progress(label, count, settings.progress);
    const auto states = run_in_chunks<search_state>(
        count, settings.threads, progress,
        [&] { return std::make_unique<search_state>(settings.kept); },
        [&](search_state& state, std::uint64_t begin, std::uint64_t end) {
            const auto library = measured_functions()[library_function].evaluate;
            for (std::uint64_t i = begin; i < end; ++i) {
                const std::optional<std::uint64_t> bits = argument_of(i);
                if (!bits) continue;
                const double x = std::bit_cast<double>(*bits);
                if (!has_finite_nonzero_result(x)) continue;
                const double y = library(x);
                state.meter.set_argument(x);
                const measurement m = state.meter.measure(y);
                const std::uint64_t result_bits = std::bit_cast<std::uint64_t>(y);
                state.library.add(*bits, result_bits, m);
                state.worst.add({*bits, result_bits, m.ulps});
            }
        });
    for (const auto& state : states) {
        result.worst.merge(state->worst);
        result.library.merge(state->library);
    }
}

// Every argument of the windows.
void evaluate(const std::vector<window>& windows, const search_settings& settings, const std::string& label,
              search_result& result) {
    if (windows.empty()) return;
    const std::uint64_t per_window = windows.front().size();  // all windows of a call have one radius
    evaluate_arguments(
        per_window * windows.size(), [&](std::uint64_t i) { return windows[i / per_window].argument(i % per_window); },
        settings, label, result);
}

// Random arguments x = (k + 1/2) ln 2 + d, d uniform in [0, slice_width),
// for k over the whole range. Such an x reduces to k + 1 (halves round away
// from zero, for either sign) and r = d - ln2/2: the slice of the reduction
// interval where e^r lies just above 1/sqrt(2), in the binade below 1, and
// where the error analysis leaves the most room (the sum that forms the
// result has terms with half its ulp, and |r| is largest). The windows of
// the structured round cover only a few thousand encodings of it per k;
// the largest errors are spread over the whole slice.
std::optional<std::uint64_t> slice_argument(std::uint64_t seed, double width, std::uint64_t i) {
    // The finaliser alone, not mix64: the search's arguments (and the worst
    // cases recorded from it) are those of this sequence.
    const std::uint64_t h = verification::splitmix64_finaliser(seed * 0x9E3779B97F4A7C15u + 2 * i + 1);
    const std::uint64_t g = verification::splitmix64_finaliser(h + 0x632BE59BD9B4E019u);
    const int k = -1076 + static_cast<int>(h % 2101);
    const double d = static_cast<double>(g >> 11) * 0x1p-53 * width;
    const double x = (k + 0.5) * ln2 + d;
    if (!has_finite_nonzero_result(x)) return std::nullopt;
    return std::bit_cast<std::uint64_t>(x);
}

}  // namespace

search_result search_worst_cases(const std::vector<found_case>& seeds, const search_settings& settings) {
    search_result result{worst_list(settings.kept), {}};
    for (const found_case& c : seeds) result.worst.add(c);

    // Round 0: the structured arguments.
    std::vector<window> windows;
    if (settings.structured_radius > 0) {
        for (int k = -1076; k <= 1024; ++k) {
            const double centre = (k + 0.5) * ln2;
            if (has_finite_nonzero_result(centre))
                windows.push_back({std::bit_cast<std::uint64_t>(centre), settings.structured_radius});
        }
    }
    evaluate(windows, settings, "structured", result);
    evaluate_arguments(
        settings.slice_samples,
        [&](std::uint64_t i) { return slice_argument(settings.seed, settings.slice_width, i); }, settings,
        "slice above (k+1/2)ln2", result);

    // Then around the worst cases known, each explored once.
    std::set<std::uint64_t> explored;
    for (unsigned round = 1; round <= settings.rounds && settings.radius > 0; ++round) {
        windows.clear();
        for (const found_case& c : result.worst.cases()) {
            if (explored.insert(c.argument_bits).second) windows.push_back({c.argument_bits, settings.radius});
        }
        if (windows.empty()) break;
        evaluate(windows, settings, "search round " + std::to_string(round), result);
    }
    return result;
}

}  // namespace math_kernel::accuracy
