// The mark a store file carries in case_extra, and the case store's saves and deletes by id checked
// against the stamp of the file the id was read from.
#include "cases/StoreStamp.h"

#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "cases/CaseStore.h"
#include "platform/Text.h"

namespace store_stamp {

namespace {
// The row the mark is kept in: case_extra holds one row, and a foreign file with more keeps its
// mark on the last one.
const char* const kSqlReadMark = "select max(rowid) as mark from case_extra;";
const char* const kSqlNewMark = "update case_extra set rowid=? where rowid=(select max(rowid) from case_extra);";
}  // namespace

bool ReadMark(sqldb::Connection& c, long long* mark) {
    TContentValues rows;
    if (c.QueryKept(kSqlReadMark, {}, rows) != SQLITE_OK || rows.empty()) return false;
    *mark = text::parseInt(rows[0]["mark"]).value_or(0);
    return true;
}

bool NewMark(sqldb::Connection& c) {
    // Far above the small row ids other programs give, so the mark's row stays the last one.
    std::random_device random;
    const unsigned long long bits = static_cast<unsigned long long>(random()) << 32 | random();
    const long long mark = static_cast<long long>(bits >> 3 | 1ULL << 61);
    return c.Exec(kSqlNewMark, {TSqlValue::Int(mark)}) == SQLITE_OK;
}

bool NewMark(const std::string& path, std::string* error) {
    sqldb::Connection c;
    const bool ok = c.Open(path, false) == SQLITE_OK && NewMark(c);
    if (!ok && error) *error = c.ErrorText();
    return ok;
}

}  // namespace store_stamp

// ---- The store's writes by id ----

TStoreStamp MRecordBase::Stamp() {
    sqldb::Connection& c = inSession ? conn : Conn();
    long long mark = 0;
    if (!c.IsOpen() || !store_stamp::ReadMark(c, &mark)) return {};
    return {connDevice, connInode, mark};
}

bool MRecordBase::UpdateRecord(int id, const TRecordData* record, const TStoreStamp& readFrom) {
    return UpdateOn(Conn(), id, record, &readFrom);
}

bool MRecordBase::DeleteRecord(int id, const TStoreStamp& readFrom) { return DeleteOn(Conn(), id, &readFrom); }

bool MRecordBase::StillFileOf(sqldb::Connection& c, const TStoreStamp& readFrom) {
    long long mark = 0;
    if (&c != &conn || !store_stamp::ReadMark(c, &mark)) return false;
    if (readFrom == TStoreStamp{connDevice, connInode, mark}) return true;
    // The store goes on with the file now at the path, and with its last id.
    const int last = ReadLastId(c);
    if (last >= 0) primaryId = std::max(last, MaxStoredId(c));
    staleRefused = true;
    lastMessage = store_stamp::kReplacedMessage;
    return false;
}
