// The turn of the program's instances at writing the case file: a writer first takes the turn, kept
// in the locks of dat/Terav.turn, and only then SQLite's write lock, so writers are served in the order
// they asked however many wait and however busy the machine is. Each that asks draws a ticket, the
// one past the highest ticket held, and holds a lock on the ticket's byte while it waits and writes;
// it has the turn once no lower ticket is held by an instance that runs, and until then waits in the
// kernel for the highest of them (only its successor waits on a byte, so letting go wakes exactly the
// one next in line). Drawing takes a moment under a lock of its own, so no two draw the same ticket.
// A reader that finds the file locked by another instance's write queues the same way
// (sqldb::Connection), so it is let in between that instance's writes.
//
// Every lock an instance takes names its process in where it lies, and an instance marks itself with
// a shared lock on a byte naming it for as long as it has the file open, so what is there tells the
// locks apart: a lock counts as an instance's only while the process it names marks itself, through
// an open of its own where the system shows the process's open files (cases/TurnProcess.h). An
// instance stopped (a debugger, a suspended terminal) or frozen (the cgroup freezer) keeps its place
// but is passed over while it is, by the one behind it, at once or at its next look at it (every
// 20 ms), so it costs the others no more than about a write's time; order is kept among the instances
// that run. A ticket naming no instance (no process, or one that is none: pid 1, the program holding
// the lock) is passed over alike. Any other lock met in the turn's bytes, and a draw held by no
// instance that runs, are another program's: writes then go on without the turn at once (SQLite's
// lock still keeps every write whole), as they do where no turn can be taken at all (the file cannot
// be made or opened for writing, the file system takes no such locks). A file that failed is tried
// again at the next write.
//
// The locks are the kernel's open-file-description locks: they belong to the open file, so the system
// drops them when a process ends however it ends, and a waiter that gives up or dies just lets its
// byte go. No byte of the file is ever written: a file that is not the program's own (a link to a
// user's file) keeps every byte.
//
// The kernel's wait runs on a thread of its own, so the waiting thread passes its time as every wait
// of the store does (cases/StoreWait.h): the window keeps painting, and 取消 or the end of the busy
// timeout ends the wait at once. Within one process all connections share one turn (a writer there
// whose process already has it goes on at once): writes of one instance are kept apart by SQLite's
// lock, and no write waits for a turn its own thread holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cases/StoreOutcome.h"

namespace store_wait {
class Wait;
}

namespace write_turn {

// The file whose locks order the writes of a case file at dbPath; empty for a file that takes no
// turns: only the program's own store, dat/Terav.db, does (work files and the user's exports are
// written by one instance alone, and no lock file should appear beside them).
std::string PathFor(const std::string& dbPath);

class Turn {
public:
    // apart: the turn through an open of the file of its own, as another instance takes it (tests);
    // otherwise through the process's one.
    explicit Turn(std::string path, bool apart = false);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    // Waits for the turn within wait. Done once the turn is this one's (Held), or when no turn can be
    // taken here and the write goes on without it (not Held); failed, saying so, when others kept it
    // all the wait's time; given up when the wait was. The first time it has to wait in the kernel it
    // tells sqldb's wait observers; waited, when given, says whether it did.
    TWriteResult Take(store_wait::Wait& wait, bool* waited = nullptr);
    // Lets go of a turn Take gave (nothing when it gave none).
    void Give();
    bool Held() const { return held_; }

    // The process's state of one turn file, shared by every Turn on it.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    bool held_ = false;
};

// Tests: told, in the taking thread, of the steps of this process taking the turn from the kernel.
struct Observer {
    // While it holds the draw, each time (a test stops the process there).
    std::function<void()> drawing;
    // Once it has the turn, with the times (steady clock, nanoseconds) at which it drew its ticket and
    // at which it had the turn. Both are read under a lock (the first while no other instance can
    // draw, the second while the turn is held), so the times of all instances show the order they
    // asked in and the order they had it in.
    std::function<void(int64_t askedNs, int64_t takenNs)> taken;
};
// An empty observer stops it.
void SetObserver(Observer observer);

}  // namespace write_turn
