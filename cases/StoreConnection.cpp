// How the case store reaches its file: the one connection it keeps between operations, opened again
// when the file at the path is no longer the one it has open (another instance's restore or
// compaction renames a new file over it); the start of its own writes, which take the program's turn
// at writing (cases/WriteTurn.h) and check the same once the write lock is held; and the data lock
// that keeps whole-store work to one instance at a time.
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "cases/CaseStore.h"
#include "cases/StoreFiles.h"
#include "cases/StoreStamp.h"
#include "cases/StoreWait.h"
#include "cases/WriteTurn.h"

namespace fs = std::filesystem;

std::string MRecordBase::LockPath() const {
    const std::string folder = fs::path(dbPath).parent_path().string();
    return (folder.empty() ? std::string() : folder + "/") + kRecordBaseName + ".lock";
}

bool MRecordBase::LockData(store_files::DataLock& lock) {
    if (lock.Acquire(kDataLockWaitMs)) return true;
    // Whole-store work without the lock could run alongside another instance's and lose cases.
    lastMessage = lock.Busy() ? "另一个打开的软件正在处理案例数据，请等它完成后再试！"
                              : store_files::WithDetail("无法锁定案例数据，这项操作没有进行，数据没有改动！", lock.Error());
    return false;
}

sqldb::Connection& MRecordBase::Conn() {
    if (dbPath.empty()) return noConnection;
    // Inside a transaction the file is locked and cannot have been replaced.
    if (conn.IsOpen() && conn.InTransaction()) return conn;
    struct stat st {};
    if (conn.IsOpen()) {
        if (::stat(dbPath.c_str(), &st) == 0 && st.st_dev == connDevice && st.st_ino == connInode) return conn;
        // Replaced (a restore, another program) or removed: what is open is no longer the store.
        conn.Close();
    }
    // Never creates a file: an operation on a vanished database fails instead of leaving an empty one.
    if (conn.Open(dbPath, false) == SQLITE_OK && ::stat(dbPath.c_str(), &st) == 0) {
        // From its first read (the look at the tables below), which waits behind another instance's
        // writes in their queue.
        conn.TakeTurnsAt(write_turn::PathFor(dbPath));
        // A file put at the path whose case tables are no plain tables is not used at all.
        std::string why;
        bool unread = false;
        if (!store_files::CheckCaseTables(conn.Handle(), &why, &unread)) {
            conn.Refuse(unread ? why : store_files::WithDetail(kBadTables, why));
            return conn;
        }
        connDevice = st.st_dev;
        connInode = st.st_ino;
        ++connOpens;
        AddSearchedRowFunction(conn.Handle());
        // A deleted case's texts are overwritten in the file, not left in its free pages.
        conn.Exec("pragma secure_delete=on;");
    }
    return conn;
}

void MRecordBase::CloseConnection() {
    inSession = false;
    // What a reader held up of the kept texts' copy is tried once more as the program lets go of it.
    // A dropped text the reader still holds in the file goes with the whole file: a reader that only
    // reads copies nothing in as it ends, and the program would not again before its next start.
    SettleKeptTexts();
    if (keptOwed && keptDropOwed) RemoveKeptFile(false, false);
    keptFile.Close();
    conn.Close();
}

bool MRecordBase::BeginWrite(sqldb::Connection& c) {
    for (int attempt = 0;; ++attempt) {
        // SQLite keeps the pages when the file's change counter and size look as it left them, which
        // an older copy put back and written to by others can match; read afresh, they cost a few
        // reads from the system's cache.
        if (c.IsOpen()) sqlite3_db_release_memory(c.Handle());
        if (c.BeginWriting() != SQLITE_OK) return false;
        if (&c != &conn) return true;
        // A compaction or a restore in another instance may have put a new file at the path since
        // the kept connection opened the old one; it holds the old file's write lock until the new
        // one is in place, so with the lock held here the path shows which file is the store.
        struct stat st {};
        if (::stat(dbPath.c_str(), &st) == 0 && st.st_dev == connDevice && st.st_ino == connInode) return true;
        c.Rollback();
        conn.Close();
        if (attempt > 0 || !Conn().IsOpen()) return false;
    }
}

TWriteResult MRecordBase::WriteOne(sqldb::Connection& c, const char* sql, const std::vector<TSqlValue>& params,
                                   const WriteTexts& texts, const ByIdCheck* check,
                                   const std::function<bool()>& first) {
    // With SQLite's text when a statement failed (a step of the caller's may fail without one).
    auto failed = [&] {
        TWriteResult failure = c.Failure(texts.failed);
        lastMessage = failure.Message();
        return failure;
    };
    auto refused = [&](const char* why) {
        lastMessage = why;
        return TWriteResult::Refuse(lastMessage);
    };
    // The turn, the case file's lock and the kept texts' in one wait.
    const store_wait::Operation op;
    // Inside an open transaction (SQLite may have left it: its statements then fail) the check and
    // the write join it; its commit drops the kept texts first.
    const bool own = !c.InTransaction();
    if (own && !BeginWrite(c)) return failed();
    // The own transaction ends on every way out: rolled back unless committed, the noted kept
    // texts forgotten with it.
    struct EndOnExit {
        MRecordBase& store;
        sqldb::Connection& c;
        bool own;
        ~EndOnExit() {
            if (!own) return;
            store.keptDrops.clear();
            if (c.InTransaction()) c.Rollback();
        }
    } end{*this, c, own};
    if (check) {
        switch (StillCaseOf(c, *check)) {
            case RowCheck::Same: break;
            case RowCheck::Changed: return refused(store_stamp::kReplacedMessage);
            case RowCheck::Gone: return refused(store_stamp::kDeletedMessage);
            case RowCheck::Unread: return failed();
        }
    }
    if (first && !first()) return failed();
    if (c.ExecKept(sql, params) != SQLITE_OK) return failed();
    if (!own) return {};
    if (!DropNotedKept()) {
        lastMessage = KeptTextsStayMessage(texts.unchanged);
        return TWriteResult::Fail(lastMessage);
    }
    if (c.Commit() != SQLITE_OK) return failed();
    SettleKeptTexts();
    return {};
}
