// The files SQLite keeps beside a database file, named by the database's path and a suffix: its
// rollback journal, its write-ahead log and the log's shared index. Whatever removes, replaces or
// checks a database file treats them with it.
#pragma once

namespace sqldb {

inline constexpr const char* kJournalSuffix = "-journal";
inline constexpr const char* kWalSuffix = "-wal";
inline constexpr const char* kShmSuffix = "-shm";
inline constexpr const char* kSideFileSuffixes[] = {kJournalSuffix, kWalSuffix, kShmSuffix};

}  // namespace sqldb
