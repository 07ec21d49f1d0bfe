#include "cases/KeptTextsDb.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cases/CaseStore.h"
#include "platform/FolderWatch.h"

namespace fs = std::filesystem;

namespace kept_texts_db {

namespace {

// The one table. Keyed by the stem itself (no rowid, so no second index to disagree with the rows);
// strict, so every value has the type its column names.
constexpr const char* kColumns =
    "remark_text(stem text primary key not null, device integer not null, inode integer not null, "
    "size integer not null, modified integer not null, changed integer not null, text text not null) "
    "without rowid, strict";
const std::string kStored = std::string("CREATE TABLE ") + kColumns;
const std::string kCreate = std::string("create table if not exists kept.") + kColumns;

// SQLite's files beside it: its journal, its WAL and the WAL's shared memory.
constexpr const char* kSideFiles[] = {"-journal", "-wal", "-shm"};

// Each of them a plain file, or none.
bool sideFilesPlain(const std::string& path) {
    for (const char* suffix : kSideFiles) {
        struct stat st;
        if (::lstat((path + suffix).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    }
    return true;
}

// What is at the name, looked at without opening it: a pipe or a device there could block an open or
// a read for ever.
State Inspect(const std::string& path) {
    if (!sideFilesPlain(path)) return State::Damaged;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? State::None : State::Damaged;
    if (S_ISREG(st.st_mode)) return State::Ours;
    if (!S_ISDIR(st.st_mode)) return State::Damaged;
    std::error_code ec;
    return fs::is_empty(path, ec) && !ec ? State::Damaged : State::Foreign;
}

// The texts of a statement's rows (all its columns), and its result.
int textsOf(sqlite3* db, const std::string& sql, std::vector<std::vector<std::string>>& rows) {
    rows.clear();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        std::vector<std::string>& row = rows.emplace_back();
        for (int k = 0; k < sqlite3_column_count(stmt); ++k) {
            const unsigned char* t = sqlite3_column_text(stmt, k);
            row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The shape of a schema: nothing, the table of kept texts alone, or anything else.
State ShapeOf(sqlite3* db, const char* schema) {
    std::vector<std::vector<std::string>> rows;
    if (textsOf(db, std::string("select type, name, sql from ") + schema + ".sqlite_master;", rows) != SQLITE_OK)
        return State::Damaged;
    if (rows.empty()) return State::None;
    return rows.size() == 1 && rows[0][0] == "table" && rows[0][1] == "remark_text" && rows[0][2] == kStored
               ? State::Ours
               : State::Damaged;
}

// Whether a journal_mode pragma answers mode.
bool InMode(sqlite3* db, const char* sql, const char* mode) {
    std::vector<std::vector<std::string>> rows;
    return textsOf(db, sql, rows) == SQLITE_OK && rows.size() == 1 && rows[0].size() == 1 && rows[0][0] == mode;
}

// Whether the WAL beside the file holds anything.
bool walHolds(const std::string& path) {
    struct stat st;
    return ::lstat((path + "-wal").c_str(), &st) == 0 && st.st_size > 0;
}

// A connection of the reading thread's own: no mutex, as nothing else uses it, which a row read
// column by column would otherwise take and give back seven times.
struct ReadConnection {
    sqlite3* db = nullptr;
    ~ReadConnection() { sqlite3_close(db); }
    // Never makes a file; may roll back a journal a killed writer left.
    bool Open(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return false;
        sqlite3_busy_timeout(db, sqldb::kBusyTimeoutMs);
        sqldb::LimitConnection(db);
        return true;
    }
};


std::string_view columnText(sqlite3_stmt* stmt, int k) {
    const unsigned char* t = sqlite3_column_text(stmt, k);
    return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt, k)))
             : std::string_view();
}

// Opens the file for reading rows: Ours when it holds the table of kept texts.
State OpenForRows(ReadConnection& c, const std::string& path) {
    const State at = Inspect(path);
    if (at != State::Ours) return at;
    if (!c.Open(path)) return Inspect(path) == State::None ? State::None : State::Damaged;
    // Cells that do not fit their page are damage too, found as they are read.
    sqlite3_exec(c.db, "pragma cell_size_check=on;", nullptr, nullptr, nullptr);
    // What a writer killed before its settle left in the WAL goes into the file first, overwriting
    // the pages its commit replaced (a dropped text's among them).
    if (walHolds(path)) sqlite3_exec(c.db, "pragma wal_checkpoint(truncate);", nullptr, nullptr, nullptr);
    return ShapeOf(c.db, "main");
}

// In WAL mode: copies the WAL into the attached file and empties it, flushing the WAL before and the
// file after: a dropped text's page is overwritten in the file, and no frame is left to hold an older
// copy of it. A reader of another connection may keep it from being emptied for the whole busy
// timeout; the next settle empties it then. The mode cannot change while the file is attached: a
// connection holds a WAL-mode file's shared lock for as long as it has it open.
void settle(sqldb::Connection& c) {
    c.ExecKept("pragma kept.synchronous=normal;");
    sqlite3_wal_checkpoint_v2(c.Handle(), "kept", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    c.ExecKept("pragma kept.synchronous=off;");
}

}  // namespace

std::string PathFor(const std::string& dbPath) {
    const std::string folder = fs::path(dbPath).parent_path().string();
    return (folder.empty() ? std::string() : folder + "/") + kRecordBaseName + "_f.db";
}


State Read(const std::string& path, const EachRow& each) {
    ReadConnection c;
    const State opened = OpenForRows(c, path);
    if (opened != State::Ours) return opened;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(c.db, "select stem, device, inode, size, modified, changed, text from remark_text;", -1,
                           &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return State::Damaged;
    }
    int rc;
    std::string before;
    State state = State::Ours;
    while (state == State::Ours && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // The table is strict and keyed by the stem: a value of another type, a stem the program
        // never writes, or one out of order is what a damaged page reads as.
        bool typed = sqlite3_column_type(stmt, 0) == SQLITE_TEXT && sqlite3_column_type(stmt, 6) == SQLITE_TEXT;
        for (int k = 1; k <= 5; ++k) typed = typed && sqlite3_column_type(stmt, k) == SQLITE_INTEGER;
        const std::string_view stem = typed ? columnText(stmt, 0) : std::string_view();
        if (!typed || !MRecordBase::IsPlainStem(stem) || (!before.empty() && stem <= before)) {
            state = State::Damaged;
            break;
        }
        before = stem;
        const FileIdentity id{static_cast<uint64_t>(sqlite3_column_int64(stmt, 1)),
                              static_cast<uint64_t>(sqlite3_column_int64(stmt, 2)), sqlite3_column_int64(stmt, 3),
                              sqlite3_column_int64(stmt, 5), sqlite3_column_int64(stmt, 4)};
        if (!each(stem, id, columnText(stmt, 6))) state = State::Damaged;
    }
    if (state == State::Ours && rc != SQLITE_DONE) state = State::Damaged;
    sqlite3_finalize(stmt);
    return state;
}

bool Remove(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : kSideFiles) fs::remove(path + suffix, ec);
    switch (Inspect(path)) {
        case State::None: return true;
        case State::Foreign: return true;  // a folder of the user's holds nothing of ours
        default: break;
    }
    // An empty folder at the name goes too, so the file can be made there.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    return errno == EISDIR && ::rmdir(path.c_str()) == 0;
}

void RemoveOlderFiles(const std::string& dbPath) {
    const fs::path folder = fs::path(dbPath).parent_path();
    const std::string old = std::string(kRecordBaseName) + "_f.idx";
    std::error_code ec;
    // A folder at the old name goes only when empty: one with files in it is the user's.
    fs::remove(folder / old, ec);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > old.size() + 5 && name.compare(0, old.size() + 1, old + ".") == 0 &&
            name.compare(name.size() - 4, 4, ".tmp") == 0 && !it->is_directory())
            fs::remove(it->path(), ec);
    }
}

