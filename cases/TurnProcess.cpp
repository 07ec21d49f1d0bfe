/*
 * Answers the turn's questions about another process from what /proc shows at this moment: StateOf
 * folds process_state's look into three states, and HoldsOpen walks the process's open descriptors
 * for one on the given file.
 */
#include "cases/TurnProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/ProcessState.h"

namespace turn_process {

namespace {

std::string procPath(pid_t pid, const char* what) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), what);
    return path;
}

}  // namespace

// A process frozen by the cgroup freezer counts as Stopped too, so the turn passes it over like
// one held by a debugger.
State StateOf(pid_t pid) {
    const process_state::Look look = process_state::Of(pid);
    if (look.gone) return State::Gone;
    return look.stopped || look.frozen ? State::Stopped : State::Runs;
}

Opens HoldsOpen(pid_t pid, dev_t device, ino_t inode) {
    const int folder = ::open(procPath(pid, "fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Unseen rather than HoldsNot: an unreadable fd folder says nothing either way.
    if (folder < 0) return Opens::Unseen;
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return Opens::Unseen;
    }
    Opens found = Opens::HoldsNot;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        // As cached: a file on a network mount that does not answer holds up no look.
        struct statx st {};
        // Each fd entry is followed to the open file; a failed statx, as for an fd closed
        // meanwhile, just counts as no match.
        if (::statx(::dirfd(dir), e->d_name, AT_STATX_DONT_SYNC, STATX_INO, &st) == 0 && st.stx_ino == inode &&
            ::makedev(st.stx_dev_major, st.stx_dev_minor) == device) {
            found = Opens::Holds;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace turn_process
