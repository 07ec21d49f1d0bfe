// The case store's file layout and its opening: the two tables as every reader of the file knows
// them, a new file made whole (tables, extra row, default categories) in one transaction, a missing
// table added to an existing one, and the last id taken from both the extra row and the rows.
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "cases/CaseRows.h"
#include "cases/CaseStore.h"
#include "cases/StoreFiles.h"
#include "cases/WriteTurn.h"
#include "platform/AppPaths.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

const char* const kSqlTableTest = "select name from sqlite_master where type='table' and name=?;";
const char* const kSqlCreateData =
    "create table case_data(id integer primary key,name char(20),sex integer,className char(20),"
    "dateY integer,dateNum char(30),dateStyle char(5),addrInd char(30),addrName varchar(150),"
    "addrNum char(40),remarkFile char(50),tag1 varchar(100),tag2 varchar(100),remarkText text);";
const char* const kSqlCreateExtra = "create table case_extra(PlatformId,verCode,primaryId,className,baseType);";
const char* const kSqlInsertExtra =
    "insert into case_extra(PlatformId,verCode,primaryId,className,baseType) values (?, ?, ?, ?, ?);";
const char* const kSqlMaxId = "select max(id) as maxId from case_data;";

const char* const kBaseType = "birthData";
const char* const kStartWhileBusy =
    "另一个打开的软件正在处理案例数据，这里显示的可能是处理之前的案例，请等它完成后重新打开软件！";
const char* const kStartUnlocked = "无法锁定案例数据，启动时没有整理上次中断的工作，数据没有改动！";

}  // namespace

MRecordBase::MRecordBase(const IRemarkWriter* remarkWriter) : remarkWriter(remarkWriter) {}

MRecordBase::~MRecordBase() { CloseConnection(); }

const std::vector<std::string>& MRecordBase::DefaultCategories() {
    static const std::vector<std::string> names = {"家人",     "亲戚朋友", "富商巨贾", "政界名人", "社会名流",
                                                   "影视明星", "命理学者", "IT名人",   "宗教人士", "历史人物",
                                                   "军事家",   "文学家",   "科学家",   "刑事犯罪", "临时保存"};
    return names;
}

