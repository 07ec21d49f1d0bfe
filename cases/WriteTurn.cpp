#include "cases/WriteTurn.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "cases/CaseStore.h"
#include "cases/SqlDb.h"
#include "cases/StoreWait.h"
#include "cases/TurnProcess.h"
#include "platform/Format.h"

namespace fs = std::filesystem;

namespace write_turn {

namespace {

// Where the instances lock. Each lock names the process that holds it by where it lies, so what is
// there tells an instance's lock from another program's and says which process to look at:
// - the draw: [kDraw + pid, kDrawEnd), from the drawer's pid to the end of the draw's bytes, so any two
//   draws overlap (one draws at a time) and the lock's start names the drawer;
// - the mark: a shared lock on the byte kMarks + pid, held from before the draw until the ticket is let
//   go, so a lock that names a process counts as an instance's only while that process marks itself;
// - ticket (slot, pid): the one byte kTickets + slot * kPidSpan + pid, so tickets run in the order of
//   their slots (one draws at a time: no two share a slot).
// Far into the file, clear of the first bytes a user's or another program's lock would name; the
// tickets in a bounded range, so a lock past it is no ticket.
constexpr off_t kPidSpan = off_t(1) << 22;  // above every pid: the kernel's bound of pid_max
constexpr off_t kDraw = off_t(1) << 30;
constexpr off_t kDrawEnd = kDraw + kPidSpan;
constexpr off_t kMarks = kDrawEnd;
constexpr off_t kTickets = off_t(1) << 31;
constexpr off_t kSlots = off_t(1) << 24;
constexpr off_t kTicketsEnd = kTickets + kSlots * kPidSpan;
// How often a wait for a lock looks at the wait's time, 取消 and whether the lock's holder still runs,
// and a wait for another thread of the process taking the turn at whether it has.
constexpr auto kLook = std::chrono::milliseconds(20);
constexpr auto kThreadLook = std::chrono::milliseconds(2);
// More locks than this in the turn's bytes are no instances' (a few a process at most).
constexpr size_t kMostLocks = 4096;

std::mutex observerMutex;
Observer observer;

Observer currentObserver() {
    std::lock_guard<std::mutex> lock(observerMutex);
    return observer;
}

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int lockRange(int fd, short type, off_t at, off_t length, bool wait) {
    struct flock f {};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = at;
    f.l_len = length;
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &f);
}

struct Lock {
    short type;
    off_t start, length;  // length 0: to the end of any file
};

// Every lock another open holds in [from, to); false when the look failed or found more than any
// instances take. The kernel names one lock in a range at a time: the parts either side are looked
// at again.
bool locksIn(int fd, off_t from, off_t to, std::vector<Lock>& found) {
    found.clear();
    std::vector<std::pair<off_t, off_t>> ranges{{from, to}};
    while (!ranges.empty()) {
        const auto [at, end] = ranges.back();
        ranges.pop_back();
        if (at >= end) continue;
        struct flock f {};
        f.l_type = F_WRLCK;
        f.l_whence = SEEK_SET;
        f.l_start = at;
        f.l_len = end - at;
        if (::fcntl(fd, F_OFD_GETLK, &f) != 0) return false;
        if (f.l_type == F_UNLCK) continue;
        if (found.size() == kMostLocks) return false;
        found.push_back({f.l_type, f.l_start, f.l_len});
        ranges.emplace_back(at, std::min(f.l_start, end));
        if (f.l_len != 0) ranges.emplace_back(std::max(f.l_start + f.l_len, at), end);
    }
    return true;
}

bool isDraw(const Lock& l) {
    return l.type == F_WRLCK && l.start > kDraw && l.start < kDrawEnd && l.length == kDrawEnd - l.start;
}
bool isTicket(const Lock& l) {
    return l.type == F_WRLCK && l.length == 1 && l.start >= kTickets && l.start < kTicketsEnd;
}
// A waiter's look at a ticket let go: held for a moment, shared, so it is never taken for a ticket.
bool isLook(const Lock& l) {
    return l.type == F_RDLCK && l.length == 1 && l.start >= kTickets && l.start < kTicketsEnd;
}
pid_t ticketPid(off_t at) { return static_cast<pid_t>((at - kTickets) % kPidSpan); }
off_t ticketSlot(off_t at) { return (at - kTickets) / kPidSpan; }

// What is there of the instance a lock names: one that runs (or waits, as any process does), one
// stopped (a stop signal, a debugger, the cgroup freezer), or none: no process, or one that is no
// instance.
enum class Instance { Runs, Stopped, None };

// The signal that ends a waiting thread's lock wait when the wait is over: its handler does nothing,
// and it is installed without SA_RESTART, so the wait returns EINTR.
int interruptSignal() { return SIGRTMIN + 7; }

void installInterruptHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(interruptSignal(), &sa, nullptr);
    });
}

