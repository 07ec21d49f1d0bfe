#include "cases/StoreFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "cases/CaseStore.h"
#include "cases/SqlCause.h"
#include "cases/SqlDb.h"
#include "cases/SqlSideFiles.h"
#include "cases/StoreWait.h"
#include "platform/Format.h"
#include "platform/SystemCause.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace store_files {

std::string WithDetail(const std::string& message, const std::string& detail) {
    return detail.empty() ? message : message + "\n" + detail;
}

namespace {

std::string systemCause(int error) { return system_cause::Text(error); }

std::function<bool(int fd)>& fileFlush() {
    static std::function<bool(int fd)> flush;
    return flush;
}

bool failWith(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

void SetFileFlush(std::function<bool(int fd)> flush) { fileFlush() = std::move(flush); }

bool SyncFile(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failWith(error, system_cause::Text(errno));
    const bool ok = fileFlush() ? fileFlush()(fd) : ::fsync(fd) == 0;
    const int flushError = errno;
    ::close(fd);
    if (ok) return true;
    return failWith(error, strfmt("无法把文件写到磁盘（%s）：%s", system_cause::Text(flushError).c_str(), path.c_str()));
}

bool SyncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    ::fsync(fd);  // some file systems refuse a folder's sync; the rename still stands
    ::close(fd);
    return true;
}

bool SyncFileSystem(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

bool Rename(const std::string& from, const std::string& to, std::string* reason) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return failWith(reason, system_cause::Text(errno));
    SyncFolder(fs::path(to).parent_path().string());
    return true;
}

bool Replace(const std::string& from, const std::string& to, std::string* error) {
    // An unflushed file renamed over a good one could leave neither after a crash.
    if (!SyncFile(from, error)) return false;
    std::string reason;
    if (!Rename(from, to, &reason)) return failWith(error, strfmt("无法更改文件名（%s）：%s", reason.c_str(), to.c_str()));
    return true;
}

std::optional<FileId> FileIdOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

HeldFolder::HeldFolder(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.empty() ? "." : path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) error_ = strfmt("无法打开文件夹（%s）：%s", systemCause(errno).c_str(), path_.c_str());
}

HeldFolder::~HeldFolder() {
    if (fd_ >= 0) ::close(fd_);
}

bool HeldFolder::AtPath(std::string* why) const {
    struct stat held {}, atPath {};
    if (fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(path_.empty() ? "." : path_.c_str(), &atPath) == 0 &&
        held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino)
        return true;
    return failWith(why, strfmt("文件夹在这项工作进行时被移走或换成了另一个：%s", path_.c_str()));
}

std::optional<FileId> HeldFolder::IdOf(const std::string& name) const {
    struct stat st {};
    if (fd_ < 0 || ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool HeldFolder::Is(const std::string& name, const std::optional<FileId>& expected, std::string* why) const {
    if (expected && IdOf(name) == expected) return true;
    return failWith(why, strfmt("文件在这项工作进行时被换成了另一个：%s/%s", path_.c_str(), name.c_str()));
}

bool HeldFolder::SyncFile(const std::string& name, const FileId& expected, std::string* why) const {
    const int fd = fd_ < 0 ? -1 : ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failWith(why, strfmt("无法打开文件（%s）：%s/%s", systemCause(errno).c_str(), path_.c_str(), name.c_str()));
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && FileId{st.st_dev, st.st_ino} == expected;
    if (!ok) {
        ::close(fd);
        return Is(name, std::nullopt, why);
    }
    ok = fileFlush() ? fileFlush()(fd) : ::fsync(fd) == 0;
    const int flushError = errno;
    ::close(fd);
    if (ok) return true;
    return failWith(why, strfmt("无法把文件写到磁盘（%s）：%s/%s", systemCause(flushError).c_str(), path_.c_str(), name.c_str()));
}

bool HeldFolder::Rename(const std::string& from, const HeldFolder& into, const std::string& to,
                        std::string* reason) const {
    if (fd_ < 0 || into.fd_ < 0 || ::renameat(fd_, from.c_str(), into.fd_, to.c_str()) != 0)
        return failWith(reason, systemCause(errno));
    // Some file systems refuse a folder's flush; the rename still stands.
    ::fsync(into.fd_);
    if (into.fd_ != fd_) ::fsync(fd_);
    return true;
}

namespace {
// Removes name in the folder dirFd, a folder with everything in it; true when nothing is left there.
bool removeAt(int dirFd, const std::string& name) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirFd, name.c_str(), 0) == 0;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* d = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!d) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    for (const std::string& n : names) removeAt(::dirfd(d), n);
    ::closedir(d);
    return ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0;
}
}  // namespace

