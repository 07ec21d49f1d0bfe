/*
 * Watches one folder through a non-blocking inotify descriptor: Start opens it, Changes drains
 * every queued event into file names, and Stop closes it. Any event that means the kernel lost
 * track stops the watch, so the caller must Start again.
 */
#include "cases/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kFileEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// Events after which the watch no longer reports every change: a full queue, the folder gone,
// moved or unmounted, or the watch removed.
constexpr uint32_t kLostTrack = IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

}  // namespace

bool FolderWatch::Start(const std::string& folder) {
    Stop();
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return false;
    // IN_ONLYDIR makes a path that is not a folder fail here.
    if (inotify_add_watch(fd, folder.c_str(), kFileEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    folder_ = folder;
    return true;
}

void FolderWatch::Stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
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
            // Each record is the fixed header followed by len name bytes padded with nulls, which
            // is why strnlen is used above.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    Stop();
    return false;
}
