#include "cases/WriteTurn.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "cases/CaseStore.h"
#include "cases/SqlDb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace write_turn {

namespace {

// The bytes of the turn file locked: the turn itself, and the queue, held shared by every instance
// from asking for the turn until it has it. The file's first eight bytes count the times the turn
// was had, so one that lets a waiter go first sees when it has had it, however briefly.
constexpr off_t kTurnByte = 0;
constexpr off_t kQueueByte = 1;
// How long one lets an instance that asked before it take the turn: far longer than a woken process
// takes to run on a busy machine, and short for the only case it is spent whole, a waiter that is
// stopped.
constexpr auto kHandOver = std::chrono::milliseconds(500);
// How often a wait looks at its deadline and says how long it has waited.
constexpr long kTickNs = 50'000'000;

std::mutex takenMutex;
std::function<void(int64_t, int64_t)> takenObserver;

int64_t nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

int lockByte(int fd, short type, off_t at, bool wait) {
    struct flock f {};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = at;
    f.l_len = 1;
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &f);
}

// Whether another open of the file holds a lock on the byte that an exclusive lock would meet.
bool othersHold(int fd, off_t at) {
    struct flock f {};
    f.l_type = F_WRLCK;
    f.l_whence = SEEK_SET;
    f.l_start = at;
    f.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &f) == 0 && f.l_type != F_UNLCK;
}

// The signal that ends a blocked lock's wait at each tick: its handler does nothing, and it is
// installed without SA_RESTART, so the wait returns EINTR.
int tickSignal() { return SIGRTMIN + 7; }

void installTickHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(tickSignal(), &sa, nullptr);
    });
}

// A timer that sends the tick signal to the calling thread every tick while it lives, with the signal
// let through for that thread.
class Ticker {
public:
    Ticker() {
        installTickHandler();
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, tickSignal());
        pthread_sigmask(SIG_UNBLOCK, &set, &oldMask_);
        struct sigevent ev {};
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = tickSignal();
        ev._sigev_un._tid = static_cast<pid_t>(::syscall(SYS_gettid));
        if (timer_create(CLOCK_MONOTONIC, &ev, &timer_) != 0) return;
        armed_ = true;
        struct itimerspec every {};
        every.it_value.tv_nsec = kTickNs;
        every.it_interval.tv_nsec = kTickNs;
        timer_settime(timer_, 0, &every, nullptr);
    }
    ~Ticker() {
        if (armed_) timer_delete(timer_);
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    }
    bool Armed() const { return armed_; }
    // Runs told with the tick held back, so nothing it calls (the window's display) is broken off by
    // it; a tick that came meanwhile ends the next wait at once.
    template <class F>
    void HeldBack(F&& told) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, tickSignal());
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        told();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }

private:
    timer_t timer_{};
    bool armed_ = false;
    sigset_t oldMask_;
};

int waitedMs(Clock::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

}  // namespace

// One turn file in this process: its open, and how many of the process's writers have the turn now.
struct Turn::Shared {
    std::string path;
    std::mutex m;
    std::condition_variable changed;
    int fd = -1;
    bool unusable = false;  // no turn can be taken through this file
    int holders = 0;
    bool taking = false;    // a thread of the process is getting the turn from the kernel

    ~Shared() {
        if (fd >= 0) ::close(fd);
    }

    bool Open() {
        if (fd >= 0) return true;
        if (unusable) return false;
        // Never through a link, never blocking on a pipe put at the name; a write lock needs a file
        // open for writing.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        unusable = fd < 0;
        return !unusable;
    }

