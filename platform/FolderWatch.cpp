#include "platform/FolderWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kFileEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kLostTrack = IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

// statfs f_type of the file systems a program folder lives on locally (linux/magic.h): ext2/3/4,
// xfs, btrfs, tmpfs, f2fs, FAT, exFAT, NTFS (both drivers), ZFS, bcachefs, JFS, ReiserFS.
// A file system not listed here (NFS, SMB/CIFS, FUSE, 9p, Ceph, AFS ...) is taken as one that
// others may change unseen.
constexpr long long kLocalTypes[] = {0xEF53,     0x58465342, 0x9123683E, 0x01021994, 0xF2F52010,
                                     0x4d44,     0x2011BAB0, 0x7366746E, 0x5346544E, 0x2FC12FC1,
                                     0xCA451A4E, 0x3153464A, 0x52654973};

std::optional<long long> systemTypeOf(const std::string& folder) {
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return std::nullopt;
    return static_cast<long long>(fs.f_type);
}

FolderWatch::TypeOf& typeOfSeam() {
    static FolderWatch::TypeOf f;
    return f;
}

}  // namespace

void FolderWatch::SetFileSystemTypeOf(TypeOf typeOf) { typeOfSeam() = std::move(typeOf); }

bool FolderWatch::LocalFileSystem(long long type) {
    return std::find(std::begin(kLocalTypes), std::end(kLocalTypes), type) != std::end(kLocalTypes);
}

bool FolderWatch::OnLocalFileSystem(const std::string& folder) {
    const std::optional<long long> type = typeOfSeam() ? typeOfSeam()(folder) : systemTypeOf(folder);
    return type && LocalFileSystem(*type);
}

bool FolderWatch::Start(const std::string& folder) {
    Stop();
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    if (inotify_add_watch(fd, folder.c_str(), kFileEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    folder_ = folder;
    // The folder's own name, without a trailing '/', which would make lstat follow a link.
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    struct stat st {};
    local_ = ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && OnLocalFileSystem(folder);
    return true;
}

void FolderWatch::Stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    local_ = false;
    folder_.clear();
}

bool FolderWatch::Changes(std::vector<std::string>& names) {
    names.clear();
    if (fd_ < 0) return false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return true;  // nothing more waiting
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->mask & kLostTrack) {
                Stop();
                return false;
            }
            if (e->len > 0) names.emplace_back(e->name, strnlen(e->name, e->len));
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    Stop();
    return false;
}