bool HeldFolder::Remove(const std::string& name) const { return fd_ >= 0 && removeAt(fd_, name); }

void HeldFolder::RemoveDatabase(const std::string& name) const {
    Remove(name);
    for (const char* suffix : sqldb::kSideFileSuffixes) Remove(name + suffix);
}

namespace {
std::string besideDatabase(const std::string& dbPath, const char* suffix) {
    const std::string folder = fs::path(dbPath).parent_path().string();
    return (folder.empty() ? std::string() : folder + "/") + kRecordBaseName + suffix;
}
}  // namespace

std::string CompactionWorkPath(const std::string& dbPath) { return besideDatabase(dbPath, "_back.db"); }
std::string RestoreStagedPath(const std::string& dbPath) { return besideDatabase(dbPath, "_restore.db"); }
std::string PartPath(const std::string& target) { return target + ".part"; }

bool CopyDatabase(sqlite3* source, const std::string& target, std::string* error) {
    const std::string work = PartPath(target);
    RemoveDatabase(work);
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(work.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqldb::WaitForLocks(dest);
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
        if (!b) {
            rc = sqlite3_errcode(dest);
        } else {
            // A lock another program keeps is waited for as any wait is, not for ever.
            std::optional<store_wait::Wait> wait;
            do {
                rc = sqlite3_backup_step(b, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                    if (!wait) wait.emplace();
                    if (!wait->Pause(std::chrono::milliseconds(50))) break;
                } else if (rc != SQLITE_OK) {
                    break;
                }
            } while (true);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE) rc = sqlite3_errcode(dest);
        }
    }
    if (rc != SQLITE_OK && error) *error = sqldb::Cause(rc, dest);
    if (sqlite3_close(dest) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR;
    if (rc != SQLITE_OK) {
        RemoveDatabase(work);
        return false;
    }
    if (!Replace(work, target, error)) {
        RemoveDatabase(work);
        return false;
    }
    return true;
}

bool CopyDatabaseFile(const std::string& source, const std::string& target, std::string* error) {
    if (!sqldb::JournalUsable(source, error)) return false;
    sqlite3* src = nullptr;
    int rc = sqlite3_open_v2(source.c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = sqldb::Cause(rc, src);
        sqlite3_close(src);
        return false;
    }
    sqldb::WaitForLocks(src);
    bool ok = CopyDatabase(src, target, error);
    sqlite3_close(src);
    return ok;
}

namespace {
struct Db {
    sqlite3* h = nullptr;
    ~Db() { sqlite3_close(h); }
};

bool queryTexts(sqlite3* db, const char* sql, std::vector<std::string>& out) {
    out.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}
}  // namespace

namespace {

// Whether a CREATE TABLE text holds a CHECK constraint: the keyword as a word of its own, outside
// quotes and comments (a column of that name must be quoted, as the word is reserved).
bool hasCheck(std::string_view sql) {
    auto word = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; };
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
        size_t end = std::string_view::npos;
        if (c == '\'' || c == '"' || c == '`') {
            for (end = i + 1; end < sql.size(); ++end) {
                if (sql[end] != c) continue;
                if (end + 1 < sql.size() && sql[end + 1] == c) {
                    ++end;  // a doubled quote stands for one and the text goes on
                    continue;
                }
                break;
            }
            i = end + 1;
        } else if (c == '[') {
            end = sql.find(']', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (c == '-' && next == '-') {
            end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (c == '/' && next == '*') {
            end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (word(static_cast<unsigned char>(c))) {
            const size_t from = i;
            while (i < sql.size() && word(static_cast<unsigned char>(sql[i]))) ++i;
            if (text::sameText(std::string(sql.substr(from, i - from)), "check")) return true;
        } else {
            ++i;
        }
    }
    return false;
}

// Whether a column default as SQLite gives it back is a literal: a text, a blob, a number, NULL,
// TRUE, FALSE or the current time (an expression in parentheses comes back without them).
bool isLiteral(std::string_view v) {
    auto quoted = [](std::string_view t, char q) {
        if (t.size() < 2 || t.front() != q || t.back() != q) return false;
        t = t.substr(1, t.size() - 2);
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i] == q && (i + 1 == t.size() || t[++i] != q)) return false;
        return true;
    };
    if (quoted(v, '\'') || quoted(v, '"')) return true;
    if (v.size() > 1 && (v[0] == 'x' || v[0] == 'X') && quoted(v.substr(1), '\'')) return true;
    if (!v.empty() && (v[0] == '-' || v[0] == '+')) v.remove_prefix(1);
    if (!v.empty() && v.find_first_not_of("0123456789.eE+-") == std::string_view::npos &&
        std::isdigit(static_cast<unsigned char>(v[0])))
        return true;
    const std::string word(v);
    for (const char* k : {"null", "true", "false", "current_time", "current_date", "current_timestamp"})
        if (text::sameText(word, k)) return true;
    return false;
}

// Runs a query with one text parameter and hands each row's first two columns (as texts, "" for
// NULL) to each. False with SQLite's text in why when it fails.
template <typename Each>
bool eachRow(sqlite3* db, const char* sql, const std::string& param, std::string* why, Each each) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(st, 1, param.c_str(), -1, SQLITE_TRANSIENT);
    auto column = [&st](int i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        each(column(0), column(1));
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) return true;
    if (why) *why = sqldb::Cause(db);
    return false;
}

