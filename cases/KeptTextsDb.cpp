#include "cases/KeptTextsDb.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cases/CaseStore.h"
#include "cases/SqlSideFiles.h"
#include "platform/FolderWatch.h"

namespace fs = std::filesystem;

namespace kept_texts_db {

namespace {

// The one table, keyed by the id of the case that names the stem: a text of a few kilobytes fits its
// row's page (in a table keyed by the stem itself each would take an overflow page of its own), and
// the texts of cases saved one after another lie on the same few pages, so a category's delete
// rewrites those few rather than one page a case. Strict, so every value has the type its column names.
constexpr const char* kColumns =
    "remark_text(case_id integer primary key, stem text not null, device integer not null, "
    "inode integer not null, size integer not null, modified integer not null, changed integer not null, "
    "text text not null) strict";
const std::string kStored = std::string("CREATE TABLE ") + kColumns;
const std::string kCreate = std::string("create table if not exists ") + kColumns;

// Waits for a lock as the case database's connections do, within the operation's wait.
void waitForLocks(sqlite3* db) { sqldb::WaitForLocks(db); }

// Each side file a plain file, or none.
bool sideFilesPlain(const std::string& path) {
    for (const char* suffix : sqldb::kSideFileSuffixes) {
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

// Failures that say another connection holds the file for a moment, not what the file holds.
bool momentary(int rc) { return rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_NOMEM || rc == SQLITE_INTERRUPT; }

// The shape of the main schema: nothing, the table of kept texts alone, or anything else (also when it
// cannot be read; rc, when given, takes why).
State ShapeOf(sqlite3* db, int* rc = nullptr) {
    std::vector<std::vector<std::string>> rows;
    const int read = textsOf(db, "select type, name, sql from main.sqlite_master;", rows);
    if (rc) *rc = read;
    if (read != SQLITE_OK) return State::Damaged;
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

// Copies the WAL of a connection that has read the file into it and empties it, never waiting: the
// WAL flushed before the copy, the file after it. wait: the connection's waits for other locks after.
Copy copyIn(sqlite3* db, bool wait) {
    sqlite3_exec(db, "pragma synchronous=normal;", nullptr, nullptr, nullptr);
    sqlite3_busy_handler(db, nullptr, nullptr);
    const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (wait) waitForLocks(db);
    if (rc == SQLITE_OK) return Copy::Done;
    // Anything but a moment's hold (a WAL of another page size, an I/O error) leaves the WAL holding
    // what the last commits dropped, and every later copy failing the same way.
    return momentary(rc) ? Copy::Owed : Copy::Damaged;
}

// A connection of the calling thread's own: no mutex, as nothing else uses it, which a row read
// column by column would otherwise take and give back eight times.
struct ReadConnection {
    sqlite3* db = nullptr;
    ~ReadConnection() { sqlite3_close(db); }
    // Never makes a file; may roll back a journal a killed writer left. wait: a read waits for a
    // writer's lock (the rollback journal's mode), up to the busy timeout.
    bool Open(const std::string& path, bool wait) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return false;
        if (wait) waitForLocks(db);
        sqldb::LimitConnection(db);
        // The copies are the program's own (copyIn); the WAL and its index stay for the next opener,
        // which on a full disk could not make them.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Cells that do not fit their page are damage too, found as they are read.
        sqlite3_exec(db, "pragma cell_size_check=on;", nullptr, nullptr, nullptr);
        // Its rows are read once, in order: a few pages at a time are all it keeps.
        sqlite3_exec(db, "pragma cache_size=16;", nullptr, nullptr, nullptr);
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
    if (!c.Open(path, true)) return Inspect(path) == State::None ? State::None : State::Damaged;
    const State shape = ShapeOf(c.db);
    // What a writer killed before its copy, or held up by a reader, left in the WAL goes into the file
    // first, overwriting the pages its commits replaced (a dropped text's among them).
    if (shape == State::Ours && WalHolds(path) && copyIn(c.db, true) == Copy::Damaged) return State::Damaged;
    return shape;
}

}  // namespace

std::string PathFor(const std::string& dbPath) {
    const std::string folder = fs::path(dbPath).parent_path().string();
    return (folder.empty() ? std::string() : folder + "/") + kRecordBaseName + "_f.db";
}

State Read(const std::string& path, const EachRow& each, const std::function<void(int64_t bytes)>& sized) {
    ReadConnection c;
    const State opened = OpenForRows(c, path);
    if (opened != State::Ours) return opened;
    if (sized) {
        // The size and the rows in one read of the file, so no commit comes between them.
        sqlite3_stmt* size = nullptr;
        const bool read = sqlite3_exec(c.db, "begin;", nullptr, nullptr, nullptr) == SQLITE_OK &&
                          sqlite3_prepare_v2(c.db, "select page_count * page_size from pragma_page_count(), pragma_page_size();",
                                             -1, &size, nullptr) == SQLITE_OK &&
                          sqlite3_step(size) == SQLITE_ROW;
        const int64_t bytes = read ? sqlite3_column_int64(size, 0) : -1;
        sqlite3_finalize(size);
        if (bytes < 0) return State::Damaged;
        sized(bytes);
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(c.db, "select case_id, stem, device, inode, size, modified, changed, text from remark_text;", -1,
                           &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return State::Damaged;
    }
    int rc;
    State state = State::Ours;
    while (state == State::Ours && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // The table is strict and keyed by case ids: a value of another type, a stem the program never
        // writes, or a key no case can have is what a damaged page reads as.
        bool typed = sqlite3_column_type(stmt, 1) == SQLITE_TEXT && sqlite3_column_type(stmt, 7) == SQLITE_TEXT;
        for (int k = 2; k <= 6; ++k) typed = typed && sqlite3_column_type(stmt, k) == SQLITE_INTEGER;
        const std::string_view stem = typed ? columnText(stmt, 1) : std::string_view();
        if (!typed || !MRecordBase::IsPlainStem(stem) || sqlite3_column_int64(stmt, 0) <= 0) {
            state = State::Damaged;
            break;
        }
        const FileIdentity id{static_cast<uint64_t>(sqlite3_column_int64(stmt, 2)),
                              static_cast<uint64_t>(sqlite3_column_int64(stmt, 3)), sqlite3_column_int64(stmt, 4),
                              sqlite3_column_int64(stmt, 6), sqlite3_column_int64(stmt, 5)};
        if (!each(stem, id, columnText(stmt, 7))) state = State::Damaged;
    }
    if (state == State::Ours && rc != SQLITE_DONE) state = State::Damaged;
    sqlite3_finalize(stmt);
    if (sized) sqlite3_exec(c.db, "rollback;", nullptr, nullptr, nullptr);
    return state;
}

bool Remove(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : sqldb::kSideFileSuffixes) fs::remove(path + suffix, ec);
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

bool WalHolds(const std::string& path) {
    struct stat st;
    return ::lstat((path + sqldb::kWalSuffix).c_str(), &st) == 0 && st.st_size > 0;
}

Copy CopyIn(const std::string& path) {
    switch (Inspect(path)) {
        case State::None:
        case State::Foreign: return Copy::Done;
        case State::Damaged: return Copy::Damaged;
        case State::Ours: break;
    }
    ReadConnection c;
    if (!c.Open(path, false)) return Inspect(path) == State::None ? Copy::Done : Copy::Damaged;
    // Read first: a connection that has read nothing of the file has no WAL open to copy.
    int rc = SQLITE_OK;
    const State shape = ShapeOf(c.db, &rc);
    if (momentary(rc)) return Copy::Owed;
    if (shape == State::Damaged) return Copy::Damaged;
    return copyIn(c.db, false);
}

// ---- The store's connection ----

State Writer::Open(const std::string& path, bool create) {
    Close();
    const State at = Inspect(path);
    if (at == State::Damaged || at == State::Foreign || (at == State::None && !create)) return at;
    // The store's connection makes no files: an empty one is an empty database.
    if (at == State::None) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            // Side files an earlier file of the name left (removed without them) would be taken for
            // this one's: a WAL's frames would fill it with the old file's pages.
            for (const char* suffix : sqldb::kSideFileSuffixes) ::unlink((path + suffix).c_str());
        } else if (errno != EEXIST) {
            return State::Foreign;
        }
    }
    if (c_.Open(path, false) != SQLITE_OK) {
        c_.Close();
        return Inspect(path) == State::None ? State::None : State::Damaged;
    }
    sqlite3* db = c_.Handle();
    waitForLocks(db);
    // A dropped text is overwritten where it lay, not left in a free page.
    c_.Exec("pragma secure_delete=on;");
    c_.Exec("pragma cell_size_check=on;");
    State shape = ShapeOf(db);
    const std::string folder = fs::path(path).parent_path().string();
    wal_ = FolderWatch::OnLocalFileSystem(folder.empty() ? "." : folder);
    if (shape != State::Damaged &&
        !InMode(db, wal_ ? "pragma journal_mode=wal;" : "pragma journal_mode=delete;", wal_ ? "wal" : "delete"))
        shape = State::Damaged;
    if (shape == State::Damaged) {
        c_.Close();
        return shape;
    }
    if (!wal_) {
        // Only readers hold a commit up here (writers take the case database's lock first), and no
        // write waits for a reader: the commit fails at once, and the store removes the file.
        sqlite3_busy_handler(db, nullptr, nullptr);
        c_.Exec("pragma synchronous=normal;");
        return shape;
    }
    // Frames reach the file only through Settle, which flushes: not at a commit past a size, not as the
    // connection closes, and the commits flush nothing.
    c_.Exec("pragma synchronous=off;");
    sqlite3_wal_autocheckpoint(db, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return shape;
}

void Writer::Close() { c_.Close(); }

bool Writer::Moved() {
    int moved = 0;
    return IsOpen() && (sqlite3_file_control(c_.Handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved);
}

State Writer::Shape() { return IsOpen() ? ShapeOf(c_.Handle()) : State::Damaged; }

bool Writer::Sound() {
    TContentValues rows;
    return c_.Query("pragma quick_check;", {}, rows) == SQLITE_OK && rows.size() == 1 && rows[0].begin()->second == "ok";
}

int Writer::Begin() {
    // Pages read afresh (a few reads from the system's cache): a file written over in place can match
    // what SQLite checks of the pages it kept.
    if (IsOpen()) sqlite3_db_release_memory(c_.Handle());
    return c_.Begin("begin immediate;");
}

int Writer::Commit() { return c_.Commit(); }

int Writer::Flush() {
    if (!IsOpen() || !wal_) return SQLITE_OK;
    // The WAL's file itself: its commits are written unflushed (synchronous=off), and a flush of every
    // commit (synchronous=full) would flush the WAL's new header too, one flush more.
    sqlite3_file* wal = nullptr;
    if (sqlite3_file_control(c_.Handle(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) != SQLITE_OK || !wal ||
        !wal->pMethods)
        return SQLITE_IOERR_FSYNC;
    return wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL);
}

void Writer::Rollback() { c_.Rollback(); }

bool Writer::Create() { return c_.ExecKept(kCreate.c_str()) == SQLITE_OK; }

int Writer::Put(int64_t key, std::string_view stem, const FileIdentity& id, std::string_view text) {
    sqlite3_stmt* stmt = c_.Cached(
        "insert or replace into remark_text(case_id, stem, device, inode, size, modified, changed, text) "
        "values (?, ?, ?, ?, ?, ?, ?, ?);");
    if (!stmt) return IsOpen() ? sqlite3_errcode(c_.Handle()) : SQLITE_MISUSE;
    const sqldb::ResetOnExit reset{stmt};
    sqlite3_bind_int64(stmt, 1, key);
    sqlite3_bind_text(stmt, 2, stem.data(), static_cast<int>(stem.size()), SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 3, static_cast<sqlite3_int64>(id.device));
    sqlite3_bind_int64(stmt, 4, static_cast<sqlite3_int64>(id.inode));
    sqlite3_bind_int64(stmt, 5, id.size);
    sqlite3_bind_int64(stmt, 6, id.modifyNs);
    sqlite3_bind_int64(stmt, 7, id.changeNs);
    sqlite3_bind_text(stmt, 8, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Writer::DropRow(int64_t key) {
    sqlite3_stmt* stmt = c_.Cached("delete from remark_text where case_id = ?;");
    if (!stmt) return IsOpen() ? sqlite3_errcode(c_.Handle()) : SQLITE_MISUSE;
    const sqldb::ResetOnExit reset{stmt};
    sqlite3_bind_int64(stmt, 1, key);
    const int rc = sqlite3_step(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool Writer::Rows(std::vector<Row>& rows) {
    rows.clear();
    sqlite3_stmt* stmt = c_.Cached("select case_id, stem from remark_text;");
    if (!stmt) return false;
    const sqldb::ResetOnExit reset{stmt};
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) rows.push_back({sqlite3_column_int64(stmt, 0), std::string(columnText(stmt, 1))});
    return rc == SQLITE_DONE;
}

Copy Writer::Settle() {
    if (!IsOpen() || !wal_) return Copy::Done;
    const Copy copy = copyIn(c_.Handle(), true);
    c_.Exec("pragma synchronous=off;");
    return copy;
}

}  // namespace kept_texts_db
