// The case store's work on cases: adding, rewriting, deleting and loading one case (alone, in a
// session, or in a caller's transaction), reading many in the order of their ids, and the category
// list. Opening and the file layout are in cases/StoreSchema.cpp, the kept connection and the data
// lock in cases/StoreConnection.cpp, the row rules in cases/CaseRows.cpp, the searches' read of every
// row in cases/SearchedRows.cpp.
#include "cases/CaseStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

#include "cases/CaseRows.h"
#include "cases/StoreFiles.h"
#include "platform/AppPaths.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Text.h"

namespace {

// Columns are named, so a file whose columns stand in another order (or has more of them) still
// receives each value in its own column.
const char* const kSqlInsertCase =
    "insert into case_data(id,name,sex,className,dateY,dateNum,dateStyle,addrInd,addrName,addrNum,"
    "remarkFile,tag1,tag2,remarkText) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
const char* const kSqlUpdateCase =
    "update case_data set name=?, sex=?, className=?, dateY=?, dateNum=?, dateStyle=?, addrInd=?, "
    "addrName=?, addrNum=?, remarkFile=?, tag1=?, tag2=?, remarkText=? where id=?;";
const char* const kSqlDeleteCase = "delete from case_data where id = ?;";
const char* const kSqlLoadCase = "select * from case_data where id=?;";
const char* const kSqlEveryRemarkFile = "select remarkFile, id from case_data;";
const char* const kSqlReadCategories = "select className from case_extra;";
const char* const kSqlWriteCategories = "update case_extra set className=?;";
const char* const kSqlRangeDown = "select * from case_data where id between ? and ? order by id desc;";
const char* const kSqlRangeUp = "select * from case_data where id between ? and ? order by id;";

const char* const kNoMoreIds = "案例编号已经用到最大值，无法再保存新的案例！";

}  // namespace

// ---- Single cases ----

int MRecordBase::AddRecord(TRecordData* record, TStoreStamp* addedTo) {
    return AddOn(Conn(), record, addedTo);
}

TWriteResult MRecordBase::UpdateRecord(int id, const TRecordData* record) {
    return UpdateOn(Conn(), id, record);
}

TWriteResult MRecordBase::DeleteRecord(int id) {
    return DeleteOn(Conn(), id);
}

bool MRecordBase::LoadRecord(int id, TRecordData* record, TStoreStamp* stamp, bool* gone) {
    int read = -1;
    const bool ok = StampedRead(stamp, [&] { return record && (read = LoadRow(Conn(), id, record)) == 1; });
    if (gone) *gone = read == 0;
    return ok;
}

int MRecordBase::AddRecordInSession(TRecordData* record) { return AddOn(SessionConn(), record); }
TWriteResult MRecordBase::UpdateRecordInSession(int id, const TRecordData* record) {
    return UpdateOn(SessionConn(), id, record);
}
TWriteResult MRecordBase::DeleteRecordInSession(int id) { return DeleteOn(SessionConn(), id); }
bool MRecordBase::LoadRecordInSession(int id, TRecordData* record) { return LoadOn(SessionConn(), id, record); }

