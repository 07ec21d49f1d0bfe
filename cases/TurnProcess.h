// What the system says of a process a lock of the write turn names (cases/WriteTurn.h): whether it runs,
// is stopped or is gone, and whether it holds a given file open. Read from /proc and the cgroup files
// at each look, never from a time, so the verdict is the same on a fast, a slow and a loaded machine.
#pragma once

#include <sys/types.h>

namespace turn_process {

// Runs also stands for a process that waits (as any process does), and for one the system says
// nothing of (no /proc to look at).
enum class State { Runs, Stopped, Gone };

// Stopped: by a stop signal or a debugger (/proc shows it T or t), or frozen by the cgroup freezer
// (platform/ProcessState.h), which /proc shows as no state of its own.
State StateOf(pid_t pid);

enum class Opens { Holds, HoldsNot, Unseen };
// Whether the process with this pid in this process's pid namespace holds the file (device, inode)
// open, as /proc/<pid>/fd shows it; Unseen where the system does not show it (another user's process,
// no /proc). Never waits on the files: each is looked up as the system has it cached.
Opens HoldsOpen(pid_t pid, dev_t device, ino_t inode);

}  // namespace turn_process
