/*
 * Counts each file-changing step the installed SQLite layer reports, and once the count reaches
 * killAt ends the process with SIGKILL, first undoing unflushed changes for a power cut.
 */
#include "tests/cases/IoKillSwitch.h"

#include <signal.h>

#include <atomic>

#include "tests/support/SqliteFileLayer.h"

namespace io_kill_switch {

namespace {

std::atomic<long> steps{0};
long killAt = 0;
bool powerCut = false;

void step() {
    const long n = ++steps;
    // A killAt of zero or below never kills; with killAt 3, the third counted step kills.
    if (killAt <= 0 || n < killAt) return;
    if (powerCut) sqlite_file_layer::UndoUnflushed();
    raise(SIGKILL);
}

}  // namespace

void Install(long at, bool cutPower) {
    killAt = at;
    powerCut = cutPower;
    sqlite_file_layer::Install("io-kill-switch", {nullptr, step, cutPower});
}

long Steps() { return steps; }

}  // namespace io_kill_switch
