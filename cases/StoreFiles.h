// File work of the case store's whole-store operations: durable copies and renames, database copies
// through SQLite, the check of a database before it replaces the live one, and the remark folder.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace store_files {

// A message for the user with the detail (SQLite's or the file system's text) on a line of its own.
std::string WithDetail(const std::string& message, const std::string& detail);

// Flushes a file to the disk (after a write, before a rename). False, with the system's reason in
// error when given, when it cannot be opened or the flush fails: its bytes may not be on the disk.
bool SyncFile(const std::string& path, std::string* error = nullptr);
// The flush SyncFile makes of an open file (fsync); false with errno set on failure. Tests put a
// failing one in its place; an empty function restores fsync.
void SetFileFlush(std::function<bool(int fd)> flush);
// Flushes a folder's entries (after a rename); a folder's flush some file systems refuse is no failure.
bool SyncFolder(const std::string& folder);
// Writes everything still cached for the file system that holds the path to the disk: one call for
// thousands of files written just before, ahead of the commit that makes them part of the store.
bool SyncFileSystem(const std::string& path);
// Moves from over to (replacing it in one step) and makes the move durable. from is flushed first:
// when that fails, nothing moves and error (when given) says why.
bool Replace(const std::string& from, const std::string& to, std::string* error = nullptr);

// Copies the open database into a new file at target (replaced when present) through SQLite's backup,
// so a copy taken while others write is a consistent one. False with SQLite's text in error.
bool CopyDatabase(sqlite3* source, const std::string& target, std::string* error);
// The same from a file, opened read-only.
bool CopyDatabaseFile(const std::string& source, const std::string& target, std::string* error);
// Whether the case tables of an open database are plain tables without computed columns (each
// may be missing): 1 they are, 0 they are not (why says which), -1 the schema cannot be read (why
// takes SQLite's text). Views, virtual tables and computed columns are refused: a few bytes of
// such a file can make every read compute gigabytes.
int CheckCaseTables(sqlite3* db, std::string* why);
// A case database with plain case tables that passes SQLite's integrity check and holds both
// tables and the extra row; cases, when given, takes the number of its cases.
bool CheckDatabase(const std::string& path, std::string* error, long long* cases = nullptr);
// Removes a database file with its rollback journal (and any other sidecar).
void RemoveDatabase(const std::string& path);
// Opens the file and reads it, so a hot journal left by a writer that died is rolled back now.
bool SettleJournal(const std::string& path, std::string* error);

// The lock of whole-store work on one program folder's data (restore, compaction, imports, backups,
// deleting everything, the start-up's recovery and legacy conversion): an exclusive lock on a lock
// file in dat/, so no two of them run at once, not even in two program instances. The kernel
// releases it when the process ends however it ends, so a killed process leaves no stale lock.
// Ordinary saves do not take it. Two locks in one process exclude each other as well.
class DataLock {
public:
    explicit DataLock(std::string lockPath) : path_(std::move(lockPath)) {}
    ~DataLock();
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    // Waits up to waitMs for the lock. False only when another holder kept it all that time; a
    // lock file that cannot be opened at all (a folder nobody may write), or a file system without
    // locks, locks nothing and gives true.
    bool Acquire(int waitMs);
    bool Held() const { return held_; }

private:
    std::string path_;
    int fd_ = -1;
    bool held_ = false;
};

// Names of the remark files (".rtf", any case) in a folder, sorted; empty when there is none.
std::vector<std::string> RemarkFiles(const std::string& folder);
// Removes a folder with everything in it; true when it is gone.
bool RemoveFolder(const std::string& folder);

}  // namespace store_files
