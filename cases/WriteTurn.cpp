#include "cases/WriteTurn.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "cases/CaseStore.h"
#include "cases/SqlDb.h"
#include "cases/StoreWait.h"

namespace fs = std::filesystem;

namespace write_turn {

namespace {

// The bytes the instances lock: the draw's, and ticket t's at kFirstTicket + t. Far into the file,
// clear of the first bytes a user's or another program's lock would name; a byte apart, so the draw's
// lock and a ticket's held through one open never join into one lock of two bytes.
constexpr off_t kDrawByte = off_t(1) << 30;
constexpr off_t kFirstTicket = kDrawByte + 2;
// How often a wait for a lock looks at the wait's time and 取消, and a wait for another thread of the
// process taking the turn at whether it has.
constexpr auto kLook = std::chrono::milliseconds(100);
constexpr auto kThreadLook = std::chrono::milliseconds(2);

std::mutex takenMutex;
std::function<void(int64_t, int64_t)> takenObserver;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int lockByte(int fd, short type, off_t at, bool wait) {
    struct flock f {};
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = at;
    f.l_len = 1;
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &f);
}

// The highest lock another open holds in [from, to) (to 0: to the end), by what it is: none, an
// instance's (one byte, exclusive), or another program's (anything else met there), or the look failed.
struct Found {
    enum Kind { None, Instance, Foreign, Failed } kind = None;
    off_t at = -1;
};

Found highest(int fd, off_t from, off_t to) {
    Found found;
    // The kernel names one of the locks in the range; looking again past it ends at the highest.
    for (off_t at = from; to == 0 || at < to;) {
        struct flock f {};
        f.l_type = F_WRLCK;
        f.l_whence = SEEK_SET;
        f.l_start = at;
        f.l_len = to == 0 ? 0 : to - at;
        if (::fcntl(fd, F_OFD_GETLK, &f) != 0) return {Found::Failed};
        if (f.l_type == F_UNLCK) break;
        if (f.l_type != F_WRLCK || f.l_len != 1 || f.l_start < from) return {Found::Foreign, f.l_start};
        found = {Found::Instance, f.l_start};
        at = f.l_start + 1;
    }
    return found;
}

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

// A lock on a byte waited for in the kernel on a thread of its own, which wakes the wait once it
// has the lock. Finish ends the kernel's wait if it still goes on, and joins the thread.
class LockWaiter {
public:
    LockWaiter(int fd, off_t byte, store_wait::Wait& wait) {
        installInterruptHandler();
        thread_ = std::thread([this, fd, byte, &wait] {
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
                if (lockByte(fd, F_WRLCK, byte, true) == 0) break;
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
            wait.Wake();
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
    int fd = -1;     // holds the ticket
    int probe = -1;  // takes the draw's lock and the locks waited for: never one lock with the ticket's
    bool unusable = false;  // no turn can be taken through this file
    int holders = 0;
    bool taking = false;  // a thread of the process is getting the turn from the kernel
    off_t ticket = -1;

    ~Shared() { Close(); }

    void Close() {
        if (fd >= 0) ::close(fd);
        if (probe >= 0) ::close(probe);
        fd = probe = -1;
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

    bool Open() {
        if (fd >= 0) return true;
        if (unusable) return false;
        fd = OpenFile(path, O_CREAT);
        probe = fd < 0 ? -1 : OpenFile(path, 0);
        struct stat a {}, b {};
        if (probe >= 0 && ::fstat(fd, &a) == 0 && ::fstat(probe, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
            return true;
        Unusable();
        return false;
    }

    // A lock the file system refuses: no turns through this file from now on.
    Got Unusable() {
        unusable = true;
        Close();
        return Got::Unavailable;
    }

    // Waits in the kernel for the probe's lock on a byte another open holds, within wait.
    Got Block(off_t byte, store_wait::Wait& wait, bool& waited) {
        if (lockByte(probe, F_WRLCK, byte, false) == 0) return Got::Held;
        if (errno != EAGAIN && errno != EACCES) return Unusable();
        if (wait.Over()) return wait.GivenUp() ? Got::GivenUp : Got::TimedOut;
        if (!waited) {
            waited = true;
            sqldb::NoteWait();
        }
        LockWaiter waiter(probe, byte, wait);
        while (!waiter.Done())
            if (!wait.Pause(kLook)) break;
        const int result = waiter.Finish();
        if (result == 0 && !wait.GivenUp()) return Got::Held;
        if (result == 0) lockByte(probe, F_UNLCK, byte, false);
        if (result != 0 && result != EINTR) return Unusable();
        return wait.GivenUp() ? Got::GivenUp : Got::TimedOut;
    }

    // Draws a ticket: the next number past every ticket held, under the draw's lock. asked takes the
    // time, read while no other instance can draw.
    Got Draw(store_wait::Wait& wait, bool& waited, int64_t& asked) {
        for (;;) {
            if (lockByte(probe, F_WRLCK, kDrawByte, false) == 0) break;
            if (errno != EAGAIN && errno != EACCES) return Unusable();
            const Found holder = highest(fd, kDrawByte, kDrawByte + 1);
            if (holder.kind == Found::Failed) return Unusable();
            // Another program's lock: the write goes on without the turn, at once.
            if (holder.kind == Found::Foreign) return Got::Unavailable;
            if (holder.kind == Found::None) continue;  // let go since
            // An instance draws now: a moment's wait.
            const Got got = Block(kDrawByte, wait, waited);
            if (got != Got::Held) return got;
            break;
        }
        const Found top = highest(fd, kFirstTicket, 0);
        bool failed = top.kind == Found::Failed;
        if (top.kind == Found::Instance || top.kind == Found::None) {
            ticket = top.kind == Found::Instance ? top.at + 1 : kFirstTicket;
            if (lockByte(fd, F_WRLCK, ticket, false) == 0) asked = nowNs();
            else {
                failed = errno != EAGAIN && errno != EACCES;
                ticket = -1;
            }
        }
        lockByte(probe, F_UNLCK, kDrawByte, false);
        if (failed) return Unusable();
        return ticket >= 0 ? Got::Held : Got::Unavailable;
    }

    void LetTicketGo() {
        if (fd >= 0 && ticket >= 0) lockByte(fd, F_UNLCK, ticket, false);
        ticket = -1;
    }

    // Gets the turn from the kernel (no other thread of the process is at it).
    Got TakeFromKernel(store_wait::Wait& wait, bool& waited) {
        if (!Open()) return Got::Unavailable;
        int64_t asked = 0;
        const Got drawn = Draw(wait, waited, asked);
        if (drawn != Got::Held) return drawn;
        for (;;) {
            const Found before = highest(fd, kFirstTicket, ticket);
            if (before.kind == Found::None) break;
            if (before.kind != Found::Instance) {
                LetTicketGo();
                return before.kind == Found::Failed ? Unusable() : Got::Unavailable;
            }
            // Its byte is let go as its holder writes and lets the turn go, gives up or ends.
            const Got got = Block(before.at, wait, waited);
            if (got != Got::Held) {
                LetTicketGo();
                return got;
            }
            lockByte(probe, F_UNLCK, before.at, false);
        }
        std::function<void(int64_t, int64_t)> observer;
        {
            std::lock_guard<std::mutex> lock(takenMutex);
            observer = takenObserver;
        }
        if (observer) observer(asked, nowNs());
        return Got::Held;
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

Turn::Got Turn::Take(store_wait::Wait& wait, bool* waitedOut) {
    bool waited = false;
    if (waitedOut) *waitedOut = false;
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
        // Another thread of the process is getting it.
        lock.unlock();
        const bool goOn = wait.Pause(kThreadLook);
        lock.lock();
        if (!goOn && s.taking) return wait.GivenUp() ? Got::GivenUp : Got::TimedOut;
    }
    if (s.unusable) return Got::Unavailable;
    s.taking = true;
    lock.unlock();
    const Got got = s.TakeFromKernel(wait, waited);
    lock.lock();
    s.taking = false;
    if (got == Got::Held) {
        s.holders = 1;
        held_ = true;
    }
    if (waitedOut) *waitedOut = waited;
    return got;
}

void Turn::Give() {
    if (!held_) return;
    held_ = false;
    Shared& s = *shared_;
    std::lock_guard<std::mutex> lock(s.m);
    if (--s.holders == 0) s.LetTicketGo();
}

void SetTakenObserver(std::function<void(int64_t, int64_t)> observer) {
    std::lock_guard<std::mutex> lock(takenMutex);
    takenObserver = std::move(observer);
}

}  // namespace write_turn
