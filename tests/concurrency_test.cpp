// SPDX-License-Identifier: MIT
// Calls from many threads at once return the same bits as calls from one.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "argument_stream.h"
#include "math_kernel.h"
#include "test_support.h"

namespace {

using math_kernel::testing::bits_of;
using math_kernel::testing::from_bits;
using math_kernel::verification::stream_argument_bits;

TEST(Concurrency, ThreadsCallingAtOnceGetTheSameBits) {
    constexpr std::uint64_t count = 1u << 16;
    std::vector<std::uint64_t> expected(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        expected[i] = bits_of(__ieee754_exp(from_bits(stream_argument_bits(i))));
    }

    constexpr unsigned threads = 8;
    std::vector<std::vector<std::uint64_t>> seen(threads, std::vector<std::uint64_t>(count));
    {
        std::vector<std::jthread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            // Each thread walks the same arguments from a different starting point,
            // so that different paths run at the same time.
            pool.emplace_back([&seen, t] {
                for (std::uint64_t n = 0; n < count; ++n) {
                    const std::uint64_t i = (n + t * (count / threads)) % count;
                    seen[t][i] = bits_of(__ieee754_exp(from_bits(stream_argument_bits(i))));
                }
            });
        }
    }
    for (unsigned t = 0; t < threads; ++t) {
        EXPECT_EQ(seen[t], expected) << "thread " << t;
    }
}

}  // namespace