int MRecordBase::AddOn(sqldb::Connection& c, TRecordData* record, TStoreStamp* addedTo) {
    if (!record || !c.IsOpen()) {
        lastMessage = record ? store_files::WithDetail("无法保存案例！", c.ErrorText()) : "无法保存案例！";
        return -1;
    }
    // The row and the new last id go in together: a row whose id the file does not record would make
    // every later add collide with it. Inside a caller's transaction a savepoint does the same.
    const bool outer = !c.InTransaction();
    if (outer ? !BeginWrite(c) : c.ExecKept("savepoint add_case;") != SQLITE_OK) {
        lastMessage = store_files::WithDetail("无法保存案例！", c.ErrorText());
        return -1;
    }
    auto rollback = [&] {
        if (outer) c.Rollback();
        else {
            c.ExecKept("rollback to add_case;");
            c.ExecKept("release add_case;");
        }
    };
    // Its own transaction ends on every way out, an exception included (a caller's ends with it).
    struct EndOnExit {
        sqldb::Connection& c;
        bool outer;
        ~EndOnExit() {
            if (outer && c.InTransaction()) c.Rollback();
        }
    } end{c, outer};
    // Another program on the same file may have added cases since we read the last id.
    long long stored = 0;
    TContentValues rows;
    if (c.QueryKept(kSqlReadLastId, {}, rows) == SQLITE_OK && !rows.empty())
        stored = std::max(0LL, text::parseInt(rows[0]["primaryId"]).value_or(0));
    const long long last = std::max<long long>(primaryId, stored);
    // Ids are 32-bit in every reader of the file: past the largest one there is no id to give.
    if (last >= INT_MAX) {
        rollback();
        lastMessage = kNoMoreIds;
        return -1;
    }
    const int newId = static_cast<int>(last) + 1;
    record->id = newId;

    // SQLite's text is taken before the rollback, which would replace it.
    auto fail = [&](const char* what) {
        lastMessage = store_files::WithDetail(what, c.ErrorText());
        rollback();
        return -1;
    };
    if (c.ExecKept(kSqlInsertCase, BuildValues(*record)) != SQLITE_OK) return fail("无法保存案例！");
    if (c.ExecKept(kSqlStoreLastId, {TSqlValue::Int(newId)}) != SQLITE_OK) return fail("无法更新主键id！");
    // The file the case goes into, read under the write lock, so later writes of it by id reach it.
    TStoreStamp into{connDevice, connInode};
    if (addedTo && (&c != &conn || !store_stamp::ReadMark(c, &into.mark, &into.lastId))) return fail("无法保存案例！");
    if ((outer ? CommitWrite(c) != Committed::Done : c.ExecKept("release add_case;") != SQLITE_OK))
        return fail("无法保存案例！");
    primaryId = newId;
    if (addedTo) *addedTo = into;
    return newId;
}

TWriteResult MRecordBase::UpdateOn(sqldb::Connection& c, int id, const TRecordData* record, const ByIdCheck* check) {
    if (!record) {
        lastMessage = "无法修改案例！";
        return TWriteResult::Fail(lastMessage);
    }
    std::vector<TSqlValue> values = BuildValues(*record);
    values.erase(values.begin());  // the id column never changes
    values.push_back(TSqlValue::Int(id));
    return WriteOne(c, kSqlUpdateCase, values, {"无法修改案例！", "案例没有修改！"}, check,
                    [&] { return NoteKeptDrop(c, id, record); });
}

TWriteResult MRecordBase::DeleteOn(sqldb::Connection& c, int id, const ByIdCheck* check) {
    // What the searches kept of the case's remark goes in the same commit (it is only ever a copy), so
    // no file of the program keeps a deleted case's words.
    return WriteOne(c, kSqlDeleteCase, {TSqlValue::Int(id)}, {"无法删除案例！", "案例没有删除！"}, check,
                    [&] { return NoteKeptDrop(c, id); });
}

std::string MRecordBase::StemOf(sqlite3_stmt* stmt) {
    const unsigned char* t = sqlite3_column_text(stmt, 0);
    const std::string stored(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    TRecordData r;
    case_rows::Rules()[case_rows::kRemarkFile].fill({stored}, r);
    return r.remarkFile;
}

bool MRecordBase::ReadStems(sqldb::Connection& c, std::vector<std::string>& stems, std::vector<int>* ids) {
    stems.clear();
    if (ids) ids->clear();
    sqlite3_stmt* stmt = c.Cached(kSqlEveryRemarkFile);
    if (!stmt) {
        lastMessage = c.ErrorText();
        return false;
    }
    sqldb::ResetOnExit reset{stmt};
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        stems.push_back(StemOf(stmt));
        if (ids) ids->push_back(sqlite3_column_int(stmt, 1));
    }
    if (rc == SQLITE_DONE) return true;
    lastMessage = c.ErrorText();
    return false;
}

bool MRecordBase::LoadOn(sqldb::Connection& c, int id, TRecordData* record) {
    return record && LoadRow(c, id, record) == 1;
}

int MRecordBase::LoadRow(sqldb::Connection& c, int id, TRecordData* record) {
    sqlite3_stmt* stmt = c.Cached(kSqlLoadCase);
    if (!stmt) {
        lastMessage = c.ErrorText();
        return -1;
    }
    sqldb::ResetOnExit reset{stmt};
    int rc = sqldb::Bind(stmt, {TSqlValue::Int(id)});
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) {
        lastMessage = c.ErrorText();
        return -1;
    }
    StringsToRecord(RowTexts(stmt, ColumnPositions(stmt)), record);
    return 1;
}

