// The turn of the program's instances at writing the case file: a writer first takes a lock on a
// byte of dat/Terav.turn, and only then SQLite's write lock ("begin immediate"), so writers wait in
// the kernel and the one waiting is woken the moment the lock is let go. SQLite's own waiting only
// tries again after a pause (up to 100 ms), so an instance that lets go and writes again a few
// milliseconds later would keep the lock from one that waits, and so it would here too, as the
// kernel wakes a waiter but lets whoever runs first take the lock. So every instance that asks for the
// turn is seen asking (a second byte, held shared until it has the turn), and one that finds another
// asked before it, with the turn free, lets that one have it first. A read that finds the file locked
// by another instance's write passes through the same queue (sqldb::Connection), so it is let in
// between that instance's writes instead of finding the lock taken at every try.
//
// The locks are the kernel's open-file-description locks: they belong to the open file, so the
// system drops them when a process ends however it ends, and two opens of the file exclude each
// other even in one process. Within one process all connections share one turn (a writer there
// whose process already has it goes on at once): writes of one instance are kept apart by SQLite's
// lock as before, and no write can wait for a turn its own thread holds. Where no turn can be taken
// (the file cannot be made or opened for writing, the file system takes no such locks) writers go
// on without one: SQLite's lock still keeps every write whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace write_turn {

// The file whose locks order the writes of a case file at dbPath; empty for a file that takes no
// turns: only the program's own store, dat/Terav.db, does (work files and the user's exports are
// written by one instance alone, and no lock file should appear beside them).
std::string PathFor(const std::string& dbPath);

class Turn {
public:
    explicit Turn(std::string path);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    enum class Got { Held, Unavailable, TimedOut };
    // Waits for the turn until deadline: Held once it is this one's; Unavailable when no turn can
    // be taken here (go on without it); TimedOut when another instance kept it all that time.
    // While it waits it tells sqldb's wait observers, as SQLite's waits do. waited, when given, says
    // whether it had to wait for another instance.
    Got Take(std::chrono::steady_clock::time_point deadline, bool* waited = nullptr);
    // Lets go of a turn Take gave (nothing when it gave none).
    void Give();
    bool Held() const { return held_; }

    // The process's state of one turn file, shared by every Turn on it.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    bool held_ = false;
};

// Tests: called in the taking thread each time this process takes the turn from the kernel, with
// the times (steady clock, nanoseconds) from which the others saw it asking and at which it had the
// turn; the second is read while the turn is held, so the times of all instances show the order
// they had it in. An empty function stops it.
void SetTakenObserver(std::function<void(int64_t beganNs, int64_t takenNs)> observer);

}  // namespace write_turn
