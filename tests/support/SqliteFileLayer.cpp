#include "tests/support/SqliteFileLayer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace sqlite_file_layer {

namespace {

sqlite3_vfs* base = nullptr;
sqlite3_vfs layer;
sqlite3_io_methods methods;
Watch watched;

// A file changed since its last flush: its bytes as of that flush, and which file it was, so one put
// at its path since (another inode) is left alone.
struct Unflushed {
    std::string path;
    bool changed = false;
    std::string flushed;
    dev_t device = 0;
    ino_t inode = 0;
};
std::mutex registryMutex;
std::vector<Unflushed> registry;  // by the index the open files keep; entries never go
// Held shared by every step as it passes through, and for good by UndoUnflushed.
std::shared_mutex steps;

// The file SQLite sees: ours, with the base layer's file right after it.
struct File {
    sqlite3_file file;
    std::atomic<long>* reads;  // the counter of its reads, or none
    int kept;                  // its entry in the registry, or -1
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->Real(); }

void changing() {
    if (watched.changing) watched.changing();
}

// Before a write or a truncation: the file's bytes as of its last flush, when not kept yet.
void keepFlushed(sqlite3_file* f) {
    const int kept = reinterpret_cast<File*>(f)->kept;
    if (kept < 0) return;
    std::lock_guard<std::mutex> lock(registryMutex);
    Unflushed& u = registry[static_cast<size_t>(kept)];
    if (u.changed) return;
    sqlite3_int64 size = 0;
    if (real(f)->pMethods->xFileSize(real(f), &size) != SQLITE_OK) return;
    u.flushed.assign(static_cast<size_t>(size), '\0');
    if (size > 0 && real(f)->pMethods->xRead(real(f), u.flushed.data(), static_cast<int>(size), 0) != SQLITE_OK) return;
    struct stat st {};
    if (::stat(u.path.c_str(), &st) != 0) return;
    u.device = st.st_dev;
    u.inode = st.st_ino;
    u.changed = true;
}

void flushed(sqlite3_file* f) {
    const int kept = reinterpret_cast<File*>(f)->kept;
    if (kept < 0) return;
    std::lock_guard<std::mutex> lock(registryMutex);
    Unflushed& u = registry[static_cast<size_t>(kept)];
    u.changed = false;
    u.flushed.clear();
}

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
    if (std::atomic<long>* reads = reinterpret_cast<File*>(f)->reads) ++*reads;
    return real(f)->pMethods->xRead(real(f), b, n, at);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    changing();
    std::shared_lock<std::shared_mutex> step(steps);
    keepFlushed(f);
    return real(f)->pMethods->xWrite(real(f), b, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    changing();
    std::shared_lock<std::shared_mutex> step(steps);
    keepFlushed(f);
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    changing();
    std::shared_lock<std::shared_mutex> step(steps);
    const int rc = real(f)->pMethods->xSync(real(f), flags);
    if (rc == SQLITE_OK) flushed(f);
    return rc;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); }
int xUnlock(sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); }
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int xFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p) { return real(f)->pMethods->xFetch(real(f), at, n, p); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); }

// The registry's entry of a path (made when there is none).
int keptEntry(const char* path) {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (size_t i = 0; i < registry.size(); ++i)
        if (registry[i].path == path) return static_cast<int>(i);
    Unflushed entry;
    entry.path = path;
    registry.push_back(std::move(entry));
    return static_cast<int>(registry.size() - 1);
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->file.pMethods = nullptr;
    file->reads = name && watched.readsOf ? watched.readsOf(name) : nullptr;
    file->kept = name && watched.keepFlushed ? keptEntry(name) : -1;
    const int rc = base->xOpen(base, name, file->Real(), flags, outFlags);
    if (file->Real()->pMethods) file->file.pMethods = &methods;
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    changing();
    std::shared_lock<std::shared_mutex> step(steps);
    const int rc = base->xDelete(base, name, syncDir);
    // Gone: nothing of it to put back.
    if (rc == SQLITE_OK && watched.keepFlushed) {
        std::lock_guard<std::mutex> lock(registryMutex);
        for (Unflushed& u : registry)
            if (u.path == name) u.changed = false;
    }
    return rc;
}

}  // namespace

void Install(const char* name, const Watch& watch) {
    watched = watch;
    base = sqlite3_vfs_find(nullptr);
    layer = *base;
    layer.zName = name;
    layer.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    layer.xOpen = xOpen;
    layer.xDelete = xDelete;
    methods = {3,         xClose,    xRead,   xWrite,     xTruncate,    xSync,   xFileSize,
               xLock,     xUnlock,   xCheckReservedLock, xFileControl, xSectorSize,
               xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch};
    sqlite3_vfs_register(&layer, 1);
}

void UndoUnflushed() {
    // Never let go: the caller ends the process, and no other thread's step may land after this.
    steps.lock();
    std::lock_guard<std::mutex> lock(registryMutex);
    for (const Unflushed& u : registry) {
        if (!u.changed) continue;
        const int fd = ::open(u.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_dev == u.device && st.st_ino == u.inode &&
            ::ftruncate(fd, static_cast<off_t>(u.flushed.size())) == 0) {
            size_t done = 0;
            while (done < u.flushed.size()) {
                const ssize_t n = ::pwrite(fd, u.flushed.data() + done, u.flushed.size() - done, static_cast<off_t>(done));
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
        }
        ::close(fd);
    }
}

}  // namespace sqlite_file_layer
