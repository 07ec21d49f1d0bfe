// The CPU time this process spends, all its threads counted (those that ended too): beside a
// benchmark's time, a figure a busy machine moves far less, for comparisons where no instruction
// counter can be had (a virtual machine without one).
#pragma once

#include <time.h>

#include <cstdint>

class ProcessCpu {
public:
    void Start() { start_ = Now(); }
    void Stop() { spent_ += Now() - start_; }
    // CPU time between the Starts and Stops so far, in milliseconds.
    double Ms() const { return static_cast<double>(spent_) / 1e6; }

private:
    static int64_t Now() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    int64_t start_ = 0;
    int64_t spent_ = 0;
};
