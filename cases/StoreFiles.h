// File work of the case store's whole-store operations: durable copies and renames, database copies
// through SQLite, the check of a database before it replaces the live one, and the remark folder.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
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
// The move of Replace without the flush (from has been flushed); reason takes the system's text.
bool Rename(const std::string& from, const std::string& to, std::string* reason);

// Which file a name stands for: its device and inode.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};
// The file at a path (a link itself, not what it points to); none when there is nothing there.
std::optional<FileId> FileIdOf(const std::string& path);

// A folder held open from the start of whole-store work to its end, so the work ends in the folder it
// began in even when the program folder is moved away and another (a copy) put at its path: the
// work's files are renamed through the handle, and only while the folder is still the one at its
// path and each file is the one the work made (by FileId). Work that fills files by path checks
// both right before its renames and fails, changing nothing, when either does not hold.
class HeldFolder {
public:
    explicit HeldFolder(std::string path);
    ~HeldFolder();
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    // False, with why in Error, when the folder could not be opened.
    bool Held() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }
    const std::string& Path() const { return path_; }
    // Whether the folder at the path is still this one; false with why saying so when not.
    bool AtPath(std::string* why) const;
    // The file a name in the folder stands for (not following a link); none when there is none.
    std::optional<FileId> IdOf(const std::string& name) const;
    // Whether name in the folder is the file expected; false with why saying so when not.
    bool Is(const std::string& name, const std::optional<FileId>& expected, std::string* why) const;
    // Flushes the file name stands for to the disk, when it is the one expected; false with why.
    bool SyncFile(const std::string& name, const FileId& expected, std::string* why) const;
    // Moves from over to in the folder into (this one or another held folder), in one step, and
    // flushes the folders' entries; false with reason (the system's text) when the move fails.
    bool Rename(const std::string& from, const HeldFolder& into, const std::string& to, std::string* reason) const;
    // Removes what name stands for in the folder, a folder with everything in it, never following a
    // link; true when nothing is left at the name. The same for a database with its journal.
    bool Remove(const std::string& name) const;
    void RemoveDatabase(const std::string& name) const;

private:
    std::string path_;
    int fd_ = -1;
    std::string error_;
};

// The work files of whole-store work beside the live database dbPath (dat/Terav.db): a compaction's
// new database, and a restore's copy of the backup's database, staged there until it is checked.
std::string CompactionWorkPath(const std::string& dbPath);
std::string RestoreStagedPath(const std::string& dbPath);
// The file a copy to target is made in before it takes target's name.
std::string PartPath(const std::string& target);

// Copies the open database into a new file at target (replaced when present) through SQLite's backup,
// so a copy taken while others write is a consistent one. False with SQLite's text in error.
bool CopyDatabase(sqlite3* source, const std::string& target, std::string* error);
// The same from a file, opened read-only.
bool CopyDatabaseFile(const std::string& source, const std::string& target, std::string* error);
// Whether the case tables of an open database are plain tables (each may be missing): true when they
// are; false with why saying why not, or, with unread set, with SQLite's text when the schema cannot
// be read. Views,
// virtual tables, computed columns, CHECK constraints, expression defaults, and indexes on
// expressions or partial ones are refused, none of which the program makes: a few bytes of such a
// file can make every read or write compute gigabytes. Only the schema is read.
bool CheckCaseTables(sqlite3* db, std::string* why, bool* unread = nullptr);
// The same, and no table of the file at all holds such expressions (an integrity check would
// evaluate them for every row).
bool CheckSchema(sqlite3* db, std::string* why);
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
// A lock file removed or replaced while it is held would let a second holder lock the new file at
// the path, so the holder also locks the folder above the lock file's folder (the program folder,
// which cannot be removed while the data are in it; dat/ itself is the settings files' lock), and
// a file locked after it left the path is let go and the one at the path locked instead. Where
// folders take no locks (a network file system) the file's lock stands alone.
class DataLock {
public:
    explicit DataLock(std::string lockPath) : path_(std::move(lockPath)) {}
    ~DataLock();
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    // Waits up to waitMs for the lock; true once it is held. A lock file this user may only read, or
    // one on a read-only mount, is locked through a read-only open. False when another holder kept
    // it all that time (Busy), or when it cannot be taken at all (Error says why): the lock file is
    // a link, a folder or a file this user may not open, the folder takes no new file, or the file
    // system has no locks. Work that needs the lock must not run without it.
    bool Acquire(int waitMs);
    bool Held() const { return held_; }
    bool Busy() const { return busy_; }
    const std::string& Error() const { return error_; }

private:
    // Error says why: cause, or the system's cause of errno.
    bool Fail(const char* cause = nullptr);
    // Opens the lock file (never through a link, never a pipe's blocking open); false when it is no
    // usable file.
    bool OpenFile();
    // Whether the file fd_ has open is the one at the path.
    bool AtPath() const;
    // The folder's lock: 1 taken, 0 another holder has it, -1 folders take no locks here.
    int LockFolder();
    std::string path_;
    int fd_ = -1;
    int folderFd_ = -1;
    bool held_ = false;
    bool busy_ = false;
    std::string error_;
};

// Names of the remark files (".rtf", any case) in a folder, sorted; empty when there is none.
std::vector<std::string> RemarkFiles(const std::string& folder);
// Removes a folder with everything in it; true when it is gone.
bool RemoveFolder(const std::string& folder);

}  // namespace store_files
