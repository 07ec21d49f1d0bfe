// A cgroup of the freezer made for a test beside the test's own, as a desktop suspends an application:
// the v1 freezer's freezer.state or the v2 cgroup's cgroup.freeze. Usable only where this user may
// make one and move a process into it (root, or a delegated v2 subtree: Works); a test skips
// otherwise. The group is thawed and removed as the object goes, a process still in it moved back.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

class CgroupFreezer {
public:
    explicit CgroupFreezer(bool v2) : v2_(v2) {
        const std::string mount = mountPoint();
        const std::string own = ownGroup();
        if (mount.empty() || own.empty()) return;
        const std::string parent = mount + (own == "/" ? "" : own);
        static int made = 0;
        const std::string dir = parent + "/terav-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
        if (::mkdir(dir.c_str(), 0755) != 0) return;
        dir_ = dir;
        parent_ = parent;
    }
    ~CgroupFreezer() {
        if (dir_.empty()) return;
        Thaw();
        std::istringstream left(read(dir_ + "/cgroup.procs"));
        for (std::string pid; std::getline(left, pid);) write(parent_ + "/cgroup.procs", pid);
        ::rmdir(dir_.c_str());
    }
    CgroupFreezer(const CgroupFreezer&) = delete;
    CgroupFreezer& operator=(const CgroupFreezer&) = delete;

    bool Usable() const { return !dir_.empty(); }

    // Whether a process of this user's can be frozen here at all: a child that only waits, frozen in a
    // group of its own and let go.
    static bool Works(bool v2) {
        CgroupFreezer freezer(v2);
        int hold[2];
        if (!freezer.Usable() || ::pipe(hold) != 0) return false;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(hold[1]);
            char byte;
            (void)!::read(hold[0], &byte, 1);
            ::_exit(0);
        }
        ::close(hold[0]);
        const bool frozen = child > 0 && freezer.Freeze(child);
        freezer.Thaw();
        ::close(hold[1]);
        if (child > 0) ::waitpid(child, nullptr, 0);
        return frozen;
    }

    // Moves the process in and freezes the group; true once the system says it is frozen (a bound of a
    // minute only ends a test whose freeze never comes).
    bool Freeze(pid_t pid) {
        if (!write(dir_ + "/cgroup.procs", std::to_string(pid)) ||
            !write(dir_ + (v2_ ? "/cgroup.freeze" : "/freezer.state"), v2_ ? "1" : "FROZEN"))
            return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < until) {
            const std::string state = read(dir_ + (v2_ ? "/cgroup.events" : "/freezer.state"));
            if (v2_ ? state.find("frozen 1") != std::string::npos : state.rfind("FROZEN", 0) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Thaw() { write(dir_ + (v2_ ? "/cgroup.freeze" : "/freezer.state"), v2_ ? "0" : "THAWED"); }

private:
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static bool write(const std::string& path, const std::string& text) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        return written;
    }
    // Where the hierarchy is mounted ("cgroup2", or "cgroup" with the freezer among its options).
    std::string mountPoint() const {
        std::istringstream mounts(read("/proc/self/mounts"));
        for (std::string source, folder, type, options, rest; mounts >> source >> folder >> type >> options;) {
            std::getline(mounts, rest);
            if (v2_ ? type == "cgroup2" : type == "cgroup" && ("," + options + ",").find(",freezer,") != std::string::npos)
                return folder;
        }
        return {};
    }
    // This process's group in the hierarchy.
    std::string ownGroup() const {
        std::istringstream groups(read("/proc/self/cgroup"));
        for (std::string line; std::getline(groups, line);) {
            const size_t first = line.find(':'), second = line.find(':', first + 1);
            if (second == std::string::npos) continue;
            const std::string controllers = line.substr(first + 1, second - first - 1);
            if (v2_ ? line.rfind("0::", 0) == 0 : ("," + controllers + ",").find(",freezer,") != std::string::npos)
                return line.substr(second + 1);
        }
        return {};
    }

    bool v2_;
    std::string dir_, parent_;
};
