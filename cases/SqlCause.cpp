#include "cases/SqlCause.h"

#include <sqlite3.h>

#include "platform/SystemCause.h"

namespace sqldb {

namespace {

struct Row {
    int code;  // a primary result code
    const char* text;
    bool systemCause;  // the system's error number says more (which file, why)
};

const Row kRows[] = {
    {SQLITE_FULL, "磁盘空间不足", false},
    {SQLITE_BUSY, "数据库文件被另一个程序占用着，它一直没有放开。请等它用完或者把它关掉，然后再试一次", false},
    {SQLITE_LOCKED, "数据库中的表已被锁定", false},
    {SQLITE_IOERR, "读写数据库文件时出错", true},
    {SQLITE_CORRUPT, "数据库文件已经损坏", false},
    {SQLITE_NOTADB, "这不是数据库文件", false},
    {SQLITE_READONLY, "数据库文件是只读的", false},
    {SQLITE_CANTOPEN, "无法打开数据库文件", true},
    {SQLITE_NOMEM, "内存不足", false},
    {SQLITE_PERM, "没有访问权限", false},
    {SQLITE_TOOBIG, "数据太大", false},
    {SQLITE_INTERRUPT, "操作被中断", false},
};

}  // namespace

std::string Cause(sqlite3* db) { return Cause(db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM, db); }

std::string Cause(int rc, sqlite3* db) {
    // Only what db recorded of this very failure: a later call may have set another code.
    const bool recorded = db && (sqlite3_errcode(db) & 0xff) == (rc & 0xff);
    for (const Row& r : kRows) {
        if (r.code != (rc & 0xff)) continue;
        if ((rc & 0xffff) == SQLITE_CANTOPEN_ISDIR) return std::string(r.text) + "（这是一个文件夹）";
        const int error = r.systemCause && recorded ? sqlite3_system_errno(db) : 0;
        const std::string system = system_cause::Text(error);
        return system.empty() ? r.text : std::string(r.text) + "（" + system + "）";
    }
    if (recorded) return sqlite3_errmsg(db);
    return sqlite3_errstr(rc);
}

}  // namespace sqldb
