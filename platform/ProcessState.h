// What the system says of a process, read from Linux's /proc: whether it is there, stopped (a stop
// signal, a debugger) or frozen (a desktop's suspension of an application through the cgroup freezer,
// which /proc shows as a sleep), whether it runs now, and the CPU time all its threads have taken. A
// process that runs or takes CPU time is at work, however long it takes to answer, on a machine as
// loaded as may be; one that does neither is idle, or waits for something that does not come.
#pragma once

#include <sys/types.h>

namespace process_state {

struct Look {
    bool known = false;    // the system could be asked about it
    bool gone = false;     // there is no such process, or it has ended
    bool stopped = false;
    bool frozen = false;
    bool running = false;  // running, or ready to run as soon as it gets a core
    long long cpu = 0;     // clock ticks of CPU time, of all its threads
};

Look Of(pid_t pid);

// The cgroup freezer holds the process, or has been asked to: the first version's freezer.state says
// FROZEN or FREEZING, or the second version's cgroup.freeze says 1 or its cgroup.events "frozen 1".
// False where the system does not tell: no such hierarchy mounted here, or the process's cgroup outside
// what this process's cgroup namespace shows.
bool Frozen(pid_t pid);

}  // namespace process_state
