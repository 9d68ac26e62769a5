// SPDX-License-Identifier: MIT
#include "stream_comparison.h"

#include <bit>
#include <set>

#include "exp_model.h"
#include "probe_results.h"
#include "result_stream.h"

namespace repro_oracle {

using math_kernel::verification::get_little_endian;
using math_kernel::verification::model_exp;
using math_kernel::verification::stream_argument_bits;
using math_kernel::verification::stream_record_size;

// Rebuilds the exp model's result stream, finds where a row's bytes depart from it, picks evenly
// spread positions from a longer list, and replays the model on one argument to list its
// operations. An entry's index alone determines its argument, so streams carry results only. The
// rounding mode must be the one the row ran under, or correct entries would show up as mismatches.
void fill_model_stream(std::uint64_t first, std::size_t count, rounding mode, unsigned char* out) {
    math_kernel::verification::fill_result_stream(first, count, out, [mode](double x) { return model_exp(x, mode); });
}

std::vector<mismatch> find_mismatches(const std::vector<unsigned char>& row_stream, rounding mode) {
    const std::size_t count = row_stream.size() / stream_record_size;
    constexpr std::size_t block = 1 << 14;
    // One buffer is reused for each block, so memory for the model stays fixed however long the
    // row's stream is.
    std::vector<unsigned char> model(block * stream_record_size);
    std::vector<mismatch> found;
    for (std::size_t first = 0; first < count; first += block) {
        // The last block may be short: 20000 entries are handled as 16384 and then 3616.
        const std::size_t n = count - first < block ? count - first : block;
        fill_model_stream(first, n, mode, model.data());
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t expected = get_little_endian(model.data() + i * stream_record_size);
            // The model buffer restarts at each block while the row is indexed from its beginning,
            // hence first + i here and i alone above.
            const std::uint64_t got = get_little_endian(row_stream.data() + (first + i) * stream_record_size);
            // Entries are compared bit for bit, so NaNs with different payloads are a mismatch
            // here, unlike in same_result.
            if (got != expected) found.push_back({first + i, stream_argument_bits(first + i), got, expected});
        }
    }
    return found;
}

std::vector<std::size_t> select_evenly(std::size_t available, std::size_t wanted) {
    std::vector<std::size_t> chosen;
    if (wanted == 0 || available == 0) return chosen;
    if (available <= wanted) {
        for (std::size_t i = 0; i < available; ++i) chosen.push_back(i);
        return chosen;
    }
    // Handled apart because steps would be 0 below and the division undefined.
    if (wanted == 1) return {0};
    // floor(j * (available - 1) / (wanted - 1)) for j = 0 .. wanted - 1: the
    // first, the last, and steps of at least one between, so all distinct.
    // With available - 1 = q * (wanted - 1) + r it is q * j + r * j / (wanted - 1),
    // whose products stay below wanted^2 and the stream's length.
    const std::size_t steps = wanted - 1;
    const std::size_t q = (available - 1) / steps;
    const std::size_t r = (available - 1) % steps;
    // For 10 available and 3 wanted, steps = 2, q = 4 and r = 1, giving 0, 4 + 0 and 8 + 1 = 9.
    for (std::size_t j = 0; j < wanted; ++j) chosen.push_back(q * j + r * j / steps);
    return chosen;
}

std::vector<probe_case> trace_operations(std::uint64_t argument, rounding mode) {
    std::vector<probe_case> performed;
    model_exp(std::bit_cast<double>(argument), mode, performed);
    std::vector<probe_case> once;
    std::set<operation_key> seen;
    for (const probe_case& c : performed) {
        // The set only detects repeats; the vector keeps the order of first occurrence. Operands
        // are part of the key, so two additions of different values both stay.
        if (seen.insert(key_of(c)).second) once.push_back(c);
    }
    return once;
}

}  // namespace repro_oracle
