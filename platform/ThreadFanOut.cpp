/*
 * Shares work among threads. Aside runs one job beside the caller. Items and Arrivals hand out
 * index chunks through an atomic counter. OnThreads runs one body on several threads, and each
 * thread pulls chunks until none are left. When a thread cannot start, the calling thread does the
 * work itself.
 */
#include "platform/ThreadFanOut.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace fan_out {

void Aside::Start(std::function<void()> work) {
    if (!Try(work)) work();
}

bool Aside::Try(std::function<void()> work) {
    // Any earlier work is joined first, since assigning to a std::thread that is still joinable
    // would terminate the program.
    Wait();
    try {
        thread_ = std::thread(std::move(work));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Aside::Wait() {
    if (thread_.joinable()) thread_.join();
}

bool Items::Next(size_t& from, size_t& to) {
    from = next_.fetch_add(chunk_, std::memory_order_relaxed);
    if (from >= n_) return false;
    to = std::min(n_, from + chunk_);
    return true;
}

void Arrivals::Ready(size_t n) {
    state_.store(n, std::memory_order_release);
    state_.notify_all();
}

void Arrivals::Close() {
    state_.fetch_or(kClosed, std::memory_order_release);
    state_.notify_all();
}

bool Arrivals::Next(size_t& from, size_t& to) {
    from = next_.fetch_add(chunk_, std::memory_order_relaxed);
    uint64_t state = state_.load(std::memory_order_acquire);
    // Each change of the state wakes the waiters, so none waits past the chunk's readiness or the close.
    while ((state & ~kClosed) < from + chunk_ && !(state & kClosed)) {
        state_.wait(state, std::memory_order_acquire);
        state = state_.load(std::memory_order_acquire);
    }
    const size_t ready = static_cast<size_t>(state & ~kClosed);
    if (from >= ready) return false;
    to = std::min(ready, from + chunk_);
    return true;
}

size_t ThreadsFor(size_t n, size_t minItems, size_t maxThreads) {
    if (n < minItems) return 1;
    // hardware_concurrency may report 0, which the clamp raises to one thread.
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(maxThreads, 1));
}

void OnThreads(size_t threads, const std::function<void()>& body) {
    std::vector<std::thread> helpers;
    try {
        for (size_t k = 1; k < threads; ++k) helpers.emplace_back(body);
    } catch (const std::system_error&) {
    }
    body();
    for (std::thread& t : helpers) t.join();
}

}  // namespace fan_out
