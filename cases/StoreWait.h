// The case store's one wait. Every wait for a lock another program or another instance holds on the
// store's files (the write turn, SQLite's locks of the case file and of the kept texts' file, the data
// lock, a copy's read of the file) passes its time here, within the operation under way on the
// thread: one operation (a command of the window, a write of the store) waits at most the busy timeout
// in all however many locks it meets, and once a wait of it has run out or been given up nothing more
// of it waits. A thread passes a wait's time through its pauser: a thread sleeps unless it has one of
// its own; the window installs one for its thread that keeps the window painting and offers 取消.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace store_wait {

using Clock = std::chrono::steady_clock;

// How a thread passes the time of its waits.
class Pauser {
public:
    virtual ~Pauser() = default;
    // Passes time until `until` at the latest, returning early once Wake is called (from any thread);
    // false when the user gave the wait up. waitedMs: how long the operation has waited so far.
    virtual bool Pause(int waitedMs, Clock::time_point until) = 0;
    // Ends the pause under way, or the next one, at once. Called from any thread.
    virtual void Wake() = 0;
};

// The calling thread's pauser from now on (nullptr: the one that sleeps); returns the one before.
Pauser* SetPauser(Pauser* pauser);

// The time the waits count in: the steady clock, unless a test gave another (an empty function
// restores it), so a test can pass a wait's time without spending it.
Clock::time_point Now();
void SetClock(std::function<Clock::time_point()> now);

// One operation's waits, for as long as it lives on the thread that made it. An operation made while
// another is under way on the thread joins it, unless it is made as one of its own.
class Operation {
public:
    // stop, when given, gives the operation's waits up once it is set (a worker told to stop).
    explicit Operation(const std::atomic<bool>* stop = nullptr);
    // A command given in a window another command shows (a dialog's search button) is an operation
    // of its own: its own time and its own 取消; the one under way goes on after it as it was.
    enum OwnTag { Own };
    explicit Operation(OwnTag);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    struct State;

private:
    State* state_;
    State* joined_;            // the one under way when this was made (this one's state otherwise)
    State* outer_ = nullptr;  // of one of its own: the one under way when it was made
};

// Whether a wait of the operation under way on the thread was given up (取消, a stop): the caller
// ends what it does, saying nothing more.
bool GivenUp();
// Whether a wait is passing its time on this thread now (the thread's events are being handled in
// the middle of a store operation: nothing may use the store meanwhile).
bool Pausing();

// One wait for a lock, within the operation under way on the thread; made outside one, a wait of its
// own with the whole busy timeout.
class Wait {
public:
    Wait();
    ~Wait();
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    // Passes time until `until` at the latest (or until Wake), within what is left of the operation's
    // time; false when the wait must end now: its time is spent (RanOut) or it was given up.
    bool Pause(Clock::time_point until);
    bool Pause(std::chrono::milliseconds step) { return Pause(Now() + step); }
    // Ends the pause under way at once. Called from any thread while the wait lives.
    void Wake();
    // Whether the wait may pass any more time: none of the operation's is left, or it was given up.
    bool Over() const;
    bool GivenUp() const;
    // How long the operation has waited so far.
    int WaitedMs() const;

private:
    Operation::State* Op() const;
    Pauser* pauser_;
    Operation::State* loose_ = nullptr;  // the wait's own, outside any operation
};

}  // namespace store_wait
