// Clock and random seams, so tests fix "now" and the random draws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct LocalTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 6;  // 0 = Sunday
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
    // The wall clock in nanoseconds since 1970 (UTC), as file times count. The system's unless a
    // clock says otherwise, so a test clock that fixes only now() leaves it alone.
    virtual int64_t epochNs() const;
};

class Random {
public:
    virtual ~Random() = default;
    virtual void seed(unsigned s) = 0;
    // 0 .. n-1
    virtual int next(int n) = 0;
};

// Process-wide instances; the defaults use the system clock and std::rand.
Clock& appClock();
Random& appRandom();
// Tests install their own; passing nullptr restores the default.
void setAppClock(std::shared_ptr<Clock> c);
void setAppRandom(std::shared_ptr<Random> r);

class FixedClock : public Clock {
public:
    explicit FixedClock(LocalTime t) : t_(t) {}
    LocalTime now() const override { return t_; }
    void set(LocalTime t) { t_ = t; }

private:
    LocalTime t_;
};
