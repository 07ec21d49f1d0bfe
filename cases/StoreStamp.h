// TStoreStamp: which store file a caller's case ids were read from, and TCaseIdentity: which case an
// id stood for. An id means a case only within one file: a compaction renumbers the cases and a
// restore puts another file's cases under the same ids, each by putting a new file at the path, and
// another program may write a copy over the file, an older copy of the file itself among them.
// A save, delete or move by id carries both and is refused when the file at the path is another one
// now, or when the row under the id is no longer that case.
//
// A stamp is the file's device and inode, and a mark: the row id of case_extra's row, which no
// reader of the columns sees, set at random in every file the program makes whole (a new store, a
// compaction, a restore, a backup). The mark tells two files apart when a new file has been given
// an old one's inode, or when a copy was written over the file in place. An older copy of the file
// itself carries the same mark: its last id, lower than the stamp's, or a row that is another case
// under the id (the ids handed out again since) tells it.
#pragma once

#include <sys/types.h>

#include <string>

#include "cases/SqlDb.h"

struct TRecordData;

struct TStoreStamp {
    dev_t device = 0;
    ino_t inode = 0;
    long long mark = 0;
    // The file's last id given out when the stamp was taken; it only ever grows in one file.
    long long lastId = 0;

    // False for the stamp of no file (the store could not be opened).
    bool Valid() const { return inode != 0; }
    // Whether both stamps are of one file; cases may have been added between them.
    bool SameFile(const TStoreStamp& o) const { return device == o.device && inode == o.inode && mark == o.mark; }
};

// The case a row was when its id was read: its name and remark stem, as a load reads them. The stem
// names the case's remark file, so two cases of one program folder never share it.
struct TCaseIdentity {
    std::string name;
    std::string remarkFile;

    static TCaseIdentity Of(const TRecordData& record);
    bool operator==(const TCaseIdentity&) const = default;
};

namespace store_stamp {

// What a by-id write says when it is refused: the row under the id is another case, or none (the
// case was deleted) in the file the caller read.
inline constexpr const char* kReplacedMessage = "案例数据已被另一个打开的软件更新，请重新打开这个案例！";
inline constexpr const char* kDeletedMessage = "这个案例已被另一个打开的软件删除！";

// The mark and the last id of the file a connection has open; false when they cannot be read.
bool ReadMark(sqldb::Connection& c, long long* mark, long long* lastId);
// Gives the file a new mark (in the caller's transaction when one is open).
bool NewMark(sqldb::Connection& c);
// The same on a database file.
bool NewMark(const std::string& path, std::string* error);

}  // namespace store_stamp
