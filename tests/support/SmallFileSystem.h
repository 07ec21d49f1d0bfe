// A small file system of a test's own: a tmpfs mounted in a mount namespace the test's thread enters
// (only root may), so no other process sees it but the ones the thread starts; unmounted at the end.
// Tests that need one skip, saying so, where it cannot be mounted.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class SmallFileSystem {
public:
    // size as mount takes it ("40k", "24m").
    SmallFileSystem(const std::string& at, bool readOnly, const std::string& size = "40k") : at_(at) {
        std::filesystem::create_directories(at);
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        mounted = ownNamespace &&
                  ::mount("none", at.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Writes a file of filler until the file system is full.
    void fill() const {
        std::ofstream out(at_ + "filler", std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 64 && out; ++i) out.write(block.data(), block.size()).flush();
    }
    // Takes all the room but about bytes with a filler file (replacing an earlier one).
    bool leaveFree(long long bytes) const {
        const std::string filler = at_ + "filler";
        ::unlink(filler.c_str());
        struct statvfs vfs {};
        if (::statvfs(at_.c_str(), &vfs) != 0) return false;
        const long long room = static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize) - bytes;
        if (room <= 0) return true;
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool ok = fd >= 0 && ::posix_fallocate(fd, 0, room) == 0;
        if (fd >= 0) ::close(fd);
        return ok;
    }
    // Mounts it again read-only, what it holds staying as it is.
    bool makeReadOnly() const {
        return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    bool mounted = false;

private:
    std::string at_;
};