// A lock waited for in the kernel on a thread of its own, which wakes the wait once it has the lock.
// Finish ends the kernel's wait if it still goes on, and joins the thread.
class LockWaiter {
public:
    LockWaiter(int fd, short type, off_t at, off_t length, store_wait::Wait& wait) {
        installInterruptHandler();
        thread_ = std::thread([this, fd, type, at, length, &wait] {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, interruptSignal());
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            int result = 0;
            for (;;) {
                if (stop_.load()) {
                    result = EINTR;
                    break;
                }
                if (lockRange(fd, type, at, length, true) == 0) break;
                if (errno != EINTR) {
                    result = errno;
                    break;
                }
            }
            {
                std::lock_guard<std::mutex> lock(m_);
                result_ = result;
                done_ = true;
            }
            ended_.notify_all();
            // Told to stop, it wakes no one: a wake left over would end the thread's next pause at
            // once, before any of the wait's time has passed.
            if (!stop_.load()) wait.Wake();
        });
    }
    ~LockWaiter() { Finish(); }

    bool Done() {
        std::lock_guard<std::mutex> lock(m_);
        return done_;
    }
    // 0 when the lock is held, else why not (EINTR: the wait was ended).
    int Finish() {
        if (!thread_.joinable()) return result_;
        stop_ = true;
        {
            std::unique_lock<std::mutex> lock(m_);
            // Again until it ends: a signal that came just before the kernel's wait began ended nothing.
            while (!done_) {
                pthread_kill(thread_.native_handle(), interruptSignal());
                ended_.wait_for(lock, std::chrono::milliseconds(1));
            }
        }
        thread_.join();
        return result_;
    }

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::condition_variable ended_;
    bool done_ = false;
    int result_ = 0;
};

}  // namespace

// One turn file in this process: its opens, the ticket drawn, and how many of the process's writers
// have the turn now.
struct Turn::Shared {
    std::string path;
    std::mutex m;
    int fd = -1;     // holds the mark and the ticket
    int probe = -1;  // takes the draw's lock and looks at tickets let go: never one lock with the ticket's
    pid_t opener = -1;  // whose opens fd and probe are: a forked child opens the file anew, its own
    off_t mark = -1;
    dev_t device = 0;
    ino_t inode = 0;
    int holders = 0;
    bool taking = false;  // a thread of the process is getting the turn from the kernel
    off_t ticket = -1;

    // How a step of taking the turn ended; Passed: the holder of the lock waited for no longer runs.
    enum class Step { Held, Passed, Unavailable, TimedOut, GivenUp };

    ~Shared() { Close(); }

    void Close() {
        if (fd >= 0) ::close(fd);
        if (probe >= 0) ::close(probe);
        fd = probe = -1;
        opener = -1;
        mark = ticket = -1;
    }

