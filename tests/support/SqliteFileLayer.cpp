#include "tests/support/SqliteFileLayer.h"

#include <sqlite3.h>

namespace sqlite_file_layer {

namespace {

sqlite3_vfs* base = nullptr;
sqlite3_vfs layer;
sqlite3_io_methods methods;
Watch watched;

// The file SQLite sees: ours, with the base layer's file right after it.
struct File {
    sqlite3_file file;
    std::atomic<long>* reads;  // the counter of its reads, or none
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->Real(); }

void changing() {
    if (watched.changing) watched.changing();
}

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
    if (std::atomic<long>* reads = reinterpret_cast<File*>(f)->reads) ++*reads;
    return real(f)->pMethods->xRead(real(f), b, n, at);
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    changing();
    return real(f)->pMethods->xWrite(real(f), b, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    changing();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    changing();
    return real(f)->pMethods->xSync(real(f), flags);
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

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->file.pMethods = nullptr;
    file->reads = name && watched.readsOf ? watched.readsOf(name) : nullptr;
    const int rc = base->xOpen(base, name, file->Real(), flags, outFlags);
    if (file->Real()->pMethods) file->file.pMethods = &methods;
    return rc;
}
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    changing();
    return base->xDelete(base, name, syncDir);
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

}  // namespace sqlite_file_layer
