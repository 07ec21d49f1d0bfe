#include "cases/StoreFiles.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Text.h"

namespace fs = std::filesystem;

namespace store_files {

bool SyncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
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

bool Replace(const std::string& from, const std::string& to) {
    SyncFile(from);
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    SyncFolder(fs::path(to).parent_path().string());
    return true;
}

bool CopyFile(const std::string& from, const std::string& to) {
    const std::string work = to + ".part";
    std::error_code ec;
    fs::remove(work, ec);
    if (!fs::copy_file(from, work, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(work, ec);
        return false;
    }
    if (std::rename(work.c_str(), to.c_str()) != 0) {
        fs::remove(work, ec);
        return false;
    }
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
    if (!Replace(work, target)) {
        if (error) *error = "rename failed";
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

bool CheckDatabase(const std::string& path, std::string* error) {
    Db db;
    int rc = sqlite3_open_v2(path.c_str(), &db.h, SQLITE_OPEN_READONLY, nullptr);
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (rc != SQLITE_OK) return fail(db.h ? sqlite3_errmsg(db.h) : sqlite3_errstr(rc));
    std::vector<std::string> rows;
    if (!queryTexts(db.h, "pragma integrity_check;", rows)) return fail(sqlite3_errmsg(db.h));
    if (rows.empty() || rows[0] != "ok") return fail(rows.empty() ? "integrity check failed" : rows[0]);
    if (!queryTexts(db.h, "select name from sqlite_master where type='table' and name in ('case_data','case_extra');",
                    rows) ||
        rows.size() < 2)
        return fail("no case tables");
    if (!queryTexts(db.h, "select primaryId from case_extra;", rows) || rows.empty() || !text::parseInt(rows[0]))
        return fail("no case_extra row");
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