// Whether a plain table holds an expression the program never writes into its files, which SQLite
// would evaluate on every write or check of a row: a computed column, a CHECK constraint, a default
// that is an expression, an index on an expression or a partial index. True when it has none;
// false with why saying which, or with SQLite's text and unread set when the schema cannot be read.
// Only the schema is read: nothing is evaluated.
bool checkTableExpressions(sqlite3* db, const std::string& table, std::string* why, bool* unread) {
    std::string found;
    auto note = [&](const std::string& what) {
        if (found.empty()) found = what;
    };
    using Text = const std::string&;
    if (!eachRow(db, "select count(*), 0 from pragma_table_xinfo(?) where hidden <> 0;", table, why,
                 [&](Text n, Text) {
                     if (n != "0") note(strfmt("表 %s 有计算出来的列", table.c_str()));
                 }) ||
        !eachRow(db, "select sql, 0 from sqlite_master where type='table' and name=? collate nocase;", table, why,
                 [&](Text sql, Text) {
                     if (hasCheck(sql)) note(strfmt("表 %s 有 CHECK 约束", table.c_str()));
                 }) ||
        !eachRow(db, "select name, dflt_value from pragma_table_info(?) where dflt_value is not null;", table, why,
                 [&](Text column, Text value) {
                     if (!isLiteral(value)) note(strfmt("表 %s 的列 %s 的默认值是表达式", table.c_str(), column.c_str()));
                 }) ||
        !eachRow(db,
                 "select il.name, il.partial * 2 + exists (select 1 from pragma_index_xinfo(il.name) where cid = -2) "
                 "from pragma_index_list(?) as il;",
                 table, why, [&](Text index, Text kind) {
                     const int k = text::toIntDef(kind, 0);
                     if (k & 2) note(strfmt("表 %s 的索引 %s 是部分索引", table.c_str(), index.c_str()));
                     if (k & 1) note(strfmt("表 %s 的索引 %s 建在表达式上", table.c_str(), index.c_str()));
                 })) {
        if (unread) *unread = true;
        return false;
    }
    if (found.empty()) return true;
    if (why) *why = found;
    return false;
}

}  // namespace

bool CheckCaseTables(sqlite3* db, std::string* why, bool* unread) {
    if (unread) *unread = false;
    for (const char* table : {"case_data", "case_extra"}) {
        std::vector<std::string> kinds;
        if (!eachRow(db, "select type, 0 from pragma_table_list where schema='main' and name=? collate nocase;", table,
                     why, [&](const std::string& kind, const std::string&) { kinds.push_back(kind); })) {
            if (unread) *unread = true;
            return false;
        }
        if (kinds.empty()) continue;
        if (kinds[0] != "table") {
            if (why) *why = strfmt("表 %s 不是普通的表（%s）", table, kinds[0].c_str());
            return false;
        }
        if (!checkTableExpressions(db, table, why, unread)) return false;
    }
    return true;
}

bool CheckSchema(sqlite3* db, std::string* why) {
    bool unread = false;
    if (!CheckCaseTables(db, why, &unread)) return false;
    std::vector<std::string> tables;
    if (!eachRow(db,
                 "select name, 0 from pragma_table_list where schema=? and type='table' and "
                 "substr(name, 1, 7) <> 'sqlite_';",
                 "main", why, [&](const std::string& name, const std::string&) { tables.push_back(name); }))
        return false;
    for (const std::string& table : tables)
        if (!checkTableExpressions(db, table, why, &unread)) return false;
    return true;
}

