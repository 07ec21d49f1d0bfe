// A hold on the document judge's thread for its tests (platform/DocumentJudge.h), through its
// checkpoint: the first judge's thread to reach a place where it may stop that the test names (any, by
// default; a read of the system, as a file system that does not answer would hold it) waits there until
// released, the test meanwhile giving it up, closing its window or ending the application; then what
// the thread still does is counted at the checkpoints it passes.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/DocumentJudge.h"

class HeldJudge {
public:
    // at(worked, reading): where to hold.
    explicit HeldJudge(std::function<bool(double worked, bool reading)> at = {}) : at_(std::move(at)) {
        document_judge::SetCheckpoint([this](double worked, bool reading) {
            std::unique_lock lock(mutex_);
            if (held_) {
                if (released_) {
                    ++passedAfter_;
                    mostAfter_ = std::max(mostAfter_, worked);
                }
                return;
            }
            if (at_ && !at_(worked, reading)) return;
            held_ = true;
            worked_ = worked;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        });
    }
    static bool InARead(double, bool reading) { return reading; }
    ~HeldJudge() {
        Release();
        document_judge::SetCheckpoint({});
        // The released thread ends before the next test.
        document_judge::WaitForAll();
    }
    HeldJudge(const HeldJudge&) = delete;
    HeldJudge& operator=(const HeldJudge&) = delete;

    // Returns once a judge's thread is held.
    void WaitUntilHeld() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return held_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // The work the held thread had counted, and, after the release, how many checkpoints the threads
    // passed and the most work counted at any.
    double Worked() {
        std::lock_guard lock(mutex_);
        return worked_;
    }
    int PassedAfter() {
        std::lock_guard lock(mutex_);
        return passedAfter_;
    }
    double MostWorkedAfter() {
        std::lock_guard lock(mutex_);
        return mostAfter_;
    }

private:
    const std::function<bool(double, bool)> at_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
    double worked_ = 0;
    int passedAfter_ = 0;
    double mostAfter_ = 0;
};