// ---- Sessions ----

int MRecordBase::OpenSession() {
    CloseSession();
    if (dbPath.empty()) return SQLITE_CANTOPEN;
    sqldb::Connection& c = Conn();
    if (!c.IsOpen()) return SQLITE_CANTOPEN;
    inSession = true;
    return SQLITE_OK;
}

void MRecordBase::CloseSession() { inSession = false; }

// ---- Bulk work ----

MRecordBase::Transaction::Transaction(MRecordBase& s) : store(s) {
    sqldb::Connection& c = store.Conn();
    if (!c.IsOpen() || c.InTransaction()) {
        store.lastMessage = c.IsOpen() ? "另一项批量操作还没有结束" : c.ErrorText();
        return;
    }
    if (!store.BeginWrite(c)) {
        store.lastMessage = c.ErrorText();
        return;
    }
    active = true;
    lastIdAtBegin = store.primaryId;
}

MRecordBase::Transaction::~Transaction() { Rollback(); }

bool MRecordBase::Transaction::Left() const { return active && store.conn.TransactionLeft(); }

bool MRecordBase::Transaction::Commit() {
    if (!active) return false;
    // SQLite rolled all of it back already: nothing is dropped, nothing commits.
    if (Left()) {
        store.lastMessage = store.conn.ErrorText();
        Rollback();
        return false;
    }
    // The kept remark texts of the cases deleted or changed go once for all of them.
    switch (store.CommitWrite(store.conn)) {
        case Committed::Done:
            active = false;
            return true;
        case Committed::KeptTextsStay:
            store.lastMessage = store.KeptTextsStayMessage("数据没有改动！");
            break;
        case Committed::Failed:
            store.lastMessage = store.conn.ErrorText();
            break;
    }
    Rollback();
    return false;
}

void MRecordBase::Transaction::Rollback() {
    store.keptDrops.clear();
    if (!active) return;
    store.conn.Rollback();
    store.primaryId = lastIdAtBegin;
    active = false;
}

int MRecordBase::AddRecords(std::vector<TRecordData>& records) {
    Transaction t(*this);
    if (!t.Active()) {
        lastMessage = store_files::WithDetail("无法保存案例！", lastMessage);
        return -1;
    }
    for (TRecordData& r : records)
        if (AddOn(conn, &r) < 0) return -1;  // rolled back as t ends
    if (!t.Commit()) {
        lastMessage = store_files::WithDetail("无法保存案例！", lastMessage);
        return -1;
    }
    return static_cast<int>(records.size());
}

MRecordBase::OneRead::OneRead(MRecordBase& store, sqldb::Connection& c) : c_(c) {
    if (c.IsOpen() && c.InTransaction()) {
        begun_ = true;
        return;
    }
    own_ = begun_ = c.Begin() == SQLITE_OK;
    if (!begun_) store.lastMessage = c.ErrorText();
}

MRecordBase::OneRead::~OneRead() {
    if (own_) c_.Rollback();
}

int MRecordBase::StoredLastId() {
    sqldb::Connection& c = inSession ? conn : Conn();
    OneRead read(*this, c);
    return read.Begun() ? StoredLastId(c) : -1;
}

int MRecordBase::StoredLastId(sqldb::Connection& c) {
    const int last = ReadLastId(c);
    if (last < 0) return -1;
    primaryId = std::max(last, MaxStoredId(c));
    return primaryId;
}

bool MRecordBase::ReadRecords(const TCaseIds& which, const std::function<bool(const TRecordData&)>& each,
                              TStoreStamp* stamp, int* lastRead, const std::atomic<bool>* stop) {
    if (which.every == TCaseIds::Every::No && which.listed.empty()) return true;
    // The rows first, then the caller's work on them (a chart cast for each, in 命盘查找): no read of
    // the file is held meanwhile, so another instance's write waits no longer than the read itself.
    std::vector<TRecordData> rows;
    const bool read = StampedRead(stamp, [&] { return TakeRecords(which, rows, lastRead, stop); });
    if (!read && stop && stop->load()) return false;
    for (const TRecordData& r : rows)
        if (!each(r)) break;
    return read;
}

bool MRecordBase::StopBeforeRow(const std::atomic<bool>* stop) const {
    if (rowReadSeam_) rowReadSeam_();
    return stop && stop->load(std::memory_order_relaxed);
}