State Attach(sqldb::Connection& c, const std::string& path, bool create) {
    Detach(c);
    const State at = Inspect(path);
    if (at == State::Damaged || at == State::Foreign || (at == State::None && !create)) return at;
    // The store's connection makes no files: an empty one is an empty database.
    if (at == State::None) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
        else if (errno != EEXIST) return State::Foreign;
    }
    if (c.ExecKept("attach database ? as kept;", {TSqlValue::Text(path)}) != SQLITE_OK) return State::Damaged;
    // A deleted case's text is overwritten where it lay, not left in a free page.
    c.ExecKept("pragma kept.secure_delete=on;");
    State shape = ShapeOf(c.Handle(), "kept");
    const std::string folder = fs::path(path).parent_path().string();
    const bool wal = FolderWatch::OnLocalFileSystem(folder.empty() ? "." : folder);
    if (shape != State::Damaged &&
        !InMode(c.Handle(), wal ? "pragma kept.journal_mode=wal;" : "pragma kept.journal_mode=delete;", wal ? "wal" : "delete"))
        shape = State::Damaged;
    if (shape == State::Damaged) {
        Detach(c);
        return shape;
    }
    if (!wal) {
        // One flush of the journal a commit (not two): the commit over both files stays whole (the
        // super-journal is only removed once both journals and both files are on the disk), and a
        // file a power cut damaged is only a copy, found and replaced.
        c.ExecKept("pragma kept.synchronous=normal;");
        return shape;
    }
    // Frames reach the file only through settle, which flushes: not at a commit past a size, not at a
    // close, and the commits flush nothing of the kept file (settle flushes the WAL before copying).
    c.ExecKept("pragma kept.synchronous=off;");
    sqlite3_wal_autocheckpoint(c.Handle(), 0);
    sqlite3_db_config(c.Handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    c.AfterCommit([&c] { settle(c); });
    settle(c);
    return shape;
}

