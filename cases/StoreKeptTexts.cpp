// The case store's side of the kept remark texts' file (cases/KeptTextsDb.h), written on a connection
// of its own (keptFile) only while the store holds the case database's write lock, which every writer
// of the file takes first: the drops of a delete and the rows a search writes never pass each other,
// and a file found removed or replaced under the lock is opened again. A write that drops a case's
// kept text commits the drop, flushed, ahead of the case's own commit; a file whose rows cannot be
// dropped goes whole, as it is only a copy. Once the write lets go of the lock, the kept file's WAL is copied in
// without waiting for anyone: a copy a reader holds up stays owed (keptOwed) and is made at the next
// write, at a start and a close, and from the window's timer (SettleKeptTexts), so a deleted case's
// words leave every file under dat/ soon after the last reader lets go.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "cases/CaseRows.h"
#include "cases/CaseStore.h"
#include "cases/KeptTextsDb.h"
#include "platform/Format.h"
#include "platform/ThreadFanOut.h"

namespace {

using kept_texts_db::State;

const char* const kSqlKeptRemark = "select remarkFile, remarkText from case_data where id=?;";

// A failure that says the file is no sound database (rather than busy, moved or out of room).
bool damage(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT; }

// The rows a search's pass writes, held until each stem's key is known: the lowest id of the cases
// that name it, as they stand under the lock. The drops go first, then the rows in their keys' order.
class KeptSink : public KeptRemarkTexts::Sink {
public:
    int Drop(std::string_view stem) override {
        drops_.emplace_back(stem);
        return SQLITE_OK;
    }
    int Put(std::string_view stem, const FileIdentity& id, std::string_view text) override {
        puts_.push_back({stem, id, text, 0});
        return SQLITE_OK;
    }
    // eachCase calls its function with every case's id and stem; false when they cannot be read.
    using EachCase = std::function<bool(const std::function<void(int, std::string_view)>&)>;
    // gone: stems whose rows are known to be dropped already.
    int WriteTo(kept_texts_db::Writer& w, const EachCase& eachCase, const std::unordered_set<std::string>& gone) {
        if (drops_.empty() && puts_.empty()) return SQLITE_OK;
        std::unordered_map<std::string_view, int64_t> keys;
        for (const std::string& stem : drops_) keys.emplace(stem, 0);
        for (const Row& row : puts_) keys.emplace(row.stem, 0);
        const bool read = eachCase([&](int id, std::string_view stem) {
            const auto it = keys.find(stem);
            if (it != keys.end() && id > 0 && (it->second == 0 || id < it->second)) it->second = id;
        });
        if (!read) return SQLITE_ERROR;
        int rc = SQLITE_OK;
        // A stem no case names stands under the key of a case gone or renamed by another program:
        // its rows are found by their own stems.
        std::unordered_set<std::string_view> unnamed;
        for (const std::string& stem : drops_)
            if (const int64_t key = keys[stem]) rc = rc == SQLITE_OK ? w.DropRow(key) : rc;
            else if (!gone.count(stem)) unnamed.insert(stem);
        if (rc == SQLITE_OK && !unnamed.empty()) {
            std::vector<kept_texts_db::Writer::Row> rows;
            if (!w.Rows(rows)) return SQLITE_ERROR;
            for (size_t i = 0; rc == SQLITE_OK && i < rows.size(); ++i)
                if (unnamed.count(rows[i].stem)) rc = w.DropRow(rows[i].key);
        }
        for (Row& row : puts_) row.key = keys[row.stem];
        std::sort(puts_.begin(), puts_.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
        for (size_t i = 0; rc == SQLITE_OK && i < puts_.size(); ++i)
            if (puts_[i].key) rc = w.Put(puts_[i].key, puts_[i].stem, puts_[i].id, puts_[i].text);
        return rc;
    }

private:
    struct Row {
        std::string_view stem;
        FileIdentity id;
        std::string_view text;
        int64_t key;
    };
    std::vector<std::string> drops_;
    std::vector<Row> puts_;  // the pass's own views, valid until its next Resolve
};

// The case database's write lock, taken only when it is free (the window's timer never waits for
// another program), on a connection of its own; it goes as the object does.
struct LockWithoutWait {
    sqlite3* db = nullptr;
    bool held = false;
    explicit LockWithoutWait(const std::string& dbPath) {
        if (!sqldb::JournalUsable(dbPath, nullptr) ||
            sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        held = sqlite3_exec(db, "begin immediate;", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~LockWithoutWait() {
        if (held) sqlite3_exec(db, "rollback;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

}  // namespace

std::string MRecordBase::KeptPath() const { return kept_texts_db::PathFor(dbPath); }

KeptRemarkTexts& MRecordBase::RemarkTexts() {
    remarkTexts.Use(RemarkFolder(), KeptPath(), primaryId);
    return remarkTexts;
}

std::string MRecordBase::KeptTextsStayMessage(const char* outcome) const {
    return strfmt("无法从 %s 删去案例的评语，%s", KeptPath().c_str(), outcome);
}

// ---- The file and its copies ----

State MRecordBase::OpenKeptFile(bool create) {
    if (keptFile.IsOpen() && keptFile.Moved()) keptFile.Close();
    if (keptFile.IsOpen()) return State::Ours;
    const State state = keptFile.Open(KeptPath(), create);
    if (state == State::Damaged) keptDamaged = true;
    return state;
}

bool MRecordBase::SettleKeptTexts() {
    if (!keptOwed && !keptDamaged) return false;
    // A transaction of the store's own is under way: its end comes first, and settles.
    if (conn.IsOpen() && conn.InTransaction()) return true;
    if (!keptDamaged) {
        if (keptFile.IsOpen() && keptFile.Moved()) keptFile.Close();
        const kept_texts_db::Copy copy = keptFile.IsOpen() ? keptFile.Settle() : kept_texts_db::CopyIn(KeptPath());
        keptOwed = copy == kept_texts_db::Copy::Owed;
        keptDropOwed = keptDropOwed && keptOwed;
        keptDamaged = copy == kept_texts_db::Copy::Damaged;
    }
    // A damaged file goes (with the words a copy could not take out of it) once the lock is free.
    if (keptDamaged) RemoveKeptFile(false, false);
    return keptOwed || keptDamaged;
}

MRecordBase::Committed MRecordBase::CommitWrite(sqldb::Connection& c) {
    if (!DropNotedKept()) return Committed::KeptTextsStay;
    if (c.Commit() != SQLITE_OK) return Committed::Failed;
    SettleKeptTexts();
    return Committed::Done;
}

void MRecordBase::TakeUpKeptFile() {
    keptOwed = keptDropOwed = kept_texts_db::WalHolds(KeptPath());
    SettleKeptTexts();
}

void MRecordBase::LetGoOfKeptFile() {
    SettleKeptTexts();
    if (keptOwed && keptDropOwed) RemoveKeptFile(false, false);
    keptFile.Close();
}

bool MRecordBase::RemoveKeptFile(bool forgetTexts, bool wait) {
    keptFile.Close();
    // Only under the case database's write lock, which every writer of the file takes first: none is
    // under way, and another instance's next write finds the file gone and opens what is at the path
    // then. A transaction of the store's own holds it already.
    bool locked = conn.IsOpen() && conn.InTransaction() && !conn.TransactionLeft();
    bool began = false;
    std::optional<LockWithoutWait> ifFree;
    if (!locked && wait) {
        sqldb::Connection& c = Conn();
        locked = began = c.IsOpen() && !c.InTransaction() && BeginWrite(c);
    } else if (!locked) {
        ifFree.emplace(dbPath);
        locked = ifFree->held;
    }
    // No case database: no writer of the kept file either.
    struct stat st;
    if (!locked) locked = ::lstat(dbPath.c_str(), &st) != 0 && errno == ENOENT;
    const bool removed = locked && kept_texts_db::Remove(KeptPath());
    if (began) conn.Rollback();
    if (!removed) {
        keptDamaged = keptDamaged || locked;
        return false;
    }
    keptDamaged = keptOwed = keptDropOwed = false;
    if (forgetTexts) remarkTexts.Clear();
    else remarkTexts.FileRemoved();
    return true;
}

// ---- Writes of cases ----

bool MRecordBase::DropsKeptRow(sqldb::Connection& c, int id, const TRecordData* update, std::string& stem, bool& drops) {
    drops = false;
    sqlite3_stmt* stmt = c.Cached(kSqlKeptRemark);
    if (!stmt) return false;
    sqldb::ResetOnExit reset{stmt};
    int rc = sqldb::Bind(stmt, {TSqlValue::Int(id)});
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return false;
    stem = StemOf(stmt);
    if (!update) {
        drops = true;
        return true;
    }
    // The remark column as stored, against what the update stores.
    const void* stored = sqlite3_column_blob(stmt, 1);
    const std::string_view column(stored ? static_cast<const char*>(stored) : "",
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
    TRecordData written;
    case_rows::Rules()[case_rows::kRemarkFile].fill({update->remarkFile}, written);
    drops = written.remarkFile != stem || column != update->remarkText;
    return true;
}

bool MRecordBase::NoteKeptDrop(sqldb::Connection& c, int id, const TRecordData* update) {
    bool drops = false;
    std::string stem;
    if (!DropsKeptRow(c, id, update, stem, drops)) return false;
    if (drops) keptDrops.push_back({id, std::move(stem)});
    return true;
}

bool MRecordBase::DropNotedKept() {
    std::vector<KeptDrop> drops;
    drops.swap(keptDrops);
    if (drops.empty()) return true;
    std::vector<int64_t> keys;
    keys.reserve(drops.size());
    for (const KeptDrop& drop : drops) keys.push_back(drop.key);
    if (!DropKept(std::move(keys))) return false;
    for (KeptDrop& drop : drops) keptGone.insert(std::move(drop.stem));
    return true;
}

bool MRecordBase::DropKept(std::vector<int64_t> keys) {
    if (keptDamaged) return RemoveKeptFile(false);
    // In the table's order: each page is visited once, however many of its rows go.
    std::sort(keys.begin(), keys.end());
    const State opened = OpenKeptFile(false);
    if (opened == State::Damaged) return RemoveKeptFile(false);
    if (!keptFile.IsOpen()) return true;  // no file, or a folder of the user's: nothing kept
    const State shape = keptFile.Begin() == SQLITE_OK ? keptFile.Shape() : State::Damaged;
    int rc = shape == State::Ours ? SQLITE_OK : SQLITE_ERROR;
    for (size_t i = 0; rc == SQLITE_OK && i < keys.size(); ++i) rc = keptFile.DropRow(keys[i]);
    if (rc == SQLITE_OK) rc = keptFile.Commit();
    // On the disk before the case's own commit: a power cut after that one must not bring the rows
    // back. Rows whose drop cannot be flushed go with the file.
    if (rc == SQLITE_OK) rc = keptFile.Flush();
    if (rc != SQLITE_OK) {
        keptFile.Rollback();
        // No table: an empty file, which keeps nothing.
        if (shape == State::None) return true;
        // Rows that cannot be dropped (damaged pages, a full disk, a reader holding the commit up in
        // the rollback journal's mode): the file goes whole.
        keptDamaged = keptDamaged || damage(rc) || shape == State::Damaged;
        return RemoveKeptFile(false);
    }
    // Copied in once the write has let go of the lock (SettleKeptTexts), which it holds no longer for it.
    keptOwed = keptDropOwed = true;
    return true;
}

bool MRecordBase::PruneKeptTexts(const std::function<void()>& meanwhile) {
    const State opened = keptDamaged ? State::Damaged : OpenKeptFile(false);
    const bool ours = opened != State::Damaged && keptFile.IsOpen() && keptFile.Shape() == State::Ours;
    bool rowsRead = true, stemsRead = true;
    std::vector<int64_t> unnamed;
    auto findUnnamed = [&] {
        // The kept rows first: without any, no case's stem need be read.
        std::vector<kept_texts_db::Writer::Row> rows;
        std::vector<std::string> cases;
        std::vector<int> ids;
        rowsRead = keptFile.Rows(rows);
        if (!rowsRead || rows.empty() || !(stemsRead = ReadStems(conn, cases, &ids))) return;
        // Each stem's row stands under the lowest id of the cases that name it: rows of stems no case
        // names, under another case's id, or whose stem damage changed go.
        std::unordered_map<std::string_view, int64_t> keyOf;
        for (size_t i = 0; i < cases.size(); ++i) {
            const auto [it, added] = keyOf.emplace(cases[i], ids[i]);
            if (!added && ids[i] < it->second) it->second = ids[i];
        }
        for (const auto& row : rows) {
            const auto it = keyOf.find(row.stem);
            if (it == keyOf.end() || it->second != row.key) unnamed.push_back(row.key);
        }
    };
    {
        fan_out::Aside reads;
        if (ours)
            reads.Start([&] {
                // No exception leaves the thread: without room to read them in, the rows stay.
                try {
                    findUnnamed();
                } catch (const std::bad_alloc&) {
                    stemsRead = false;
                }
            });
        meanwhile();
    }
    if (opened == State::Damaged || !rowsRead) return RemoveKeptFile(false);
    return stemsRead && (unnamed.empty() || DropKept(std::move(unnamed)));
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
    // Both transactions end on every way out, an exception included.
    struct EndOnExit {
        MRecordBase& store;
        ~EndOnExit() {
            store.keptFile.Rollback();
            store.conn.Rollback();
        }
    } end{*this};
    // Nothing here waits, for the turn or for a lock: the search answers from what it read, and what
    // it learned is left for the next search while another instance or program writes.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if ((keptDamaged || remarkTexts.FileDamaged()) && !RemoveKeptFile(false, false)) break;
        State opened = OpenKeptFile(false);
        if (opened == State::Foreign) break;
        if (opened == State::Damaged) continue;
        // Checked whole, outside the lock, before the first write of a run into the file: damage the
        // rows read well with can make a write damage more.
        const FileIdentity file = IdentityOf(KeptPath());
        if (keptFile.IsOpen() && (file.device != keptChecked.device || file.inode != keptChecked.inode)) {
            if (!keptFile.Sound()) {
                keptFile.Close();
                keptDamaged = true;
                continue;
            }
            keptChecked = file;
        }
        if (!BeginWrite(c, false)) break;
        // Under the lock: the file open must still be the one at the path (another instance may have
        // removed a damaged one); with none there, one is made.
        if (keptFile.IsOpen() && keptFile.Moved()) {
            c.Rollback();
            keptFile.Close();
            continue;
        }
        if (!keptFile.IsOpen()) opened = OpenKeptFile(true);
        if (!keptFile.IsOpen()) {
            c.Rollback();
            if (opened == State::Foreign) break;
            continue;
        }
        if (keptFile.Begin() != SQLITE_OK) {
            c.Rollback();
            break;
        }
        const State shape = keptFile.Shape();
        if (shape == State::Damaged || (shape == State::None && !keptFile.Create())) {
            keptDamaged = shape == State::Damaged;
            keptFile.Rollback();
            c.Rollback();
            continue;
        }
        // Rows are put only while the cases are as the pass read them: another connection's commit
        // since (a save that changed a remark, a delete) may have dropped what the pass read.
        const bool fresh = searched.valid && searched.connOpens == connOpens &&
                           searched.changes == sqlite3_total_changes64(c.Handle()) &&
                           searched.dataVersion == DataVersion(c);
        std::vector<std::string> read;
        std::vector<int> readIds;
        bool readDone = false, readOk = false;
        auto readCases = [&] {
            if (!readDone) readOk = ReadStems(c, read, &readIds);
            readDone = true;
            return readOk;
        };
        std::vector<std::string_view> now;
        const std::vector<std::string_view>* stems = fresh ? searchedStems : nullptr;
        if (!fresh && searchedStems && readCases()) {
            now.assign(read.begin(), read.end());
            stems = &now;
        }
        KeptSink sink;
        int rc = remarkTexts.Write(sink, stems, fresh);
        // The cases as the pass read them when none changed since, else as they stand now.
        if (rc == SQLITE_OK)
            rc = sink.WriteTo(keptFile, [&](const std::function<void(int, std::string_view)>& each) {
                if (fresh) {
                    for (const SearchedRows::Row& row : searched.rows) each(row.id, searched.Text(row, 3));
                    return true;
                }
                if (!readCases()) return false;
                for (size_t i = 0; i < read.size(); ++i) each(readIds[i], read[i]);
                return true;
            }, keptGone);
        if (rc == SQLITE_OK) rc = keptFile.Commit();
        if (rc != SQLITE_OK) {
            keptFile.Rollback();
            keptDamaged = damage(rc);
        }
        remarkTexts.Written(rc == SQLITE_OK);
        keptOwed = keptOwed || rc == SQLITE_OK;
        // The search has taken the drops into account (a stem put again is in the file once more).
        if (rc == SQLITE_OK) keptGone.clear();
        c.Rollback();
        SettleKeptTexts();
        lastMessage = message;
        return;
    }
    remarkTexts.Written(false);
    lastMessage = message;
}
