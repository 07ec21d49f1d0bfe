#include "platform/FileIdentity.h"

#include <ctime>

namespace {
int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }
}  // namespace

FileIdentity IdentityOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return IdentityOf(st);
}

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            nanoseconds(st.st_ctim), nanoseconds(st.st_mtim)};
}

bool IdentityIsSettled(const FileIdentity& id, int64_t takenNs) {
    // Every change stamps the change time with the clock at that moment, which no program can set: a
    // change after takenNs is stamped takenNs or later, unlike a change time from before it.
    return id.size < 0 || id.changeNs < takenNs;
}

int64_t CurrentTimeNs() {
    timespec t;
    clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return nanoseconds(t);
}
