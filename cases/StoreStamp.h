// TStoreStamp: which store file a caller's case ids were read from. An id means a case only within
// one file: a compaction renumbers the cases and a restore puts another file's cases under the same
// ids, each by putting a new file at the path, and another program may write a copy over the file.
// A save, delete or move by id carries the stamp of the file its id was read from and is refused
// when the file at the path is another one now.
//
// A stamp is the file's device and inode, and a mark: the row id of case_extra's row, which no
// reader of the columns sees, set at random in every file the program makes whole (a new store, a
// compaction, a restore, a backup). The mark tells two files apart when a new file has been given
// an old one's inode, or when a copy was written over the file in place.
#pragma once

#include <sys/types.h>

#include "cases/SqlDb.h"

struct TStoreStamp {
    dev_t device = 0;
    ino_t inode = 0;
    long long mark = 0;

    // False for the stamp of no file (the store could not be opened).
    bool Valid() const { return inode != 0; }
    bool operator==(const TStoreStamp&) const = default;
};

namespace store_stamp {

// What a by-id write says when it is refused.
inline constexpr const char* kReplacedMessage = "案例数据已被另一个打开的软件更新，请重新打开这个案例！";

// The mark of the file a connection has open; false when it cannot be read.
bool ReadMark(sqldb::Connection& c, long long* mark);
// Gives the file a new mark (in the caller's transaction when one is open).
bool NewMark(sqldb::Connection& c);
// The same on a database file.
bool NewMark(const std::string& path, std::string* error);

}  // namespace store_stamp
