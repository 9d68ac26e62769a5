// SPDX-License-Identifier: MIT
// A row's result stream against the model's, and the operations the model
// performs for the arguments where they differ.
#ifndef REPRO_ORACLE_STREAM_COMPARISON_H
#define REPRO_ORACLE_STREAM_COMPARISON_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "binary64_mpfr.h"
#include "probe_cases.h"

namespace repro_oracle {

using math_kernel::probe::probe_case;
using math_kernel::verification::rounding;

// Entries [first, first + count) of the model's result stream, as the bytes
// a row writes.
void fill_model_stream(std::uint64_t first, std::size_t count, rounding mode, unsigned char* out);

struct mismatch {
    std::uint64_t index;     // in the argument stream
    std::uint64_t argument;  // its encoding
    std::uint64_t row;       // the row's stream entry
    std::uint64_t model;     // the model's
};

// Every entry where `row_stream` (whole 8-byte entries from entry 0 on)
// differs from the model's stream under `mode`, in stream order.
std::vector<mismatch> find_mismatches(const std::vector<unsigned char>& row_stream, rounding mode);

// Positions of `wanted` of `available` items, spread evenly from the first
// to the last, in increasing order; all of them when there are no more than
// `wanted`. A platform fault often shows in one region of the stream only,
// and the first mismatches alone would all come from the first region.
std::vector<std::size_t> select_evenly(std::size_t available, std::size_t wanted);

// The operations the model performs for `argument` under `mode`, in order,
// each once.
std::vector<probe_case> trace_operations(std::uint64_t argument, rounding mode);

}  // namespace repro_oracle

#endif  // REPRO_ORACLE_STREAM_COMPARISON_H
