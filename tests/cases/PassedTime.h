// The store's waits passed without spending their time: while it lives, the clock the waits count in
// (cases/StoreWait.h) stands still but for the pauses of the calling thread's waits, each of which
// moves it on by the time asked for at once. So a test can tell how long the store would have waited,
// exactly, whatever the machine's speed.
#pragma once

#include <atomic>
#include <chrono>

#include "cases/StoreWait.h"

class PassedTime : public store_wait::Pauser {
public:
    PassedTime() : before_(store_wait::SetPauser(this)) {
        store_wait::SetClock([this] { return store_wait::Clock::time_point(store_wait::Clock::duration(now_.load())); });
    }
    ~PassedTime() override {
        store_wait::SetClock({});
        store_wait::SetPauser(before_);
    }
    bool Pause(int, store_wait::Clock::time_point until) override {
        const auto to = until.time_since_epoch().count();
        if (to > now_) {
            passed_ += to - now_;
            now_ = to;
        }
        return true;
    }
    void Wake() override {}
    // The time the waits passed since it was made, or since the last Reset.
    std::chrono::milliseconds Passed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(store_wait::Clock::duration(passed_.load()));
    }
    void Reset() { passed_ = 0; }

private:
    store_wait::Pauser* before_;
    std::atomic<store_wait::Clock::rep> now_{store_wait::Clock::now().time_since_epoch().count()};
    std::atomic<store_wait::Clock::rep> passed_{0};
};