    // Gets the turn from the kernel (no other thread of the process is at it).
    Got TakeFromKernel(Clock::time_point deadline, bool* waited) {
        if (!Open()) return Got::Unavailable;
        const Clock::time_point began = Clock::now();
        // Another instance asked for the turn before this one and has not had it yet: when the
        // turn is free it was woken as the turn was let go and has yet to run. It goes first.
        const bool before = othersHold(fd, kQueueByte);
        if (lockByte(fd, F_RDLCK, kQueueByte, false) != 0) return Failed();
        const int64_t beganNs = nowNs();  // from here on the others see this one asking
        if (before) {
            const uint64_t had = TimesHad();
            while (othersHold(fd, kQueueByte) && !othersHold(fd, kTurnByte) && TimesHad() == had &&
                   Clock::now() - began < kHandOver && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        std::optional<Ticker> ticker;
        const Got got = Lock(kTurnByte, began, deadline, ticker, waited);
        ticker.reset();
        if (fd >= 0) lockByte(fd, F_UNLCK, kQueueByte, false);
        if (got == Got::Held) {
            const uint64_t times = TimesHad() + 1;
            (void)!::pwrite(fd, &times, sizeof times, 0);
            std::function<void(int64_t, int64_t)> observer;
            {
                std::lock_guard<std::mutex> lock(takenMutex);
                observer = takenObserver;
            }
            if (observer) observer(beganNs, nowNs());
        }
        return got;
    }

    // How many times the turn has been had, as the holders count in the file's first bytes.
    uint64_t TimesHad() const {
        uint64_t times = 0;
        return ::pread(fd, &times, sizeof times, 0) == static_cast<ssize_t>(sizeof times) ? times : 0;
    }

    // Takes the lock on a byte, waiting in the kernel's queue for it when another holds it and
    // looking at the deadline at every tick; the first wait tells the observers it began.
    Got Lock(off_t byte, Clock::time_point began, Clock::time_point deadline, std::optional<Ticker>& ticker,
             bool* waited) {
        if (lockByte(fd, F_WRLCK, byte, false) == 0) return Got::Held;
        if (errno != EAGAIN && errno != EACCES) return Failed();
        if (!ticker) {
            if (waited) *waited = true;
            sqldb::NoteWait(0);
            ticker.emplace();
        }
        if (!ticker->Armed()) return Got::Unavailable;  // a wait with no bound is no turn to wait for
        for (;;) {
            if (lockByte(fd, F_WRLCK, byte, true) == 0) return Got::Held;
            if (errno != EINTR) return Failed();
            if (Clock::now() >= deadline) return Got::TimedOut;
            ticker->HeldBack([&] { sqldb::NoteWait(std::max(1, waitedMs(began))); });
        }
    }

    // A lock the file system refuses: no turns through this file from now on.
    Got Failed() {
        unusable = true;
        ::close(fd);
        fd = -1;
        return Got::Unavailable;
    }
};

namespace {

std::mutex registryMutex;
std::map<std::string, std::weak_ptr<Turn::Shared>> registry;

}  // namespace

std::string PathFor(const std::string& dbPath) {
    const fs::path db(dbPath);
    if (db.filename() != std::string(kRecordBaseName) + ".db") return {};
    // One name for one folder however it is reached, so the stores of one process on it share a turn.
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(fs::absolute(db.parent_path(), ec), ec);
    if (ec) folder = db.parent_path();
    return (folder / (std::string(kRecordBaseName) + ".turn")).string();
}

Turn::Turn(std::string path) {
    std::lock_guard<std::mutex> lock(registryMutex);
    std::weak_ptr<Shared>& slot = registry[path];
    shared_ = slot.lock();
    if (!shared_) {
        shared_ = std::make_shared<Shared>();
        shared_->path = std::move(path);
        slot = shared_;
    }
}

Turn::~Turn() {
    Give();
    std::lock_guard<std::mutex> lock(registryMutex);
    const std::string path = shared_->path;
    shared_.reset();
    auto it = registry.find(path);
    if (it != registry.end() && it->second.expired()) registry.erase(it);
}

Turn::Got Turn::Take(Clock::time_point deadline, bool* waited) {
    if (waited) *waited = false;
    if (held_) return Got::Held;
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.m);
    for (;;) {
        // The process has the turn already: its writers are kept apart by SQLite's lock.
        if (s.holders > 0) {
            ++s.holders;
            held_ = true;
            return Got::Held;
        }
        if (!s.taking) break;
        if (s.changed.wait_until(lock, deadline) == std::cv_status::timeout && s.taking && s.holders == 0)
            return Got::TimedOut;
    }
    if (s.unusable) return Got::Unavailable;
    s.taking = true;
    lock.unlock();
    const Got got = s.TakeFromKernel(deadline, waited);
    lock.lock();
    s.taking = false;
    if (got == Got::Held) {
        s.holders = 1;
        held_ = true;
    }
    s.changed.notify_all();
    return got;
}

void Turn::Give() {
    if (!held_) return;
    held_ = false;
    Shared& s = *shared_;
    std::lock_guard<std::mutex> lock(s.m);
    if (--s.holders == 0 && s.fd >= 0) lockByte(s.fd, F_UNLCK, kTurnByte, false);
}

void SetTakenObserver(std::function<void(int64_t, int64_t)> observer) {
    std::lock_guard<std::mutex> lock(takenMutex);
    takenObserver = std::move(observer);
}

}  // namespace write_turn
