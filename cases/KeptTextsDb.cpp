#include "cases/KeptTextsDb.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cases/CaseStore.h"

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

// What is at the name, looked at without opening it: a pipe or a device there could block an open or
// a read for ever.
State Inspect(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? State::None : State::Damaged;
    if (S_ISREG(st.st_mode)) return sqldb::JournalUsable(path, nullptr) ? State::Ours : State::Damaged;
    if (!S_ISDIR(st.st_mode)) return State::Damaged;
    std::error_code ec;
    return fs::is_empty(path, ec) && !ec ? State::Damaged : State::Foreign;
}

// The shape of a schema's tables: none, the table of kept texts alone, or anything else.
State ShapeOf(sqldb::Connection& c, const char* sql) {
    TContentValues rows;
    if (c.Query(sql, {}, rows) != SQLITE_OK) return State::Damaged;
    if (rows.empty()) return State::None;
    return rows.size() == 1 && rows[0]["type"] == "table" && rows[0]["name"] == "remark_text" &&
                   rows[0]["sql"] == kStored
               ? State::Ours
               : State::Damaged;
}

// The rollback journal's delete mode, which a commit over both files needs (in WAL mode SQLite makes
// no super-journal, and the -wal file would keep old texts after their rows went).
bool DeleteMode(sqldb::Connection& c, const char* sql) {
    TContentValues rows;
    return c.Query(sql, {}, rows) == SQLITE_OK && rows.size() == 1 && rows[0].begin()->second == "delete";
}

struct Reset {
    sqlite3_stmt* stmt;
    ~Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

std::string_view columnText(sqlite3_stmt* stmt, int k) {
    const unsigned char* t = sqlite3_column_text(stmt, k);
    return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt, k)))
             : std::string_view();
}

}  // namespace

std::string PathFor(const std::string& dbPath) {
    const std::string folder = fs::path(dbPath).parent_path().string();
    return (folder.empty() ? std::string() : folder + "/") + kRecordBaseName + "_f.db";
}

State Read(const std::string& path, const std::function<bool(size_t rows)>& rows,
           const std::function<void(Row&&)>& each) {
    const State at = Inspect(path);
    if (at != State::Ours) return at;
    sqldb::Connection c;
    if (c.Open(path, false) != SQLITE_OK) return Inspect(path) == State::None ? State::None : State::Damaged;
    // Cells that do not fit their page are damage too, found as they are read.
    c.Exec("pragma cell_size_check=on;");
    const State shape = ShapeOf(c, "select type, name, sql from main.sqlite_master;");
    if (shape != State::Ours) return shape;
    if (!DeleteMode(c, "pragma main.journal_mode;")) return State::Damaged;
    // The count and the rows from one read transaction, so no writer comes between them.
    TContentValues count;
    if (c.Exec("begin;") != SQLITE_OK || c.Query("select count(*) as n from remark_text;", {}, count) != SQLITE_OK ||
        count.size() != 1)
        return State::Damaged;
    const long long n = std::atoll(count[0]["n"].c_str());
    if (n < 0 || !rows(static_cast<size_t>(n))) return State::Damaged;
    sqlite3_stmt* stmt = c.Cached("select stem, device, inode, size, modified, changed, text from remark_text;");
    if (!stmt) return State::Damaged;
    const Reset reset{stmt};
    int rc;
    long long read = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // The table is strict: a value of another type, or a stem the program never writes, is what
        // a damaged page reads as.
        bool typed = sqlite3_column_type(stmt, 0) == SQLITE_TEXT && sqlite3_column_type(stmt, 6) == SQLITE_TEXT;
        for (int k = 1; k <= 5; ++k) typed = typed && sqlite3_column_type(stmt, k) == SQLITE_INTEGER;
        if (++read > n || !typed) return State::Damaged;
        Row row;
        row.stem = columnText(stmt, 0);
        if (!MRecordBase::IsPlainStem(row.stem)) return State::Damaged;
        row.id = {static_cast<uint64_t>(sqlite3_column_int64(stmt, 1)), static_cast<uint64_t>(sqlite3_column_int64(stmt, 2)),
                  sqlite3_column_int64(stmt, 3), sqlite3_column_int64(stmt, 5), sqlite3_column_int64(stmt, 4)};
        row.text = columnText(stmt, 6);
        each(std::move(row));
    }
    return rc == SQLITE_DONE ? State::Ours : State::Damaged;
}

bool Remove(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(path + suffix, ec);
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
    const fs::path file = folder / old;
    // A folder at the old name is the user's unless it is empty.
    if (fs::is_symlink(file, ec) || !fs::is_directory(file, ec)) fs::remove(file, ec);
    else fs::remove(file, ec);  // only an empty one goes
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
    State shape = ShapeOf(c, "select type, name, sql from kept.sqlite_master;");
    if (shape != State::Damaged && !DeleteMode(c, "pragma kept.journal_mode=delete;")) shape = State::Damaged;
    if (shape == State::Damaged) Detach(c);
    return shape;
}

void Detach(sqldb::Connection& c) {
    if (Attached(c)) c.ExecKept("detach database kept;");
}

bool Attached(sqldb::Connection& c) { return c.IsOpen() && sqlite3_db_filename(c.Handle(), "kept") != nullptr; }

bool Moved(sqldb::Connection& c) {
    int moved = 0;
    return Attached(c) && (sqlite3_file_control(c.Handle(), "kept", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved);
}

State Shape(sqldb::Connection& c) { return ShapeOf(c, "select type, name, sql from kept.sqlite_master;"); }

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
    const Reset reset{stmt};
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
    const Reset reset{stmt};
    sqlite3_bind_text(stmt, 1, stem.data(), static_cast<int>(stem.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool Stems(sqldb::Connection& c, std::vector<std::string>& stems) {
    stems.clear();
    sqlite3_stmt* stmt = c.Cached("select stem from kept.remark_text;");
    if (!stmt) return false;
    const Reset reset{stmt};
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) stems.emplace_back(columnText(stmt, 0));
    return rc == SQLITE_DONE;
}

}  // namespace kept_texts_db
