// File work of the case store's whole-store operations: durable copies and renames, database copies
// through SQLite, the check of a database before it replaces the live one, and the remark folder.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace store_files {

// Flushes a file or a folder entry to the disk (after a write, before and after a rename).
bool SyncFile(const std::string& path);
bool SyncFolder(const std::string& folder);
// Writes everything still cached for the file system that holds the path to the disk: one call for
// thousands of files written just before, ahead of the commit that makes them part of the store.
bool SyncFileSystem(const std::string& path);
// Moves from over to (replacing it in one step) and makes the move durable.
bool Replace(const std::string& from, const std::string& to);
// Copies a file through a work file beside the target, so a target never holds half a copy.
bool CopyFile(const std::string& from, const std::string& to);

// Copies the open database into a new file at target (replaced when present) through SQLite's backup,
// so a copy taken while others write is a consistent one. False with SQLite's text in error.
bool CopyDatabase(sqlite3* source, const std::string& target, std::string* error);
// The same from a file, opened read-only.
bool CopyDatabaseFile(const std::string& source, const std::string& target, std::string* error);
// A case database that passes SQLite's integrity check and holds both tables and the extra row.
bool CheckDatabase(const std::string& path, std::string* error);
// Removes a database file with its rollback journal (and any other sidecar).
void RemoveDatabase(const std::string& path);
// Opens the file and reads it, so a hot journal left by a writer that died is rolled back now.
bool SettleJournal(const std::string& path, std::string* error);

// Names of the remark files (".rtf", any case) in a folder, sorted; empty when there is none.
std::vector<std::string> RemarkFiles(const std::string& folder);
// Removes a folder with everything in it; true when it is gone.
bool RemoveFolder(const std::string& folder);

}  // namespace store_files
