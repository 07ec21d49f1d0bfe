// Work clocks for the document judge's tests (platform/DocumentJudge.h): one under which no work takes
// time, for tests of what the viewer shows rather than of how long its layout takes, and one that holds
// the judge's thread at its first reading until released, as a step the thread cannot leave would,
// while the waiting window reads whatever the test says it has worked.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/DocumentJudge.h"

class UntimedJudge {
public:
    UntimedJudge() { document_judge::SetWorkClock(std::make_shared<Zero>()); }
    ~UntimedJudge() { document_judge::SetWorkClock(nullptr); }
    UntimedJudge(const UntimedJudge&) = delete;
    UntimedJudge& operator=(const UntimedJudge&) = delete;

private:
    struct Zero : document_judge::WorkClock {
        double Now() const override { return 0; }
        double Of(clockid_t) const override { return 0; }
    };
};

class HeldJudge {
public:
    // worked: what the window reads of the held thread.
    explicit HeldJudge(double worked) : clock_(std::make_shared<Clock>(worked)) { document_judge::SetWorkClock(clock_); }
    ~HeldJudge() {
        Release();
        document_judge::SetWorkClock(nullptr);
        // The released thread ends before the next test.
        document_judge::WaitForAll();
    }
    HeldJudge(const HeldJudge&) = delete;
    HeldJudge& operator=(const HeldJudge&) = delete;

    // Returns once the judge's thread is held.
    void WaitUntilHeld() { clock_->waitUntilHeld(); }
    void Release() { clock_->release(); }

private:
    class Clock : public document_judge::WorkClock {
    public:
        explicit Clock(double worked) : worked_(worked) {}
        double Now() const override {
            std::unique_lock lock(mutex_);
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
            return 0;
        }
        double Of(clockid_t) const override { return worked_; }
        void waitUntilHeld() {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return held_; });
        }
        void release() {
            std::lock_guard lock(mutex_);
            released_ = true;
            changed_.notify_all();
        }

    private:
        const double worked_;
        mutable std::mutex mutex_;
        mutable std::condition_variable changed_;
        mutable bool held_ = false;
        bool released_ = false;
    };
    std::shared_ptr<Clock> clock_;
};