bool MRecordBase::TakeRecords(const TCaseIds& which, std::vector<TRecordData>& out, int* lastRead,
                              const std::atomic<bool>* stop) {
    const std::vector<int>& ids = which.listed;
    sqldb::Connection& c = inSession ? conn : Conn();
    if (which.every != TCaseIds::Every::No) {
        // The last id and the rows in one read: what another instance stored a moment ago is there.
        OneRead read(*this, c);
        if (!read.Begun()) return false;
        const int last = StoredLastId(c);
        if (last < 0) return false;
        if (lastRead) *lastRead = last;
        const bool down = which.every == TCaseIds::Every::Descending;
        const int first = down && which.newest > 0 && last > which.newest ? last - which.newest + 1 : 1;
        return last < 1 || ReadRange(c, first, last, down, nullptr, out, stop);
    }
    bool down = true, up = true;
    for (size_t i = 1; i < ids.size(); ++i) {
        if (ids[i] >= ids[i - 1]) down = false;
        if (ids[i] <= ids[i - 1]) up = false;
    }
    const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
    if ((down || up) && static_cast<long long>(*hi) - *lo + 1 <= 2 * static_cast<long long>(ids.size()))
        return ReadRange(c, *lo, *hi, down, &ids, out, stop);
    for (int id : ids) {
        if (StopBeforeRow(stop)) return false;
        TRecordData r;
        const int got = LoadRow(c, id, &r);
        if (got < 0) return false;
        if (got == 1) out.push_back(std::move(r));
    }
    return true;
}

bool MRecordBase::ReadRange(sqldb::Connection& c, long long first, long long last, bool descending,
                            const std::vector<int>* listed, std::vector<TRecordData>& out,
                            const std::atomic<bool>* stop) {
    sqlite3_stmt* stmt = c.Cached(descending ? kSqlRangeDown : kSqlRangeUp);
    if (!stmt) {
        lastMessage = c.ErrorText();
        return false;
    }
    sqldb::ResetOnExit reset{stmt};
    int rc = sqldb::Bind(stmt, {TSqlValue::Int(first), TSqlValue::Int(last)});
    const std::array<int, 14> columns = ColumnPositions(stmt);
    // The rows come in the order of the ids; ids without a row are passed over.
    size_t next = 0;
    while (rc == SQLITE_OK) {
        if (StopBeforeRow(stop)) return false;
        if ((rc = sqlite3_step(stmt)) != SQLITE_ROW) break;
        rc = SQLITE_OK;
        if (listed) {
            const std::vector<int>& ids = *listed;
            const long long id = sqlite3_column_int64(stmt, columns[0]);
            while (next < ids.size() && (descending ? ids[next] > id : ids[next] < id)) ++next;
            if (next == ids.size()) return true;
            if (ids[next] != id) continue;
            ++next;
        }
        StringsToRecord(RowTexts(stmt, columns), &out.emplace_back());
    }
    if (rc == SQLITE_DONE) return true;
    lastMessage = c.ErrorText();
    return false;
}

// ---- Categories ----

bool MRecordBase::ReadCategories(std::vector<std::string>& list) {
    sqldb::Connection& c = Conn();
    TContentValues rows;
    if (c.Query(kSqlReadCategories, {}, rows) != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return false;
    }
    if (rows.empty()) return false;
    SplitWords(text::toUtf8Guess(rows[0]["className"]), list);
    return true;
}

bool MRecordBase::WriteCategories(const std::vector<std::string>& list) {
    return WriteOne(Conn(), kSqlWriteCategories, {TSqlValue::Text(case_rows::JoinWords(list))},
                    {"无法更新案例类别！", "案例类别没有改动！"})
        .Done();
}

bool MRecordBase::AddCategory(const std::string& name) {
    std::vector<std::string> list;
    if (!ReadCategories(list)) return false;
    for (const auto& n : list) {
        if (text::sameText(n, name)) {
            lastMessage = "数据库已经有这个类别！";
            return false;
        }
    }
    list.push_back(name);
    return WriteCategories(list);
}

void MRecordBase::EraseLegacyCategories() {
    const std::string folder = appFolder.empty() ? app_paths::AppDir() : appFolder;
    IniFile(folder + "dat/zdinit.ini").EraseSection("classes");
}
