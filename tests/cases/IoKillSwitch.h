// A stand-in for SQLite's file layer in the data-safety driver that counts every step which changes a
// file (a write, a truncation, a flush, a removal) and, when asked, ends the process with SIGKILL just
// before step n: the moments at which a kill can leave the files in different states, placed exactly
// whatever the machine's load. As a power cut, it first undoes what was not yet flushed.
#pragma once

namespace io_kill_switch {

// Makes the counting layer SQLite's default. killAt > 0: the process is killed before that step;
// cutPower: with what every file had changed since its last flush undone, as a power cut leaves it.
void Install(long killAt, bool cutPower = false);
// The steps counted so far.
long Steps();

}  // namespace io_kill_switch