bool CheckDatabase(const std::string& path, std::string* error, long long* cases) {
    Db db;
    int rc = sqlite3_open_v2(path.c_str(), &db.h, SQLITE_OPEN_READONLY, nullptr);
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (rc != SQLITE_OK) return fail(sqldb::Cause(rc, db.h));
    sqldb::LimitConnection(db.h);
    std::string why;
    // Before the integrity check, which would compute every computed column, check and indexed
    // expression of every row of every table.
    if (!CheckSchema(db.h, &why)) return fail(why);
    std::vector<std::string> rows;
    if (!queryTexts(db.h, "pragma integrity_check;", rows)) return fail(sqldb::Cause(db.h));
    if (rows.empty() || rows[0] != "ok")
        return fail(rows.empty() ? "数据库文件没有通过完整性检查" : "数据库文件已经损坏：" + rows[0]);
    if (!queryTexts(db.h, "select name from sqlite_master where type='table' and name in ('case_data','case_extra');",
                    rows) ||
        rows.size() < 2)
        return fail("文件里没有案例数据表");
    if (!queryTexts(db.h, "select primaryId from case_extra;", rows) || rows.empty() || !text::parseInt(rows[0]))
        return fail("文件里没有案例编号的记录（case_extra）");
    if (cases) {
        if (!queryTexts(db.h, "select count(*) from case_data;", rows) || rows.empty()) return fail(sqldb::Cause(db.h));
        *cases = text::parseInt(rows[0]).value_or(-1);
    }
    return true;
}

void RemoveDatabase(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    for (const char* suffix : sqldb::kSideFileSuffixes) fs::remove(path + suffix, ec);
}

bool SettleJournal(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    if (!sqldb::JournalUsable(path, error)) return false;
    Db db;
    int rc = sqlite3_open_v2(path.c_str(), &db.h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqldb::WaitForLocks(db.h);
        rc = sqlite3_exec(db.h, "select count(*) from sqlite_master;", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK && error) *error = sqldb::Cause(rc, db.h);
    return rc == SQLITE_OK;
}

DataLock::~DataLock() {
    // Closing releases the locks.
    if (fd_ >= 0) ::close(fd_);
    if (folderFd_ >= 0) ::close(folderFd_);
}

bool DataLock::Fail(const char* cause) {
    error_ = path_ + "：" + (cause ? std::string(cause) : system_cause::Text(errno));
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
}

bool DataLock::OpenFile() {
    // Never through a link: the lock file is only ever an empty file of its own. Not blocking,
    // so a pipe put in its place cannot hold the open.
    const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | flags, 0666);
    // Another user's lock file that this one may read locks as well as its own would, and so does
    // one on a read-only mount (where nothing else can write the data either).
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) fd_ = ::open(path_.c_str(), O_RDONLY | flags);
    if (fd_ < 0) return Fail();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Fail();
    if (!S_ISREG(st.st_mode)) return Fail(S_ISDIR(st.st_mode) ? system_cause::Text(EISDIR).c_str() : "不是普通文件");
    return true;
}

bool DataLock::AtPath() const {
    struct stat open {}, atPath {};
    return ::fstat(fd_, &open) == 0 && ::lstat(path_.c_str(), &atPath) == 0 && open.st_dev == atPath.st_dev &&
           open.st_ino == atPath.st_ino;
}

int DataLock::LockFolder() {
    if (folderFd_ < 0) {
        std::error_code ec;
        const fs::path file = fs::absolute(path_, ec);
        const fs::path folder = ec ? fs::path(".") : file.parent_path().parent_path();
        folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd_ < 0) return -1;
    }
    if (::flock(folderFd_, LOCK_EX | LOCK_NB) == 0) return 1;
    if (errno == EWOULDBLOCK || errno == EINTR) return 0;
    ::close(folderFd_);
    folderFd_ = -1;
    return -1;
}

bool DataLock::Acquire(int waitMs) {
    if (held_) return true;
    busy_ = false;
    error_.clear();
    // Within the operation's wait, and no longer than waitMs.
    store_wait::Wait wait;
    const auto giveUp = store_wait::Now() + std::chrono::milliseconds(waitMs);
    // A lock file that keeps leaving the path while it is locked counts as one another holder keeps.
    int reopened = 0;
    for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, std::chrono::milliseconds(50))) {
        if (fd_ < 0 && !OpenFile()) return false;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            if (!AtPath()) {
                // Removed or replaced since it was opened: the file at the path is the lock now.
                ::close(fd_);
                fd_ = -1;
                if (++reopened < 100) continue;
            } else if (LockFolder() != 0) {
                return held_ = true;
            } else {
                // The folder's holder may hold a lock file no longer at the path.
                ::flock(fd_, LOCK_UN);
            }
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            return Fail();
        }
        if (store_wait::Now() >= giveUp || !wait.Pause(std::min(store_wait::Now() + pause, giveUp))) {
            busy_ = true;
            return false;
        }
    }
}

std::vector<std::string> RemarkFiles(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        // Backups made on other systems may spell the extension in capitals.
        if (name.size() > 4 && text::sameText(name.substr(name.size() - 4), ".rtf")) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool RemoveFolder(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    return !fs::exists(folder, ec);
}

}  // namespace store_files
