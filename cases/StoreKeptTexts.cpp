// The case store's side of the kept remark texts' file (cases/KeptTextsDb.h): it is attached to the
// kept connection only for writes that drop rows in it or write them, so a write of a case drops
// the case's kept text in its own commit and a write that leaves the texts alone commits one file.
// Every write of the file happens under the case database's write lock, after a check that the file
// attached is still the one at its path (another instance may have removed a damaged one): the
// drops of a delete and the rows a search writes never pass each other.
#include <sqlite3.h>
#include <sys/stat.h>

#include <unordered_set>

#include "cases/CaseRows.h"
#include "cases/CaseStore.h"
#include "cases/KeptTextsDb.h"
#include "platform/AppPaths.h"
#include "platform/Format.h"

namespace {

const char* const kSqlKeptRemark = "select remarkFile, remarkText from case_data where id=?;";

// A failure that says the file is no sound database (rather than busy, moved or out of room).
bool damage(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT; }

// The rows a search's pass writes, through the attached file.
struct AttachedSink : KeptRemarkTexts::Sink {
    sqldb::Connection& c;
    explicit AttachedSink(sqldb::Connection& connection) : c(connection) {}
    int Drop(std::string_view stem) override { return kept_texts_db::Drop(c, stem); }
    int Put(std::string_view stem, const FileIdentity& id, std::string_view text) override {
        return kept_texts_db::Put(c, stem, id, text);
    }
};

}  // namespace

std::string MRecordBase::KeptPath() const { return kept_texts_db::PathFor(dbPath); }

std::string MRecordBase::RemarkFolderPath() const {
    const std::string folder = appFolder.empty() ? app_paths::AppDir() : appFolder;
    return folder + kRecordBaseName + "_f/";
}

KeptRemarkTexts& MRecordBase::RemarkTexts() {
    remarkTexts.Use(RemarkFolderPath(), KeptPath(), primaryId);
    return remarkTexts;
}

std::string MRecordBase::KeptTextsStayMessage(const char* outcome) const {
    return strfmt("无法从 %s 删去案例的评语，%s", KeptPath().c_str(), outcome);
}

// ---- Writes of cases ----

void MRecordBase::KeptForWrite(sqldb::Connection& c, bool drops) {
    if (&c != &conn || !c.IsOpen() || c.InTransaction()) return;
    if (!drops) {
        kept_texts_db::Detach(c);
        return;
    }
    if (keptDamaged) RemoveKeptFile(false);
    if (kept_texts_db::Attached(c) && !kept_texts_db::Moved(c)) return;
    // A file whose rows cannot be dropped one by one goes whole.
    if (kept_texts_db::Attach(c, KeptPath(), false) == kept_texts_db::State::Damaged) RemoveKeptFile(false);
}

bool MRecordBase::KeptMayChange(sqldb::Connection& c, int id, const TRecordData* update) {
    if (!update) return true;
    struct stat st;
    if (::lstat(KeptPath().c_str(), &st) != 0) return false;
    std::vector<std::string> stems;
    return !c.IsOpen() || !DropKeptStems(c, id, update, stems) || !stems.empty();
}

bool MRecordBase::KeptCurrent(sqldb::Connection& c) {
    if (kept_texts_db::Attached(c)) return !kept_texts_db::Moved(c);
    // Anything but a regular file at the name holds no rows of the program's.
    struct stat st;
    return ::lstat(KeptPath().c_str(), &st) != 0 || !S_ISREG(st.st_mode);
}

bool MRecordBase::BeginKeptWrite(sqldb::Connection& c) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        KeptForWrite(c, true);
        if (!BeginWrite(c)) {
            lastMessage = c.ErrorText();
            return false;
        }
        // The whole table walked once (a few pages a thousand rows), so a damaged page fails here,
        // not in the middle of the transaction's deletes.
        bool sound = true;
        if (kept_texts_db::Attached(c)) {
            TContentValues rows;
            const kept_texts_db::State shape = kept_texts_db::Shape(c);
            sound = shape == kept_texts_db::State::None ||
                    (shape == kept_texts_db::State::Ours &&
                     c.Query("select count(*) from kept.remark_text;", {}, rows) == SQLITE_OK);
        }
        if (KeptCurrent(c) && sound) return true;
        keptDamaged = keptDamaged || !sound;
        c.Rollback();
    }
    lastMessage = KeptTextsStayMessage("数据没有改动！");
    return false;
}

