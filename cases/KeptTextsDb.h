// The database of kept remark texts, dat/Terav_f.db beside the case database: one row a remark stem
// with the identity the remark file had when it was read and the file's plain text. It is only ever
// a copy of what the remark files say, so anything at its name that is not such a database (another
// table, damaged pages, a link, a pipe) holds nothing the program needs and is removed.
//
// The store writes it only attached to its own connection as "kept", inside a write transaction of
// the case database, so a case's row and its kept text change in one commit, which leaves no case
// gone with its text kept: a process killed at any moment leaves both files as before the commit, both
// as after it, or (in WAL mode) the text dropped with the case still there, which a search reads
// afresh.
// - On a local file system the file is in WAL mode. SQLite then writes the kept file's part of the
//   commit (WAL frames and their commit mark) before the case database's commit, and the commit costs
//   the kept file no flush. After every commit the WAL is copied into the file and emptied: a
//   dropped text's page is overwritten in the file (secure_delete), and no older copy of it
//   stays in the WAL. That copy flushes the WAL before it and the file after it, so a power cut
//   damages nothing; it can lose the last commits' frames, and a drop lost so leaves a row no case
//   names, which the next search drops, as it drops those of cases another program deleted.
// - On a network file system (where a WAL's shared memory does not reach the other machines) it is in
//   the rollback journal's delete mode, and SQLite commits both files through a super-journal.
// The searches read the file on a connection of their own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cases/SqlDb.h"
#include "platform/FileIdentity.h"

namespace kept_texts_db {

// The file beside the case database dbPath: the same folder, "Terav_f.db".
std::string PathFor(const std::string& dbPath);

enum class State {
    None,     // no file at the name, or an empty database
    Ours,     // the table of kept texts and nothing else
    Damaged,  // anything else at the name: its rows (if any) are not used, and the file is removed
    Foreign,  // a folder with files in it: left alone; the searches go without kept texts
};

// Reads every row of the file at path on a connection of its own (which also rolls back a journal a
// killed writer left), in the order of the stems; each may refuse one (false: the file counts as
// Damaged), and its views last until the next row. Ours when every row was read; Damaged also for a
// value of another type, a stem that is no plain file name or one out of order, which only damage
// makes.
using EachRow = std::function<bool(std::string_view stem, const FileIdentity& id, std::string_view text)>;
State Read(const std::string& path, const EachRow& each);

// Removes the file (and its journal) when it is no folder with files in it; false when something of
// it stays.
bool Remove(const std::string& path);
// Removes the kept file of older versions beside the case database, dat/Terav_f.idx, and the work
// files they may have left (dat/Terav_f.idx.<random>.tmp).
void RemoveOlderFiles(const std::string& dbPath);

// ---- On the store's connection ----

// Attaches the file at path as "kept" (outside any transaction): Ours or None when it is attached
// (None: an empty database, which create = true also makes when there is no file), Damaged or
// Foreign when it is not. A file that cannot be put in the mode its file system takes is Damaged.
// In WAL mode the connection copies the WAL into the file (and empties it) only after each of its
// commits while the file is attached, flushing before and after the copy, and once here, for the
// frames of a writer killed before its copy.
State Attach(sqldb::Connection& c, const std::string& path, bool create);
void Detach(sqldb::Connection& c);
bool Attached(sqldb::Connection& c);
// Whether the attached file is no longer the one at its path (removed or replaced since it was
// attached): a write would go to a file nobody reads again.
bool Moved(sqldb::Connection& c);
// What the attached file holds now; read under the write lock, it is what the commit will change.
State Shape(sqldb::Connection& c);
// SQLite's check of every page of the attached file (damage the rows read well with can make a
// write in it damage more): a few milliseconds a thousand rows.
bool Sound(sqldb::Connection& c);
// Makes the table in an empty attached file, inside the caller's write transaction.
bool Create(sqldb::Connection& c);
// Writes or drops the row of a stem; SQLite's result code.
int Put(sqldb::Connection& c, std::string_view stem, const FileIdentity& id, std::string_view text);
int Drop(sqldb::Connection& c, std::string_view stem);
// Every stem with a row; false when the read fails.
bool Stems(sqldb::Connection& c, std::vector<std::string>& stems);

}  // namespace kept_texts_db
