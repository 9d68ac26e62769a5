// SPDX-License-Identifier: MIT
// Runs work over [0, total) in fixed chunks on a number of threads. Each
// thread accumulates into a state of its own; the caller merges the states.
// Chunks are handed out from a shared counter, so a slow thread (or a busy
// core) does not hold the others up, and the chunk boundaries do not depend
// on the thread count.
#ifndef MATH_KERNEL_TOOLS_PARALLEL_CHUNKS_H
#define MATH_KERNEL_TOOLS_PARALLEL_CHUNKS_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "progress_bar.h"

namespace math_kernel::accuracy {

// make_state() returns a std::unique_ptr<State> (a state holds MPFR
// variables, which stay where they are); work(state, begin, end) handles the
// indices [begin, end).
template <class State, class MakeState, class Work>
std::vector<std::unique_ptr<State>> run_in_chunks(std::uint64_t total, unsigned threads, progress_bar& progress, MakeState make_state,
                                 Work work) {
    constexpr std::uint64_t chunk = 4096;
    const std::uint64_t chunks = (total + chunk - 1) / chunk;
    threads = static_cast<unsigned>(std::clamp<std::uint64_t>(chunks, 1, std::max(1u, threads)));

    std::vector<std::unique_ptr<State>> states;
    states.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) states.push_back(make_state());

    std::atomic<std::uint64_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                try {
                    for (std::uint64_t c = next++; c < chunks; c = next++) {
                        const std::uint64_t begin = c * chunk;
                        const std::uint64_t end = std::min(total, begin + chunk);
                        work(*states[t], begin, end);
                        progress.advance(end - begin);
                    }
                } catch (...) {
                    const std::lock_guard lock(failure_mutex);
                    if (!failure) failure = std::current_exception();
                    next = chunks;  // the others stop after their current chunk
                }
            });
        }
    }
    if (failure) std::rethrow_exception(failure);
    return states;
}

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_PARALLEL_CHUNKS_H
