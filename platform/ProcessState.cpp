#include "platform/ProcessState.h"

#include <signal.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string_view>

namespace process_state {

namespace {

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool hasLine(const std::string& path, std::string_view wanted) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line == wanted) return true;
    return false;
}

}  // namespace

bool Frozen(pid_t pid, const std::string& root) {
    // Each line: "hierarchy:controllers:path"; the second version's is "0::path".
    std::ifstream cgroups(root + "proc/" + std::to_string(pid) + "/cgroup");
    for (std::string line; std::getline(cgroups, line);) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
        std::stringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');)
            if (name == "freezer") {
                const std::string state = firstLine(root + "sys/fs/cgroup/freezer" + path + "/freezer.state");
                if (state == "FROZEN" || state == "FREEZING") return true;
            }
        if (line.compare(0, first, "0") == 0 && controllers.empty())
            for (const char* mount : {"sys/fs/cgroup", "sys/fs/cgroup/unified"})
                if (hasLine(root + mount + path + "/cgroup.events", "frozen 1")) return true;
    }
    return false;
}

Look Of(pid_t pid) {
    Look look;
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) {
        look.known = look.gone = true;
        return look;
    }
    // "pid (name) state ppid ...": the name may hold anything, so the fields follow its last ')'.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return look;
    std::istringstream fields(stat.substr(close + 1));
    std::string state, skip;
    long long user = 0, system = 0;
    fields >> state;
    // ppid, pgrp, session, tty, tpgid, flags and four counts of faults, then the CPU times.
    for (int i = 0; i < 10; ++i) fields >> skip;
    if (!(fields >> user >> system) || state.size() != 1) return look;
    look.known = true;
    switch (state[0]) {
    case 'Z':
    case 'X':
    case 'x':
        look.gone = true;
        break;
    case 'T':
    case 't':
        look.stopped = true;
        break;
    case 'R':
        look.running = true;
        break;
    default:
        break;
    }
    look.cpu = user + system;
    look.frozen = !look.gone && Frozen(pid);
    return look;
}

}  // namespace process_state
