/*
 * Supplies the process-wide clock and random generator. Each is created on first use with the
 * system default and can be replaced through the setters. Passing nullptr empties the slot, so the
 * next call builds a new default. epochNs reads the system clock directly, whatever now() returns.
 */
#include "platform/Clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

int64_t Clock::epochNs() const {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

class SystemClock : public Clock {
public:
    LocalTime now() const override {
        using namespace std::chrono;
        auto tp = system_clock::now();
        std::time_t t = system_clock::to_time_t(tp);
        std::tm tm{};
        localtime_r(&t, &tm);
        LocalTime r;
        r.year = tm.tm_year + 1900;
        r.month = tm.tm_mon + 1;
        r.day = tm.tm_mday;
        r.hour = tm.tm_hour;
        r.minute = tm.tm_min;
        r.second = tm.tm_sec;
        // The milliseconds come from the same time point tp as the seconds, so the two fields
        // describe one instant.
        r.millisecond = static_cast<int>(duration_cast<milliseconds>(tp.time_since_epoch()).count() % 1000);
        r.dayOfWeek = tm.tm_wday;
        return r;
    }
};

// The C runtime generator, which Lua's math.random shares.
class CRandom : public Random {
public:
    void seed(unsigned s) override { std::srand(s); }
    // An n of zero or below returns 0 without drawing. Otherwise the modulo keeps the result in 0
    // .. n-1.
    int next(int n) override { return n <= 0 ? 0 : std::rand() % n; }
};

std::shared_ptr<Clock> g_clock;
std::shared_ptr<Random> g_random;

}  // namespace

Clock& appClock() {
    if (!g_clock) g_clock = std::make_shared<SystemClock>();
    return *g_clock;
}

Random& appRandom() {
    if (!g_random) g_random = std::make_shared<CRandom>();
    return *g_random;
}

void setAppClock(std::shared_ptr<Clock> c) { g_clock = std::move(c); }
void setAppRandom(std::shared_ptr<Random> r) { g_random = std::move(r); }
