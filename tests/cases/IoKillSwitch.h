// A stand-in for SQLite's file layer in the data-safety driver that counts every step which changes a
// file (a write, a truncation, a flush, a removal) and, when asked, ends the process with SIGKILL just
// before step n: the moments at which a kill can leave the files in different states, placed exactly
// whatever the machine's load.
#pragma once

namespace io_kill_switch {

// Makes the counting layer SQLite's default. killAt > 0: the process is killed before that step.
void Install(long killAt);
// The steps counted so far.
long Steps();

}  // namespace io_kill_switch
