#include "cases/SqlDb.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <mutex>

#include "cases/SqlCause.h"
#include "cases/SqlSideFiles.h"
#include "cases/StoreFiles.h"
#include "platform/Format.h"
#include "platform/Text.h"

bool TColumnNameLess::operator()(const std::string& a, const std::string& b) const {
    return text::compareText(a, b) < 0;
}

namespace sqldb {

namespace {

std::mutex waitObserverMutex;
std::function<void()> waitObserver;
std::atomic<int> busyTimeoutMs{kBusyTimeoutMs};

}  // namespace

std::string SecondsText(int ms) { return strfmt("%g", std::round(ms / 100.0) / 10.0); }

int BusyTimeoutMs() { return busyTimeoutMs.load(); }
void SetBusyTimeout(int ms) { busyTimeoutMs = ms > 0 ? ms : kBusyTimeoutMs; }

void SetWaitObserver(std::function<void()> observer) {
    std::lock_guard<std::mutex> lock(waitObserverMutex);
    waitObserver = std::move(observer);
}

void NoteWait() {
    std::function<void()> observer;
    {
        std::lock_guard<std::mutex> lock(waitObserverMutex);
        observer = waitObserver;
    }
    if (observer) observer();
}

int Connection::WaitForLock(void* connection, int count) {
    // A connection opened elsewhere (WaitForLocks) keeps its wait in the waiting thread.
    thread_local LockWait elsewhere;
    LockWait& w = connection ? static_cast<Connection*>(connection)->wait_ : elsewhere;
    // SQLite's own steps: quick tries first, for a lock held a moment.
    static const int delaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kSteps = static_cast<int>(std::size(delaysMs));
    if (count == 0) {
        w.wait.emplace();
        w.ended = {};
        NoteWait();
    }
    store_wait::Wait& wait = *w.wait;
    if (wait.Over()) {
        // An operation that has waited all its time still tries a lock it meets once more at once;
        // one given up tries nothing more.
        if (count == 0 && !wait.GivenUp()) return 1;
        w.End();
        return 0;
    }
    // Tried again at once after another instance's write the wait was let in behind.
    if (connection && static_cast<Connection*>(connection)->PassTurn(wait)) return 1;
    if (wait.Pause(std::chrono::milliseconds(delaysMs[count < kSteps ? count : kSteps - 1]))) return 1;
    w.End();
    return 0;
}

void Connection::LockWait::End() {
    if (wait && wait->GivenUp()) ended = TWriteResult::GiveUp();
    else
        ended = TWriteResult::Fail(
            strfmt("数据库文件被另一个程序占用着，等了%s秒它还没有放开。请等它用完或者把它关掉，然后再试一次",
                   SecondsText(BusyTimeoutMs()).c_str()));
}

bool Connection::HoldsFileLock() const { return db_ && sqlite3_txn_state(db_, nullptr) != SQLITE_TXN_NONE; }

bool Connection::PassTurn(store_wait::Wait& wait) {
    // A write of this connection has the turn already: it waits for readers, not for writers. One that
    // holds a lock of the file (a write that went on without the turn, its commit waiting for a
    // reader) waits for SQLite's locks alone: the turn's holder may be waiting for that very lock.
    if (turnPath_.empty() || (turn_ && turn_->Held()) || HoldsFileLock()) return false;
    if (!turn_) turn_ = std::make_unique<write_turn::Turn>(turnPath_);
    bool waited = false;
    if (!turn_->Take(wait, &waited) || !turn_->Held()) return false;
    turn_->Give();
    return waited;
}

void WaitForLocks(sqlite3* db) { sqlite3_busy_handler(db, Connection::WaitForLock, nullptr); }

bool JournalUsable(const std::string& path, std::string* why) {
    const std::string journal = path + kJournalSuffix;
    struct stat st {};
    if (::stat(journal.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    if (why) *why = strfmt("数据库日志文件 %s 不是普通文件，无法打开数据库，请把它移走后再试！", journal.c_str());
    return false;
}

int Connection::Open(const std::string& path, bool create, bool readOnly) {
    Close();
    if (!JournalUsable(path, &openError_)) return openRc_ = SQLITE_CANTOPEN;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // SQLite's own locking stays on: a search steps a statement of the store's connection on a
    // thread of its own.
    flags |= SQLITE_OPEN_FULLMUTEX;
    sqlite3* h = nullptr;
    openRc_ = sqlite3_open_v2(path.c_str(), &h, flags, nullptr);
    if (openRc_ != SQLITE_OK) {
        openError_ = Cause(openRc_, h);
        sqlite3_close(h);
        return openRc_;
    }
    openError_.clear();
    db_ = h;
    sqlite3_busy_handler(db_, WaitForLock, this);
    LimitConnection(db_);
    return SQLITE_OK;
}

void LimitConnection(sqlite3* db) {
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

void Connection::Refuse(const std::string& why) {
    Close();
    openRc_ = SQLITE_CANTOPEN;
    openError_ = why;
}

void Connection::Close() {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    cache_.clear();
    if (db_) {
        // A transaction left open by a failed step must not outlive the connection unnoticed.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }
    tx_ = Tx::None;
    refusal_.clear();
    GiveTurn();
}

void Connection::TakeTurnsAt(const std::string& turnPath) {
    if (turnPath == turnPath_) return;
    GiveTurn();
    turn_.reset();
    turnPath_ = turnPath;
}

void Connection::GiveTurn() {
    if (turn_) turn_->Give();
}

namespace {
std::string leftText(const std::string& why) {
    return why.empty() ? std::string("数据库已经撤销了整个事务") : strfmt("数据库已经撤销了整个事务（%s）", why.c_str());
}
}  // namespace

std::string Connection::ErrorText() const {
    if (!db_) return openError_.empty() ? Cause(SQLITE_CANTOPEN, nullptr) : openError_;
    if (tx_ == Tx::Left) return leftText(leftWhy_);
    if (!refusal_.empty()) return refusal_;
    // A wait for another's lock that ran out: how long it waited and what to do.
    if ((sqlite3_errcode(db_) & 0xff) == SQLITE_BUSY && !wait_.ended.Done()) return wait_.ended.Message();
    return Cause(db_);
}

TWriteResult Connection::Failure(const std::string& what) const {
    const std::string why = ErrorText();
    const std::string text = store_files::WithDetail(what, why == sqlite3_errstr(SQLITE_OK) ? std::string() : why);
    return wait_.ended.GivenUp() ? TWriteResult::GiveUp(text) : TWriteResult::Fail(text);
}

bool Connection::TransactionLeft() {
    if (tx_ == Tx::Open && db_ && sqlite3_get_autocommit(db_)) {
        // Seen only now (a statement stepped by its caller): SQLite's text of the failure, when it
        // still has it.
        tx_ = Tx::Left;
        leftWhy_ = sqlite3_errcode(db_) != SQLITE_OK ? Cause(db_) : std::string();
    }
    return tx_ == Tx::Left;
}

bool Connection::Refused() {
    wait_.ended = {};  // a wait that ran out is told only with the statement it failed
    if (!TransactionLeft()) {
        refusal_.clear();
        return false;
    }
    refusal_ = leftText(leftWhy_);
    return true;
}

void Connection::NoteFailure() {
    if (tx_ == Tx::Open && db_ && sqlite3_get_autocommit(db_)) {
        tx_ = Tx::Left;
        leftWhy_ = Cause(db_);
    }
}

bool Connection::InTransaction() const { return tx_ != Tx::None || (db_ && !sqlite3_get_autocommit(db_)); }

int Connection::Begin(const char* sql) {
    const int rc = ExecKept(sql);
    if (rc == SQLITE_OK) tx_ = Tx::Open;
    return rc;
}

int Connection::BeginWriting() {
    if (!db_) return SQLITE_MISUSE;
    // The turn and the lock in one wait.
    const store_wait::Operation op;
    if (!turnPath_.empty() && !InTransaction()) {
        if (!turn_) turn_ = std::make_unique<write_turn::Turn>(turnPath_);
        store_wait::Wait wait;
        if (const TWriteResult turn = turn_->Take(wait); !turn) {
            refusal_ = turn.Message();
            wait_.ended = turn;
            return SQLITE_BUSY;
        }
    }
    const int rc = Begin("begin immediate;");
    if (rc != SQLITE_OK) GiveTurn();
    return rc;
}

int Connection::BeginWritingIfFree() {
    if (!db_) return SQLITE_MISUSE;
    sqlite3_busy_handler(db_, nullptr, nullptr);
    const int rc = Begin("begin immediate;");
    sqlite3_busy_handler(db_, WaitForLock, this);
    return rc;
}

int Connection::Commit() {
    if (!db_) return SQLITE_MISUSE;
    if (Refused()) {
        tx_ = Tx::None;  // nothing of it is left to commit or to roll back
        GiveTurn();
        return SQLITE_ABORT;
    }
    const int rc = ExecKept("commit;");
    if (rc == SQLITE_OK) {
        tx_ = Tx::None;
        GiveTurn();
    } else if (tx_ == Tx::Left) {
        refusal_ = leftText(leftWhy_);
        tx_ = Tx::None;
        GiveTurn();
    }
    // Otherwise (a lock the commit could not get) the transaction stays open for the caller's Rollback.
    return rc;
}

void Connection::Rollback() {
    if (db_ && !TransactionLeft() && !sqlite3_get_autocommit(db_)) ExecKept("rollback;");
    if (tx_ == Tx::Left) refusal_ = leftText(leftWhy_);
    tx_ = Tx::None;
    GiveTurn();
}

ResetOnExit::~ResetOnExit() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

int Bind(sqlite3_stmt* stmt, const std::vector<TSqlValue>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        const TSqlValue& v = params[i];
        int idx = static_cast<int>(i) + 1;
        int rc = v.isText ? sqlite3_bind_text(stmt, idx, v.text.data(), static_cast<int>(v.text.size()),
                                              SQLITE_TRANSIENT)
                          : sqlite3_bind_int64(stmt, idx, v.number);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

int StepRows(sqlite3_stmt* stmt, TContentValues& rows) {
    const int n = sqlite3_column_count(stmt);
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return SQLITE_OK;
        if (rc != SQLITE_ROW) return rc;
        TMapValue row;
        for (int i = 0; i < n; ++i) {
            const char* name = sqlite3_column_name(stmt, i);
            const unsigned char* v = sqlite3_column_text(stmt, i);
            int len = sqlite3_column_bytes(stmt, i);
            // The first column of a name wins, as a lookup by name would find it.
            row.emplace(name ? name : "", v ? std::string(reinterpret_cast<const char*>(v), len) : std::string());
        }
        rows.push_back(std::move(row));
    }
}

namespace {
struct Finalizer {
    sqlite3_stmt* s;
    ~Finalizer() { sqlite3_finalize(s); }
};
}  // namespace

int Connection::Exec(const char* sql, const std::vector<TSqlValue>& params) {
    if (!db_) return SQLITE_MISUSE;
    if (Refused()) return SQLITE_ABORT;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    Finalizer f{stmt};
    if (rc == SQLITE_OK) rc = Bind(stmt, params);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) NoteFailure();
    return rc;
}

int Connection::Query(const char* sql, const std::vector<TSqlValue>& params, TContentValues& rows) {
    rows.clear();
    if (!db_) return SQLITE_MISUSE;
    if (Refused()) return SQLITE_ABORT;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    Finalizer f{stmt};
    if (rc == SQLITE_OK) rc = Bind(stmt, params);
    if (rc == SQLITE_OK) rc = StepRows(stmt, rows);
    if (rc != SQLITE_OK) NoteFailure();
    return rc;
}

int Connection::Changes() const { return db_ ? sqlite3_changes(db_) : 0; }

sqlite3_stmt* Connection::Cached(const char* sql) {
    if (!db_ || Refused()) return nullptr;
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    cache_.emplace(sql, stmt);
    return stmt;
}

int Connection::ExecKept(const char* sql, const std::vector<TSqlValue>& params) {
    if (!db_) return SQLITE_MISUSE;
    if (Refused()) return SQLITE_ABORT;
    sqlite3_stmt* stmt = Cached(sql);
    if (!stmt) return sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_errcode(db_) : SQLITE_ERROR;
    int rc = Bind(stmt, params);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    if (rc != SQLITE_OK) NoteFailure();
    sqlite3_reset(stmt);
    return rc;
}

int Connection::QueryKept(const char* sql, const std::vector<TSqlValue>& params, TContentValues& rows) {
    rows.clear();
    if (!db_) return SQLITE_MISUSE;
    if (Refused()) return SQLITE_ABORT;
    sqlite3_stmt* stmt = Cached(sql);
    if (!stmt) return sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_errcode(db_) : SQLITE_ERROR;
    int rc = Bind(stmt, params);
    if (rc == SQLITE_OK) rc = StepRows(stmt, rows);
    if (rc != SQLITE_OK) NoteFailure();
    sqlite3_reset(stmt);
    return rc;
}

}  // namespace sqldb
