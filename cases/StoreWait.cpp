/*
 * Paces the case store's waits on a busy database: each pause sleeps through the thread's pauser
 * until a deadline, charged against a time budget read from the SQLite busy timeout. An Operation
 * made current on the thread lets every wait under it share one budget and one stop flag; a wait
 * outside any operation gets a budget of its own. A raised flag or a pauser that declines marks
 * the operation given up for good.
 */
#include "cases/StoreWait.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "cases/SqlDb.h"

namespace store_wait {

namespace {

// A thread with no pauser of its own sleeps, woken early by Wake.
class Sleeper : public Pauser {
public:
    bool Pause(int, Clock::time_point until) override {
        std::unique_lock<std::mutex> lock(m_);
        // Woken before it began: the thing waited for has come already.
        if (!woken_) changed_.wait_for(lock, until - Now(), [this] { return woken_; });
        // A Wake is used up by one pause, including a Wake that came before the pause began.
        woken_ = false;
        return true;
    }
    void Wake() override {
        std::lock_guard<std::mutex> lock(m_);
        woken_ = true;
        changed_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable changed_;
    bool woken_ = false;
};

// Per thread: the installed pauser, the operation that waits charge, and the count of pauses under
// way, which Pausing reports.
thread_local Pauser* installed = nullptr;
thread_local Operation::State* current = nullptr;
thread_local int pausing = 0;

std::mutex clockMutex;
std::function<Clock::time_point()> clockSeam;

Pauser& threadPauser() {
    thread_local Sleeper sleeper;
    return installed ? *installed : sleeper;
}

// How often a wait that a flag can stop looks at it.
constexpr auto kStopLook = std::chrono::milliseconds(10);

}  // namespace

struct Operation::State {
    const std::atomic<bool>* stop = nullptr;
    Clock::duration spent{};
    bool givenUp = false;

    static Clock::duration Budget() { return std::chrono::milliseconds(sqldb::BusyTimeoutMs()); }
    bool Stopped() {
        // Once the flag is seen raised, givenUp stays true even if the flag is lowered later.
        if (stop && stop->load()) givenUp = true;
        return givenUp;
    }
    bool Over() { return Stopped() || spent >= Budget(); }
};

Pauser* SetPauser(Pauser* pauser) { return std::exchange(installed, pauser); }

Clock::time_point Now() {
    std::lock_guard<std::mutex> lock(clockMutex);
    return clockSeam ? clockSeam() : Clock::now();
}

void SetClock(std::function<Clock::time_point()> now) {
    std::lock_guard<std::mutex> lock(clockMutex);
    clockSeam = std::move(now);
}

// An Operation made while another is current joins it and owns nothing: its own stop flag is
// ignored and the outer budget is shared.
Operation::Operation(const std::atomic<bool>* stop) : state_(nullptr), joined_(current) {
    if (joined_) return;
    state_ = new State;
    state_->stop = stop;
    joined_ = current = state_;
}

// OwnTag starts a fresh budget even inside another operation, and the outer one is current again
// when it ends.
Operation::Operation(OwnTag) : state_(new State), joined_(state_), outer_(current) { current = state_; }

Operation::~Operation() {
    if (!state_) return;
    current = outer_;
    delete state_;
}

bool GivenUp() { return current && current->Stopped(); }

bool Pausing() { return pausing > 0; }

Wait::Wait() : pauser_(&threadPauser()) {
    if (!current) loose_ = new Operation::State;
}

Wait::~Wait() { delete loose_; }

Operation::State* Wait::Op() const { return loose_ ? loose_ : current; }

bool Wait::Pause(Clock::time_point until) {
    Operation::State& op = *Op();
    if (op.Over()) return false;
    const Clock::time_point began = Now();
    // Budget 5000 ms with 4990 spent: the pause ends at most 10 ms after it began, whatever until
    // says.
    Clock::time_point end = std::min(until, began + (Operation::State::Budget() - op.spent));
    if (op.stop) end = std::min(end, began + kStopLook);
    ++pausing;
    const bool goOn = pauser_->Pause(WaitedMs(), end);
    --pausing;
    // Clamped so that a set clock running backwards never lowers spent.
    op.spent += std::max(Clock::duration{}, Now() - began);
    if (!goOn) op.givenUp = true;
    // A wait whose time ran out in this pause still tries once more; the next pause ends it.
    return !op.Stopped();
}

void Wait::Wake() { pauser_->Wake(); }

bool Wait::Over() const { return Op()->Over(); }

bool Wait::GivenUp() const { return Op()->Stopped(); }

int Wait::WaitedMs() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Op()->spent).count());
}

}  // namespace store_wait
