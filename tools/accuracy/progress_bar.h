// SPDX-License-Identifier: MIT
// A progress bar with an estimate of the time left, redrawn on stderr from a
// thread of its own while workers report what they have done. Disabled, it
// draws nothing: the tool enables it only when stderr is a terminal, so logs
// and pipes stay clean.
#ifndef MATH_KERNEL_TOOLS_PROGRESS_BAR_H
#define MATH_KERNEL_TOOLS_PROGRESS_BAR_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace math_kernel::accuracy {

class progress_bar {
public:
    progress_bar(std::string label, std::uint64_t total, bool enabled);
    ~progress_bar();  // draws the final state and ends the line
    progress_bar(const progress_bar&) = delete;
    progress_bar& operator=(const progress_bar&) = delete;

    void advance(std::uint64_t done) noexcept { done_.fetch_add(done, std::memory_order_relaxed); }

private:
    void draw() const;

    std::string label_;
    std::uint64_t total_;
    std::atomic<std::uint64_t> done_{0};
    std::chrono::steady_clock::time_point start_;
    std::jthread painter_;
};

// Whether the tool's stderr is a terminal.
bool stderr_is_terminal() noexcept;

}  // namespace math_kernel::accuracy

#endif  // MATH_KERNEL_TOOLS_PROGRESS_BAR_H
