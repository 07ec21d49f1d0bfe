// The mark a store file carries in case_extra, and the case store's saves and deletes by id checked
// against the stamp of the file the id was read from and the case the row then was.
#include "cases/StoreStamp.h"

#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "cases/CaseRows.h"
#include "cases/CaseStore.h"
#include "platform/Text.h"

namespace store_stamp {

namespace {
// The row the mark is kept in: case_extra holds one row, and a foreign file with more keeps its
// mark on the last one. The last id is the first row's, as the store reads it.
const char* const kSqlReadMark =
    "select (select max(rowid) from case_extra) as mark, (select primaryId from case_extra) as lastId;";
const char* const kSqlNewMark = "update case_extra set rowid=? where rowid=(select max(rowid) from case_extra);";
}  // namespace

bool ReadMark(sqldb::Connection& c, long long* mark, long long* lastId) {
    TContentValues rows;
    if (c.QueryKept(kSqlReadMark, {}, rows) != SQLITE_OK || rows.empty()) return false;
    *mark = text::parseInt(rows[0]["mark"]).value_or(0);
    *lastId = text::parseInt(rows[0]["lastId"]).value_or(0);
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

namespace {

// A name and a stem as the row rules read them, so a record as written and the row as read agree.
TCaseIdentity identityOf(std::string_view name, std::string_view remarkFile) {
    TRecordData r;
    case_rows::Rules()[case_rows::kName].fill({name}, r);
    case_rows::Rules()[case_rows::kRemarkFile].fill({remarkFile}, r);
    return {std::move(r.name), std::move(r.remarkFile)};
}

const char* const kSqlIdentity = "select name, remarkFile from case_data where id=?;";

}  // namespace

TCaseIdentity TCaseIdentity::Of(const TRecordData& record) { return identityOf(record.name, record.remarkFile); }

// ---- The store's writes by id ----

TStoreStamp MRecordBase::Stamp() {
    sqldb::Connection& c = inSession ? conn : Conn();
    // The stamp and the reads after it see the file as it is, not pages kept from before a copy
    // was put over it (BeginWrite).
    if (c.IsOpen() && !c.InTransaction()) sqlite3_db_release_memory(c.Handle());
    TStoreStamp stamp{connDevice, connInode};
    if (!c.IsOpen() || !store_stamp::ReadMark(c, &stamp.mark, &stamp.lastId)) return {};
    return stamp;
}

bool MRecordBase::StampedRead(TStoreStamp* stamp, const std::function<bool()>& read) {
    if (!stamp || stamp->Valid()) return read();
    sqldb::Connection& c = inSession ? conn : Conn();
    // Within a transaction the file is locked already: the stamp is read as it stands.
    if (!c.IsOpen() || c.InTransaction()) {
        *stamp = Stamp();
        return stamp->Valid() ? read() : (lastMessage = c.ErrorText(), false);
    }
    // Another program held the file past the wait as the stamp was taken: it is read again now, in
    // one read with the cases, so it names the file they come from, never a file no write can match.
    sqlite3_db_release_memory(c.Handle());
    if (c.Begin() != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return false;
    }
    *stamp = Stamp();
    bool ok = stamp->Valid();
    if (!ok) lastMessage = c.ErrorText();
    ok = ok && read();
    c.Rollback();
    return ok;
}

TWriteResult MRecordBase::UpdateRecord(int id, const TRecordData* record, const TStoreStamp& readFrom,
                                       const TCaseIdentity& readAs) {
    const ByIdCheck check{readFrom, id, readAs, false};
    return UpdateOn(Conn(), id, record, &check);
}

TWriteResult MRecordBase::DeleteRecord(int id, const TStoreStamp& readFrom, const TCaseIdentity& readAs) {
    // A case deleted meanwhile is deleted as asked.
    const ByIdCheck check{readFrom, id, readAs, true};
    return DeleteOn(Conn(), id, &check);
}

MRecordBase::RowCheck MRecordBase::StillCaseOf(sqldb::Connection& c, const ByIdCheck& check) {
    TStoreStamp now{connDevice, connInode};
    if (&c != &conn || !store_stamp::ReadMark(c, &now.mark, &now.lastId)) return RowCheck::Unread;
    bool same = now.SameFile(check.readFrom) && now.lastId >= check.readFrom.lastId;
    bool gone = false;
    if (same) {
        sqlite3_stmt* stmt = c.Cached(kSqlIdentity);
        if (!stmt) return RowCheck::Unread;
        int rc = sqldb::Bind(stmt, {TSqlValue::Int(check.id)});
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        auto text = [&](int col) {
            const unsigned char* t = sqlite3_column_text(stmt, col);
            return std::string(t ? reinterpret_cast<const char*>(t) : "", static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
        };
        if (rc == SQLITE_ROW) same = identityOf(text(0), text(1)) == identityOf(check.readAs.name, check.readAs.remarkFile);
        else same = rc == SQLITE_DONE && check.rowMayBeGone;
        // No row under an id the file has handed out: the case was deleted (an id past its last one
        // was never this file's: an older copy of it was put back).
        gone = rc == SQLITE_DONE && !check.rowMayBeGone && check.id <= now.lastId;
        sqlite3_reset(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return RowCheck::Unread;
    }
    if (same) return RowCheck::Same;
    // The store goes on with the file now at the path, and with its last id.
    const int last = ReadLastId(c);
    if (last >= 0) primaryId = std::max(last, MaxStoredId(c));
    return gone ? RowCheck::Gone : RowCheck::Changed;
}