    // Never through a link, never blocking on a pipe put at the name; a write lock needs a file open
    // for writing (nothing is written).
    static int OpenFile(const std::string& path, int create) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | create, 0666);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    bool Open(pid_t self) {
        if (fd >= 0 && opener == self) return true;
        Close();
        fd = OpenFile(path, O_CREAT);
        probe = fd < 0 ? -1 : OpenFile(path, 0);
        struct stat a {}, b {};
        if (probe >= 0 && ::fstat(fd, &a) == 0 && ::fstat(probe, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
            opener = self;
            device = a.st_dev;
            inode = a.st_ino;
            return true;
        }
        Close();
        return false;
    }

    // Whether the process with this pid marks itself an instance: its mark is held, and where the
    // system shows the process's open files, by an open of its own (a lock naming a pid of another pid
    // namespace names another process here).
    bool Marked(pid_t pid) const {
        struct flock f {};
        f.l_type = F_WRLCK;
        f.l_whence = SEEK_SET;
        f.l_start = kMarks + pid;
        f.l_len = 1;
        if (::fcntl(probe, F_OFD_GETLK, &f) != 0 || f.l_type != F_RDLCK || f.l_start != kMarks + pid || f.l_len != 1)
            return false;
        return turn_process::HoldsOpen(pid, device, inode) != turn_process::Opens::HoldsNot;
    }

    Instance InstanceOf(pid_t pid) const {
        if (pid == ::getpid()) return Instance::Runs;
        if (pid <= 0 || !Marked(pid)) return Instance::None;
        switch (turn_process::StateOf(pid)) {
            case turn_process::State::Runs: return Instance::Runs;
            case turn_process::State::Stopped: return Instance::Stopped;
            case turn_process::State::Gone: break;
        }
        return Instance::None;
    }

    // A lock the file system refuses: no turn this time; the next write opens the file again.
    Step Unusable() {
        Close();
        return Step::Unavailable;
    }

    static Step Ended(const store_wait::Wait& wait) { return wait.GivenUp() ? Step::GivenUp : Step::TimedOut; }

    // Takes the probe's lock on a range another open holds, waiting in the kernel within wait while
    // holder, the process the lock names, runs.
    Step Block(short type, off_t at, off_t length, pid_t holder, store_wait::Wait& wait, bool& waited) {
        if (lockRange(probe, type, at, length, false) == 0) return Step::Held;
        if (errno != EAGAIN && errno != EACCES) return Unusable();
        if (wait.Over()) return Ended(wait);
        if (!waited) {
            waited = true;
            sqldb::NoteWait();
        }
        LockWaiter waiter(probe, type, at, length, wait);
        bool passed = false;
        while (!waiter.Done()) {
            if (!wait.Pause(kLook)) break;
            if (InstanceOf(holder) != Instance::Runs) {
                passed = true;
                break;
            }
        }
        const int result = waiter.Finish();
        if (result == 0 && !wait.GivenUp()) return Step::Held;
        if (result == 0) lockRange(probe, F_UNLCK, at, length, false);
        if (result != 0 && result != EINTR) return Unusable();
        if (passed && !wait.GivenUp()) return Step::Passed;
        return Ended(wait);
    }

    // Draws a ticket: the slot past every ticket held, under the draw's lock. asked takes the time,
    // read while no other instance can draw.
    Step Draw(pid_t self, store_wait::Wait& wait, bool& waited, int64_t& asked) {
        const off_t mine = kDraw + self;
        std::vector<Lock> held;
        for (;;) {
            if (lockRange(probe, F_WRLCK, mine, kDrawEnd - mine, false) == 0) break;
            if (errno != EAGAIN && errno != EACCES) return Unusable();
            if (!locksIn(fd, kDraw, kDrawEnd, held)) return Unusable();
            if (held.empty()) continue;  // let go since
            // Another program's lock, or a draw held by no instance that runs (one stopped or frozen,
            // a process that is no instance): the write goes on without the turn, at once.
            if (!std::all_of(held.begin(), held.end(), isDraw)) return Step::Unavailable;
            const pid_t drawer = static_cast<pid_t>(held.front().start - kDraw);
            if (InstanceOf(drawer) != Instance::Runs) return Step::Unavailable;
            // An instance draws now: a moment's wait.
            const Step got = Block(F_WRLCK, mine, kDrawEnd - mine, drawer, wait, waited);
            if (got == Step::Held) break;
            if (got != Step::Passed) return got;
        }
        if (const Observer o = currentObserver(); o.drawing) o.drawing();
        Step drawn = Step::Unavailable;
        if (!locksIn(fd, kTickets, kTicketsEnd, held)) drawn = Unusable();
        else if (std::all_of(held.begin(), held.end(), [](const Lock& l) { return isTicket(l) || isLook(l); })) {
            // Past the highest ticket whose instance is there (a stopped one keeps its place).
            std::sort(held.begin(), held.end(), [](const Lock& a, const Lock& b) { return a.start > b.start; });
            off_t slot = 0;
            for (const Lock& l : held)
                if (isTicket(l) && InstanceOf(ticketPid(l.start)) != Instance::None) {
                    slot = ticketSlot(l.start) + 1;
                    break;
                }
            // The slots spent (tickets drawn back to back for ever): none until the queue empties.
            if (slot < kSlots) {
                const off_t at = kTickets + slot * kPidSpan + self;
                if (lockRange(fd, F_WRLCK, at, 1, false) == 0) {
                    ticket = at;
                    asked = nowNs();
                    drawn = Step::Held;
                } else if (errno != EAGAIN && errno != EACCES) {
                    drawn = Unusable();
                }
            }
        }
        if (probe >= 0) lockRange(probe, F_UNLCK, mine, kDrawEnd - mine, false);
        return drawn;
    }

    // The mark, before the draw: another program's lock over its byte leaves no turn to take.
    Step Mark(pid_t self) {
        if (lockRange(fd, F_RDLCK, kMarks + self, 1, false) == 0) {
            mark = kMarks + self;
            return Step::Held;
        }
        return errno == EAGAIN || errno == EACCES ? Step::Unavailable : Unusable();
    }

    // The ticket, and the mark with it.
    void LetTicketGo() {
        for (off_t* at : {&ticket, &mark}) {
            if (fd >= 0 && *at >= 0) lockRange(fd, F_UNLCK, *at, 1, false);
            *at = -1;
        }
    }

    // Waits until no lower ticket is held by an instance that runs, waiting in turn for the highest
    // that is.
    Step WaitBelow(store_wait::Wait& wait, bool& waited) {
        std::vector<Lock> below;
        for (;;) {
            if (!locksIn(fd, kTickets, ticket, below)) return Unusable();
            std::sort(below.begin(), below.end(), [](const Lock& a, const Lock& b) { return a.start > b.start; });
            const Lock* next = nullptr;
            for (const Lock& l : below) {
                if (isLook(l)) continue;
                if (!isTicket(l)) return Step::Unavailable;  // another program's
                if (InstanceOf(ticketPid(l.start)) == Instance::Runs) {
                    next = &l;
                    break;
                }
            }
            if (!next) return Step::Held;
            // Its byte is let go as its holder writes and lets the turn go, gives up or ends; a shared
            // look at it, so the look is never taken for the ticket.
            const Step got = Block(F_RDLCK, next->start, 1, ticketPid(next->start), wait, waited);
            if (got == Step::Held) lockRange(probe, F_UNLCK, next->start, 1, false);
            else if (got != Step::Passed) return got;
        }
    }

    // Gets the turn from the kernel (no other thread of the process is at it).
    Step TakeFromKernel(store_wait::Wait& wait, bool& waited) {
        const pid_t self = ::getpid();
        if (self <= 0 || self >= kPidSpan || !Open(self)) return Step::Unavailable;
        int64_t asked = 0;
        const Step marked = Mark(self);
        if (marked != Step::Held) return marked;
        const Step drawn = Draw(self, wait, waited, asked);
        if (drawn != Step::Held) {
            LetTicketGo();
            return drawn;
        }
        const Step got = WaitBelow(wait, waited);
        if (got != Step::Held) {
            LetTicketGo();
            return got;
        }
        if (const Observer o = currentObserver(); o.taken) o.taken(asked, nowNs());
        return Step::Held;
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

Turn::Turn(std::string path, bool apart) {
    std::lock_guard<std::mutex> lock(registryMutex);
    if (!apart) shared_ = registry[path].lock();
    if (!shared_) {
        shared_ = std::make_shared<Shared>();
        shared_->path = path;
        if (!apart) registry[path] = shared_;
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

TWriteResult Turn::Take(store_wait::Wait& wait, bool* waitedOut) {
    bool waited = false;
    if (waitedOut) *waitedOut = false;
    if (held_) return {};
    auto ended = [&wait] {
        if (wait.GivenUp()) return TWriteResult::GiveUp();
        return TWriteResult::Fail(strfmt("另一个打开的软件正在写入案例数据，等了%s秒它还没有写完，请稍后再试一次",
                                          sqldb::SecondsText(sqldb::BusyTimeoutMs()).c_str()));
    };
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.m);
    for (;;) {
        // The process has the turn already: its writers are kept apart by SQLite's lock.
        if (s.holders > 0) {
            ++s.holders;
            held_ = true;
            return {};
        }
        if (!s.taking) break;
        // Another thread of the process is getting it.
        lock.unlock();
        const bool goOn = wait.Pause(kThreadLook);
        lock.lock();
        if (!goOn && s.taking) return ended();
    }
    s.taking = true;
    lock.unlock();
    const Shared::Step got = s.TakeFromKernel(wait, waited);
    lock.lock();
    s.taking = false;
    if (waitedOut) *waitedOut = waited;
    switch (got) {
        case Shared::Step::Held:
            s.holders = 1;
            held_ = true;
            return {};
        case Shared::Step::TimedOut:
        case Shared::Step::GivenUp: return ended();
        case Shared::Step::Passed:
        case Shared::Step::Unavailable: break;
    }
    return {};
}

void Turn::Give() {
    if (!held_) return;
    held_ = false;
    Shared& s = *shared_;
    std::lock_guard<std::mutex> lock(s.m);
    if (--s.holders == 0) s.LetTicketGo();
}

void SetObserver(Observer o) {
    std::lock_guard<std::mutex> lock(observerMutex);
    observer = std::move(o);
}

}  // namespace write_turn