bool MRecordBase::DropKeptStems(sqldb::Connection& c, int id, const TRecordData* update,
                                std::vector<std::string>& stems) {
    stems.clear();
    sqlite3_stmt* stmt = c.Cached(kSqlKeptRemark);
    if (!stmt) return false;
    sqldb::ResetOnExit reset{stmt};
    int rc = sqldb::Bind(stmt, {TSqlValue::Int(id)});
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    const std::string stem = StemOf(stmt);
    if (!update) {
        stems.push_back(stem);
        return true;
    }
    // The remark column as stored, against what the update stores.
    const void* stored = sqlite3_column_blob(stmt, 1);
    const std::string_view column(stored ? static_cast<const char*>(stored) : "",
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
    TRecordData written;
    case_rows::Rules()[case_rows::kRemarkFile].fill({update->remarkFile}, written);
    if (written.remarkFile != stem) stems = {stem, written.remarkFile};
    else if (column != update->remarkText) stems = {stem};
    return true;
}

bool MRecordBase::NoteKeptDrop(sqldb::Connection& c, int id, const TRecordData* update) {
    std::vector<std::string> stems;
    if (!DropKeptStems(c, id, update, stems)) return false;
    keptDrops.insert(keptDrops.end(), stems.begin(), stems.end());
    return true;
}

bool MRecordBase::DropNotedKept(bool checkFile) {
    std::vector<std::string> stems;
    stems.swap(keptDrops);
    if (stems.empty()) return true;
    sqldb::Connection& c = conn;
    if (checkFile && !KeptCurrent(c)) {
        keptRetry = true;
        return false;
    }
    if (!kept_texts_db::Attached(c)) return true;
    for (const std::string& stem : stems) {
        const int rc = kept_texts_db::Drop(c, stem);
        if (rc == SQLITE_OK) continue;
        // No table: an empty file, which keeps nothing.
        const kept_texts_db::State shape = kept_texts_db::Shape(c);
        if (shape == kept_texts_db::State::None) return true;
        keptDamaged = keptDamaged || damage(rc) || shape == kept_texts_db::State::Damaged;
        keptRetry = true;
        return false;
    }
    return true;
}

TWriteResult MRecordBase::WriteDroppingKept(sqldb::Connection& c, const char* sql, const std::vector<TSqlValue>& params,
                                            const WriteTexts& texts, const ByIdCheck* check, int id,
                                            const TRecordData* update) {
    const bool outer = !c.InTransaction();
    TWriteResult result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        KeptForWrite(c, KeptMayChange(c, id, update));
        keptRetry = false;
        result = WriteOne(c, sql, params, texts, check, [&] { return NoteKeptDrop(c, id, update); });
        // Within a caller's transaction nothing can be made again: it fails, and the next begins afresh.
        if (result.Done() || !keptRetry || !outer) break;
    }
    return result;
}

bool MRecordBase::RemoveKeptFile(bool forgetTexts) {
    sqldb::Connection& c = Conn();
    kept_texts_db::Detach(c);
    // Under the write lock, which every write of the file takes first: none is under way, and another
    // instance's next write finds the file moved and attaches what is at the path then.
    const bool locked = c.IsOpen() && !c.InTransaction() && BeginWrite(c);
    const bool removed = kept_texts_db::Remove(KeptPath());
    if (locked) c.Rollback();
    keptDamaged = !removed;
    if (forgetTexts) remarkTexts.Clear();
    else remarkTexts.FileRemoved();
    return removed;
}

