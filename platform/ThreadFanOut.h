// Work shared out among threads: one piece run beside the caller (Aside), and many like items run by
// several threads side by side (Items, or Arrivals for items that become ready one after another,
// and OnThreads). Both fall back to the calling thread when no thread can be started, so what the
// work computes never depends on getting one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace fan_out {

// Work run on a thread of its own while the caller goes on; Wait returns once it has ended. Without
// a thread to spare, Start runs it at once. Until Wait, the caller must not touch what the work uses.
class Aside {
public:
    Aside() = default;
    ~Aside() { Wait(); }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

    void Start(std::function<void()> work);
    // The same, but false (the work not run) when no thread can be started.
    bool Try(std::function<void()> work);
    void Wait();
    // Started and not yet waited for (the work itself may have ended).
    bool Pending() const { return thread_.joinable(); }

private:
    std::thread thread_;
};

// The items 0..n-1, handed out in chunks to whichever thread asks next.
class Items {
public:
    explicit Items(size_t n, size_t chunk = 256) : n_(n), chunk_(chunk == 0 ? 1 : chunk) {}
    // The next chunk [from, to); false when every item has been handed out.
    bool Next(size_t& from, size_t& to);

private:
    size_t n_, chunk_;
    std::atomic<size_t> next_{0};
};

// The items 0, 1, 2 ... as a producer makes them ready, in order, handed out in chunks to whichever
// thread asks next; a thread whose chunk is not ready yet waits for it.
class Arrivals {
public:
    explicit Arrivals(size_t chunk = 256) : chunk_(chunk == 0 ? 1 : chunk) {}
    // The producer's side: the items before n are ready (n never goes back); no more will come.
    void Ready(size_t n);
    void Close();
    // The next chunk [from, to) of ready items, once it is ready or no more will come; false when
    // every item made ready has been handed out and Close was called.
    bool Next(size_t& from, size_t& to);

private:
    static constexpr uint64_t kClosed = uint64_t{1} << 63;
    size_t chunk_;
    std::atomic<size_t> next_{0};
    std::atomic<uint64_t> state_{0};  // the items ready, and kClosed once no more will come
};

// How many threads n items get: one below minItems, else one a core, at most maxThreads.
size_t ThreadsFor(size_t n, size_t minItems, size_t maxThreads);

// Runs body on up to `threads` threads at once, the calling one among them, and returns when all
// have ended. Each body takes its work from a shared Items, so those that run do all of it even
// when a thread cannot be started; a body sets up what its thread needs of its own first.
void OnThreads(size_t threads, const std::function<void()>& body);

}  // namespace fan_out
