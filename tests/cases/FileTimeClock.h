// The wall clock that the kept remark texts set file times against, fixed where a test puts it
// (platform/Clock's seam), so whether a file counts as long unchanged never depends on how busy the
// machine is.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/Clock.h"

class FileTimeClock : public Clock {
public:
    explicit FileTimeClock(int64_t epochNs) : epochNs_(epochNs) {}
    LocalTime now() const override { return {}; }
    int64_t epochNs() const override { return epochNs_; }

    static int64_t SystemNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

private:
    int64_t epochNs_;
};

// Sets the clock for as long as it lives: an hour ahead by default, so files written just now count
// as long unchanged.
struct ClockAt {
    explicit ClockAt(int64_t epochNs = FileTimeClock::SystemNs() + 3'600'000'000'000LL) {
        setAppClock(std::make_shared<FileTimeClock>(epochNs));
    }
    ~ClockAt() { setAppClock(nullptr); }
    ClockAt(const ClockAt&) = delete;
    ClockAt& operator=(const ClockAt&) = delete;
};