void Detach(sqldb::Connection& c) {
    if (!Attached(c)) return;
    c.AfterCommit({});
    c.ExecKept("detach database kept;");
}

bool Attached(sqldb::Connection& c) { return c.IsOpen() && sqlite3_db_filename(c.Handle(), "kept") != nullptr; }

bool Moved(sqldb::Connection& c) {
    int moved = 0;
    return Attached(c) && (sqlite3_file_control(c.Handle(), "kept", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved);
}

State Shape(sqldb::Connection& c) { return c.IsOpen() ? ShapeOf(c.Handle(), "kept") : State::Damaged; }

bool Sound(sqldb::Connection& c) {
    TContentValues rows;
    return c.Query("pragma kept.quick_check;", {}, rows) == SQLITE_OK && rows.size() == 1 &&
           rows[0].begin()->second == "ok";
}

bool Create(sqldb::Connection& c) { return c.ExecKept(kCreate.c_str()) == SQLITE_OK; }

int Put(sqldb::Connection& c, std::string_view stem, const FileIdentity& id, std::string_view text) {
    sqlite3_stmt* stmt = c.Cached(
        "insert or replace into kept.remark_text(stem, device, inode, size, modified, changed, text) "
        "values (?, ?, ?, ?, ?, ?, ?);");
    if (!stmt) return c.IsOpen() ? sqlite3_errcode(c.Handle()) : SQLITE_MISUSE;
    const sqldb::ResetOnExit reset{stmt};
    sqlite3_bind_text(stmt, 1, stem.data(), static_cast<int>(stem.size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(id.device));
    sqlite3_bind_int64(stmt, 3, static_cast<sqlite3_int64>(id.inode));
    sqlite3_bind_int64(stmt, 4, id.size);
    sqlite3_bind_int64(stmt, 5, id.modifyNs);
    sqlite3_bind_int64(stmt, 6, id.changeNs);
    sqlite3_bind_text(stmt, 7, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Drop(sqldb::Connection& c, std::string_view stem) {
    sqlite3_stmt* stmt = c.Cached("delete from kept.remark_text where stem = ?;");
    if (!stmt) return c.IsOpen() ? sqlite3_errcode(c.Handle()) : SQLITE_MISUSE;
    const sqldb::ResetOnExit reset{stmt};
    sqlite3_bind_text(stmt, 1, stem.data(), static_cast<int>(stem.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool Stems(sqldb::Connection& c, std::vector<std::string>& stems) {
    stems.clear();
    sqlite3_stmt* stmt = c.Cached("select stem from kept.remark_text;");
    if (!stmt) return false;
    const sqldb::ResetOnExit reset{stmt};
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) stems.emplace_back(columnText(stmt, 0));
    return rc == SQLITE_DONE;
}

}  // namespace kept_texts_db
