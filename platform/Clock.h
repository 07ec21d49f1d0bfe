// Clock and random seams, so tests fix "now" and the random draws.
#pragma once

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