bool MRecordBase::PruneKeptTexts() {
    sqldb::Connection& c = Conn();
    if (!c.IsOpen()) return true;
    if (!BeginKeptWrite(c)) return false;
    bool ok = true;
    if (kept_texts_db::Attached(c) && kept_texts_db::Shape(c) == kept_texts_db::State::Ours) {
        std::vector<std::string> cases, kept;
        ok = ReadStems(c, cases) && kept_texts_db::Stems(c, kept);
        const std::unordered_set<std::string_view> named(cases.begin(), cases.end());
        for (const std::string& stem : kept)
            if (ok && !named.count(stem)) ok = kept_texts_db::Drop(c, stem) == SQLITE_OK;
    }
    ok = ok && c.Commit() == SQLITE_OK;
    if (!ok) c.Rollback();
    kept_texts_db::Detach(c);
    return ok;
}

// ---- What a search leaves ----

void MRecordBase::EndRemarks() {
    remarkTexts.End();
    // Every case's stem, as the pass read them, only when a row may be one no case names.
    const bool unnamed = searched.valid && remarkTexts.MayHoldUnnamed(searched.readNow);
    std::vector<std::string_view> stems;
    if (unnamed) {
        stems.reserve(searched.rows.size());
        for (const SearchedRows::Row& row : searched.rows) stems.push_back(searched.Text(row, 3));
    }
    if (remarkTexts.HasWrites() || (unnamed && remarkTexts.HoldsUnnamed(stems))) WriteKeptTexts(unnamed ? &stems : nullptr);
}

void MRecordBase::WriteKeptTexts(const std::vector<std::string_view>* searchedStems) {
    sqldb::Connection& c = conn;
    // A search within a caller's transaction writes nothing: the rows it learned wait for a later one.
    if (!c.IsOpen() || c.InTransaction()) {
        remarkTexts.Written(false);
        return;
    }
    // Nothing here changes what the search answered.
    const std::string message = lastMessage;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if ((keptDamaged || remarkTexts.FileDamaged()) && !RemoveKeptFile(false)) break;
        kept_texts_db::State attached = kept_texts_db::Attach(c, KeptPath(), true);
        if (attached == kept_texts_db::State::Foreign) break;
        // Checked whole before the first write of a run into the file: damage the rows read well
        // with can make a write damage more.
        const FileIdentity file = IdentityOf(KeptPath());
        if (attached == kept_texts_db::State::Ours && (file.device != keptChecked.device || file.inode != keptChecked.inode)) {
            if (!kept_texts_db::Sound(c)) attached = kept_texts_db::State::Damaged;
            else keptChecked = file;
        }
        if (attached == kept_texts_db::State::Damaged) {
            kept_texts_db::Detach(c);
            keptDamaged = true;
            continue;
        }
        if (!BeginWrite(c)) break;
        // The file attached must still be the one at the path, on the connection to the store's
        // file (BeginWrite opens a new one on a file put in the old one's place).
        if (!kept_texts_db::Attached(c) || kept_texts_db::Moved(c)) {
            c.Rollback();
            continue;
        }
        const kept_texts_db::State shape = kept_texts_db::Shape(c);
        if (shape == kept_texts_db::State::Damaged || (shape == kept_texts_db::State::None && !kept_texts_db::Create(c))) {
            keptDamaged = shape == kept_texts_db::State::Damaged;
            c.Rollback();
            continue;
        }
        // Rows are put only while the cases are as the pass read them: another connection's commit
        // since (a save that changed a remark, a delete) may have dropped what the pass read.
        const bool fresh = searched.valid && searched.connOpens == connOpens &&
                           searched.changes == sqlite3_total_changes64(c.Handle()) &&
                           searched.dataVersion == DataVersion(c);
        std::vector<std::string> read;
        std::vector<std::string_view> now;
        const std::vector<std::string_view>* stems = fresh ? searchedStems : nullptr;
        if (!fresh && searchedStems && ReadStems(c, read)) {
            now.assign(read.begin(), read.end());
            stems = &now;
        }
        AttachedSink sink(c);
        int rc = remarkTexts.Write(sink, stems, fresh);
        if (rc == SQLITE_OK) rc = c.Commit();
        if (rc != SQLITE_OK) {
            c.Rollback();
            keptDamaged = damage(rc);
        }
        remarkTexts.Written(rc == SQLITE_OK);
        kept_texts_db::Detach(c);
        lastMessage = message;
        return;
    }
    kept_texts_db::Detach(c);
    remarkTexts.Written(false);
    lastMessage = message;
}