int MRecordBase::Open(const std::string& path, bool convertLegacy) {
    CloseConnection();
    keptDamaged = keptOwed = keptDropOwed = false;
    dbPath = path;
    appFolder = app_paths::AppDir();
    // SQLite opens a journal it finds beside the file to see whether it must roll it back: a pipe
    // there would hold the start for ever.
    std::string unusable;
    if (!sqldb::JournalUsable(path, &unusable)) {
        lastMessage = "无法创建或者打开数据库！\n" + unusable;
        return -1;
    }
    // The program's own store (the one that converts) finishes what a process that died left half
    // done, and converts a legacy file, under the data lock: a restore or a compaction that another
    // instance is running is not interrupted work. While one runs, this start leaves both alone.
    store_files::DataLock lock(LockPath());
    const bool locked = convertLegacy && lock.Acquire(kDataLockWaitMs);
    if (locked) RecoverInterruptedWork();

    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    sqldb::Connection c;
    if (exists) {
        if (c.Open(path, false) != SQLITE_OK) {
            lastMessage = "无法创建或者打开数据库！\n" + c.ErrorText();
            return -1;
        }
        // Its reads wait behind another instance's writes in their queue, as the kept connection's do.
        c.TakeTurnsAt(write_turn::PathFor(path));
        std::string why;
        bool unread = false;
        if (!store_files::CheckCaseTables(c.Handle(), &why, &unread)) {
            lastMessage = unread ? why : store_files::WithDetail(kBadTables, why);
            return -1;
        }
        // A file that is not a database (or cannot be read at all) fails the table test; nothing
        // should then be written into it. SQLite's text says which ("file is not a database",
        // "database is locked").
        TContentValues rows;
        if (c.Query(kSqlTableTest, {TSqlValue::Text("case_data")}, rows) != SQLITE_OK) {
            lastMessage = c.ErrorText();
            return -1;
        }
        // Tables and the extra row go in together: a process that dies half way leaves no table
        // without its row, which no later open could read.
        const bool missingData = rows.empty();
        const bool missingExtra = !TableExists(c, "case_extra");
        if (missingData || missingExtra) {
            c.Begin("begin immediate;");
            if (missingData) CreateDataTable(c);
            // Cases already in the file must not get their ids handed out again.
            if (missingExtra) CreateExtraTable(c, std::max(primaryId, MaxStoredId(c)));
            if (c.Commit() != SQLITE_OK) c.Rollback();
        }
    } else {
        if (c.Open(path, true) != SQLITE_OK) {
            lastMessage = "无法创建或者打开数据库！";
            return -1;
        }
        TContentValues mode;
        if (workFile && (c.Exec("pragma synchronous=off;") != SQLITE_OK ||
                         c.Query("pragma journal_mode=memory;", {}, mode) != SQLITE_OK)) {
            lastMessage = "无法创建或者打开数据库！\n" + c.ErrorText();
            return -1;
        }
        c.Begin("begin immediate;");
        if (!CreateDataTable(c) || !CreateExtraTable(c, primaryId) || !store_stamp::NewMark(c) ||
            c.Commit() != SQLITE_OK) {
            c.Rollback();
            return -1;
        }
    }

    int last = ReadLastId(c);
    if (last < 0) return -1;
    // A row stored by an add that never recorded its id (an older version, another program) must not
    // make every later add fail on a taken id.
    primaryId = std::max(last, MaxStoredId(c));
    TakeUpKeptFile();

    if (!convertLegacy) return 0;
    if (!locked) {
        lastMessage = lock.Busy() ? kStartWhileBusy : store_files::WithDetail(kStartUnlocked, lock.Error());
        return 1;
    }
    return ConvertLegacy();
}

int MRecordBase::OpenWorkFile(const std::string& path) {
    workFile = true;
    return Open(path, false);
}

bool MRecordBase::TableExists(sqldb::Connection& c, const char* table) {
    TContentValues rows;
    if (c.Query(kSqlTableTest, {TSqlValue::Text(table)}, rows) != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return false;
    }
    return !rows.empty();
}

bool MRecordBase::CreateDataTable(sqldb::Connection& c) {
    if (c.Exec(kSqlCreateData) != SQLITE_OK) {
        lastMessage = "无法创建数据主表！";
        return false;
    }
    return true;
}

bool MRecordBase::CreateExtraTable(sqldb::Connection& c, int lastId) {
    if (c.Exec(kSqlCreateExtra) != SQLITE_OK) {
        lastMessage = "无法创建额外表！";
        return false;
    }
    if (c.Exec(kSqlInsertExtra, {TSqlValue::Int(0), TSqlValue::Int(1000), TSqlValue::Int(lastId),
                                 TSqlValue::Text(case_rows::JoinWords(DefaultCategories())),
                                 TSqlValue::Text(kBaseType)}) != SQLITE_OK) {
        lastMessage = "无法往额外表写入数据！";
        return false;
    }
    return true;
}

int MRecordBase::ReadLastId(sqldb::Connection& c) {
    TContentValues rows;
    if (c.Query(kSqlReadLastId, {}, rows) != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return -1;
    }
    std::optional<long long> v;
    if (!rows.empty()) v = text::parseInt(rows[0]["primaryId"]);
    if (!v || *v > INT_MAX) {
        lastMessage = "无法读取额外表的主键id！";
        return -1;
    }
    return static_cast<int>(std::max(*v, 0LL));
}

int MRecordBase::MaxStoredId(sqldb::Connection& c) {
    TContentValues rows;
    if (c.Query(kSqlMaxId, {}, rows) != SQLITE_OK || rows.empty()) return 0;
    auto v = text::parseInt(rows[0]["maxId"]);
    if (!v || *v < 0) return 0;
    return static_cast<int>(std::min<long long>(*v, INT_MAX));
}
