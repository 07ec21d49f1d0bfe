#include "cases/StoreFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cases/SqlDb.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace store_files {

std::string WithDetail(const std::string& message, const std::string& detail) {
    return detail.empty() ? message : message + "\n" + detail;
}

namespace {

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
    if (fd < 0) return failWith(error, std::strerror(errno));
    const bool ok = fileFlush() ? fileFlush()(fd) : ::fsync(fd) == 0;
    const int flushError = errno;
    ::close(fd);
    if (ok) return true;
    return failWith(error, strfmt("无法把文件写到磁盘（%s）：%s", std::strerror(flushError), path.c_str()));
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

bool Replace(const std::string& from, const std::string& to, std::string* error) {
    // An unflushed file renamed over a good one could leave neither after a crash.
    if (!SyncFile(from, error)) return false;
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return failWith(error, strfmt("无法更改文件名（%s）：%s", std::strerror(errno), to.c_str()));
    SyncFolder(fs::path(to).parent_path().string());
    return true;
}

bool CopyDatabase(sqlite3* source, const std::string& target, std::string* error) {
    const std::string work = target + ".part";
    RemoveDatabase(work);
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(work.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(dest, 3000);
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
        if (!b) {
            rc = sqlite3_errcode(dest);
        } else {
            do {
                rc = sqlite3_backup_step(b, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
            } while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED || rc == SQLITE_OK);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE) rc = sqlite3_errcode(dest);
        }
    }
    if (rc != SQLITE_OK && error) *error = dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc);
    if (rc != SQLITE_OK && error && error->empty()) *error = sqlite3_errstr(rc);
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
    sqlite3* src = nullptr;
    int rc = sqlite3_open_v2(source.c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = src ? sqlite3_errmsg(src) : sqlite3_errstr(rc);
        sqlite3_close(src);
        return false;
    }
    sqlite3_busy_timeout(src, 3000);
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

int CheckCaseTables(sqlite3* db, std::string* why) {
    for (const char* table : {"case_data", "case_extra"}) {
        sqlite3_stmt* st = nullptr;
        std::vector<std::string> kinds;
        int rc = sqlite3_prepare_v2(db, "select type from pragma_table_list where schema='main' and name=? collate nocase;",
                                    -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            rc = SQLITE_OK;
            const unsigned char* t = sqlite3_column_text(st, 0);
            kinds.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            if (why) *why = sqlite3_errmsg(db);
            return -1;
        }
        if (kinds.empty()) continue;
        if (kinds[0] != "table") {
            if (why) *why = strfmt("表 %s 不是普通的表（%s）", table, kinds[0].c_str());
            return 0;
        }
        long long computed = 0;
        rc = sqlite3_prepare_v2(db, "select count(*) from pragma_table_xinfo(?) where hidden <> 0;", -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) computed = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW) {
            if (why) *why = sqlite3_errmsg(db);
            return -1;
        }
        if (computed > 0) {
            if (why) *why = strfmt("表 %s 有计算出来的列", table);
            return 0;
        }
    }
    return 1;
}

bool CheckDatabase(const std::string& path, std::string* error, long long* cases) {
    Db db;
    int rc = sqlite3_open_v2(path.c_str(), &db.h, SQLITE_OPEN_READONLY, nullptr);
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (rc != SQLITE_OK) return fail(db.h ? sqlite3_errmsg(db.h) : sqlite3_errstr(rc));
    sqldb::LimitConnection(db.h);
    std::string why;
    // Before the integrity check, which would compute every computed column of every row.
    if (CheckCaseTables(db.h, &why) != 1) return fail(why);
    std::vector<std::string> rows;
    if (!queryTexts(db.h, "pragma integrity_check;", rows)) return fail(sqlite3_errmsg(db.h));
    if (rows.empty() || rows[0] != "ok") return fail(rows.empty() ? "integrity check failed" : rows[0]);
    if (!queryTexts(db.h, "select name from sqlite_master where type='table' and name in ('case_data','case_extra');",
                    rows) ||
        rows.size() < 2)
        return fail("no case tables");
    if (!queryTexts(db.h, "select primaryId from case_extra;", rows) || rows.empty() || !text::parseInt(rows[0]))
        return fail("no case_extra row");
    if (cases) {
        if (!queryTexts(db.h, "select count(*) from case_data;", rows) || rows.empty()) return fail(sqlite3_errmsg(db.h));
        *cases = text::parseInt(rows[0]).value_or(-1);
    }
    return true;
}

void RemoveDatabase(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(path + suffix, ec);
}

bool SettleJournal(const std::string& path, std::string* error) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return true;
    Db db;
    int rc = sqlite3_open_v2(path.c_str(), &db.h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db.h, 3000);
        rc = sqlite3_exec(db.h, "select count(*) from sqlite_master;", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK && error) *error = db.h ? sqlite3_errmsg(db.h) : sqlite3_errstr(rc);
    return rc == SQLITE_OK;
}

DataLock::~DataLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool DataLock::Acquire(int waitMs) {
    if (held_) return true;
    if (fd_ < 0) {
        // Never through a link: the lock file is only ever an empty file of its own.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) return true;
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (useconds_t pause = 1000;; pause = std::min<useconds_t>(pause * 2, 50000)) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return held_ = true;
        if (errno != EWOULDBLOCK && errno != EINTR) return true;  // a file system without locks
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        ::usleep(pause);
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
