#include "platform/ProcessState.h"

#include <signal.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileWrite.h"

namespace process_state {

namespace {

std::vector<std::string_view> split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    for (size_t at = 0;;) {
        const size_t end = text.find(by, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

bool listHas(std::string_view list, std::string_view item) {
    for (std::string_view part : split(list, ','))
        if (part == item) return true;
    return false;
}

// A path of mountinfo, whose spaces, tabs, newlines and backslashes are written as octal escapes.
std::string unescaped(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Where a cgroup hierarchy is mounted here: the folder, and the hierarchy's path it shows.
struct Hierarchy {
    std::string folder, root;
};

// The v2 hierarchy (freezer false), or the v1 hierarchy of the freezer, as this process's mounts
// show it; an empty folder when it is not mounted.
Hierarchy mountOf(const std::string& mountinfo, bool freezer) {
    for (std::string_view line : split(mountinfo, '\n')) {
        // "id parent major:minor root mount-point options [optional...] - type source super-options"
        const size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) continue;
        const std::vector<std::string_view> before = split(line.substr(0, dash), ' ');
        const std::vector<std::string_view> after = split(line.substr(dash + 3), ' ');
        if (before.size() < 5 || after.size() < 3) continue;
        const bool match = freezer ? after[0] == "cgroup" && listHas(after[2], "freezer") : after[0] == "cgroup2";
        if (match) return {unescaped(before[4]), unescaped(before[3])};
    }
    return {};
}

// The file of a cgroup at path (as /proc/<pid>/cgroup shows it) in the hierarchy; empty when the
// mount shows no such cgroup.
std::string fileOf(const Hierarchy& h, std::string_view path, const char* name) {
    if (h.folder.empty() || path.empty() || path[0] != '/' || path.rfind("/..", 0) == 0) return {};
    std::string_view within = path;
    if (h.root != "/") {
        if (path.rfind(h.root, 0) != 0 || (path.size() > h.root.size() && path[h.root.size()] != '/')) return {};
        within = path.substr(h.root.size());
    }
    std::string file = h.folder;
    if (!within.empty() && within != "/") file += within;
    return file + "/" + name;
}

std::string contentOf(const std::string& path) {
    std::string bytes;
    if (path.empty() || !file_write::readFile(path, &bytes)) bytes.clear();
    return bytes;
}

}  // namespace

bool Frozen(pid_t pid) {
    const std::string groups = contentOf("/proc/" + std::to_string(pid) + "/cgroup");
    if (groups.empty()) return false;
    const std::string mountinfo = contentOf("/proc/self/mountinfo");
    for (std::string_view line : split(groups, '\n')) {
        // "hierarchy-id:controllers:path"; the v2 hierarchy is "0::path".
        const size_t first = line.find(':'), second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view id = line.substr(0, first), controllers = line.substr(first + 1, second - first - 1),
                               path = line.substr(second + 1);
        if (id == "0" && controllers.empty()) {
            const Hierarchy v2 = mountOf(mountinfo, false);
            const std::string events = contentOf(fileOf(v2, path, "cgroup.events"));
            if (events.find("\nfrozen 1") != std::string::npos || events.rfind("frozen 1", 0) == 0) return true;
            if (contentOf(fileOf(v2, path, "cgroup.freeze")).rfind("1", 0) == 0) return true;
        } else if (listHas(controllers, "freezer")) {
            const std::string state = contentOf(fileOf(mountOf(mountinfo, true), path, "freezer.state"));
            if (state.rfind("FROZEN", 0) == 0 || state.rfind("FREEZING", 0) == 0) return true;
        }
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
    const std::string stat = contentOf("/proc/" + std::to_string(pid) + "/stat");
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
        // A frozen process shows as one that waits (D under the first version's freezer, S under the
        // second's).
        look.frozen = Frozen(pid);
        break;
    }
    look.cpu = user + system;
    return look;
}

}  // namespace process_state
