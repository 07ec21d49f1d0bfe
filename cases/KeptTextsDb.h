// The database of kept remark texts, dat/Terav_f.db beside the case database: one row a remark stem
// with the identity the remark file had when it was read and the file's plain text, in a rowid table
// keyed by the id of the case that names the stem (the lowest, when several do): a text of a few
// kilobytes lies in its row's page, the texts of neighbouring cases on neighbouring pages, and a
// case's row is found and dropped through the table alone, whatever its cell says. It is only ever a copy
// of what the remark files say, so anything at its name that is not such a database (another table or
// an older layout, damaged pages, a link, a pipe) holds nothing the program needs and is removed.
//
// The store writes it on a connection of its own (Writer), only while it holds the case database's
// write lock, which every writer of the file takes first: a case's kept text is dropped in a commit of
// the kept file ahead of the case's own, so a process killed at any moment leaves no case gone with
// its text kept (it may leave the text dropped with the case still there, which a search reads afresh).
// - On a local file system the file is in WAL mode, its commits unflushed but for those that drop a
//   case's text, flushed (Flush) ahead of the case's own commit, so no power cut leaves a case gone
//   with its text kept. After each commit the WAL is copied into the file and emptied (Settle),
//   flushed before the copy and the file after it, so a dropped text's page is overwritten in the
//   file (secure_delete) and no older copy of it stays in the WAL, and a power cut damages nothing (it
//   can lose a search's last commits, which the next search makes again). The copy never waits: a
//   reader of another connection that still uses the WAL (a search, another program) keeps it from
//   being emptied, and the copy is owed, made again once the reader lets go. A copy that fails for
//   what the files hold (a WAL of another page size put beside it) says the file is damaged.
// - On a network file system (where a WAL's shared memory does not reach the other machines) it is in
//   the rollback journal's delete mode; a commit there that a reader holds up fails at once.
// The searches read the file on a connection of their own (Read).
#pragma once

#include <cstddef>
#include <cstdint>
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

// What a copy of the WAL into the file came to.
enum class Copy {
    Done,     // nothing is left in the WAL (or there is no WAL to copy)
    Owed,     // another connection still uses the WAL, or copies it now: to be tried again
    Damaged,  // the copy failed for what the file or its WAL holds
};

// Reads every row of the file at path on a connection of its own (which also rolls back a journal a
// killed writer left, and copies a WAL one left in, never waiting), in the table's order; each may
// refuse one (false: the file counts as Damaged), and its views last until the next row. Ours when
// every row was read; Damaged also for a value of another type, a stem that is no plain file name or
// a key no case can have, which only damage makes. Before the first row, sized (when given) is told
// the bytes of the file's pages as the read sees them, which bound the rows it can hold (kLeastRowBytes
// each at the least).
using EachRow = std::function<bool(std::string_view stem, const FileIdentity& id, std::string_view text)>;
State Read(const std::string& path, const EachRow& each, const std::function<void(int64_t bytes)>& sized = {});
inline constexpr int64_t kLeastRowBytes = 14;  // a cell's pointer, sizes, header and a one-byte stem

// Removes the file and its side files when it is no folder with files in it; false when something
// of it stays.
bool Remove(const std::string& path);
// Removes the kept file of older versions beside the case database, dat/Terav_f.idx, and the work
// files they may have left (dat/Terav_f.idx.<random>.tmp).
void RemoveOlderFiles(const std::string& dbPath);

// Whether the WAL beside the file holds anything (a copy may be owed).
bool WalHolds(const std::string& path);
// Copies the WAL into the file at path and empties it, on a connection of its own, never waiting.
Copy CopyIn(const std::string& path);

// The store's connection to the file, for its writes, each under the case database's write lock.
class Writer {
public:
    Writer() = default;
    ~Writer() { Close(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Opens the file at path in the mode its file system takes (create: an empty database made when
    // there is no file): Ours or None (an empty database) when open, Damaged or Foreign when not. A
    // file that cannot be put in that mode is Damaged.
    State Open(const std::string& path, bool create);
    void Close();
    bool IsOpen() const { return c_.IsOpen(); }
    // Whether the open file is no longer the one at its path (removed or replaced since it was opened).
    bool Moved();
    // What the open file holds now; read in a transaction, it is what the commit will change.
    State Shape();
    // SQLite's check of every page (damage the rows read well with can make a write damage more): a
    // few milliseconds a thousand rows.
    bool Sound();

    // A write transaction; the pages the connection kept are read afresh. SQLite's result codes.
    int Begin();
    int Commit();
    void Rollback();
    // Flushes the committed WAL to the disk (the rollback journal's commits are flushed already), for
    // a commit that must outlast a power cut; SQLite's result code.
    int Flush();
    // Makes the table in an empty file, inside a transaction.
    bool Create();
    // Writes the row of a stem under the key of the case that names it, or drops a case's row;
    // SQLite's result code.
    int Put(int64_t key, std::string_view stem, const FileIdentity& id, std::string_view text);
    int DropRow(int64_t key);
    // Every row's key and stem (as its cell reads: damage may have changed it); false when the read fails.
    struct Row {
        int64_t key;
        std::string stem;
    };
    bool Rows(std::vector<Row>& rows);

    // In WAL mode, copies the WAL into the file and empties it, never waiting; Done in the rollback
    // journal's mode.
    Copy Settle();

private:
    sqldb::Connection c_;
    bool wal_ = false;
};

}  // namespace kept_texts_db
