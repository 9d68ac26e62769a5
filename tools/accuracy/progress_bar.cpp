// SPDX-License-Identifier: MIT
#include "progress_bar.h"

#include <cstdio>
#include <stop_token>

#include <unistd.h>

namespace math_kernel::accuracy {
namespace {

// Workers add to one atomic counter while a painter thread reads it and redraws the line. The
// destructor stops and joins the painter, so the final line is complete before the owner prints
// anything else.
std::string format_duration(double seconds) {
    // Rounded before the unit is chosen: 59.7 becomes 60 and prints as 1m00s, not 0m60s.
    const auto s = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lldh%02lldm", s / 3600, s / 60 % 60);
    } else {
        std::snprintf(text, sizeof text, "%lldm%02llds", s / 60, s % 60);
    }
    return text;
}

}  // namespace

bool stderr_is_terminal() noexcept { return isatty(STDERR_FILENO) == 1; }

progress_bar::progress_bar(std::string label, std::uint64_t total, bool enabled)
    : label_(std::move(label)), total_(total), start_(std::chrono::steady_clock::now()) {
    if (!enabled) return;
    painter_ = std::jthread([this](std::stop_token stop) {
        while (!stop.stop_requested()) {
            draw();
            // Half a second between redraws, slept in short steps so that a stop request is
            // noticed within about 100 ms.
            for (int i = 0; i < 5 && !stop.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        draw();
        std::fputc('\n', stderr);
    });
}

progress_bar::~progress_bar() {
    // A disabled bar never started a thread, so there is nothing to join.
    if (painter_.joinable()) {
        painter_.request_stop();
        painter_.join();
    }
}

void progress_bar::draw() const {
    constexpr int width = 40;
    const std::uint64_t done = done_.load(std::memory_order_relaxed);
    const double fraction = total_ == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total_);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Assumes a steady rate: 25% done after 30 s leaves 30 * 0.75 / 0.25 = 90 s. With nothing done
    // the division would be by zero.
    const std::string left = done == 0 ? std::string("--") : format_duration(elapsed * (1.0 - fraction) / fraction);
    std::string bar(width, ' ');
    for (int i = 0; i < static_cast<int>(fraction * width); ++i) bar[static_cast<std::size_t>(i)] = '#';
    std::fprintf(stderr, "\r%s [%s] %5.1f%%  %llu/%llu  elapsed %s  left %s ", label_.c_str(), bar.c_str(),
                 100.0 * fraction, static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                 format_duration(elapsed).c_str(), left.c_str());
    std::fflush(stderr);
}

}  // namespace math_kernel::accuracy
