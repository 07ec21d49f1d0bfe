// Thin layer over SQLite for the case store: one connection, prepared statements with bound values,
// and results read as text by column name (the way every reader of the case file sees them).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cases/StoreOutcome.h"
#include "cases/StoreWait.h"
#include "cases/WriteTurn.h"

struct sqlite3;
struct sqlite3_stmt;

// Column name -> value text of one result row. A NULL value reads as an empty text. Names match
// without regard to ASCII case, as SQL names do.
struct TColumnNameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using TMapValue = std::map<std::string, std::string, TColumnNameLess>;
// Result rows in the order SQLite returns them.
using TContentValues = std::vector<TMapValue>;

// One value bound into a statement. Integers go in as integers and texts as texts, so the stored
// storage classes are those other readers of the file expect (case_extra has no column affinity).
struct TSqlValue {
    bool isText = false;
    long long number = 0;
    std::string text;

    static TSqlValue Int(long long v) { return TSqlValue{false, v, {}}; }
    static TSqlValue Text(std::string s) { return TSqlValue{true, 0, std::move(s)}; }
};

namespace sqldb {

// How long an operation waits for the locks other connections hold, however many it meets (the
// turn, SQLite's locks of the case file and of the kept texts' file, the data lock), before it fails.
// Long enough for another program's ordinary transaction; the window shows a wait that runs long and
// offers 取消 (cases/StoreWait.h), and one that runs out says so plainly.
constexpr int kBusyTimeoutMs = 10000;
// The bound every wait keeps to now: kBusyTimeoutMs, unless a test set a shorter one (0 restores it),
// so a test of a lock held past the wait need not hold it that long.
int BusyTimeoutMs();
void SetBusyTimeout(int ms);
// Makes a connection opened elsewhere wait for locks as the program's own do.
void WaitForLocks(sqlite3* db);
// The largest text, blob or row a connection reads or writes: far above any case and its remark,
// far below what a few bytes of a crafted file can make SQLite compute (a read past it fails).
constexpr int kMaxValueBytes = 32 << 20;

// Calls observer (on the waiting thread) whenever a connection begins to wait for a lock another
// holds, or a write for its turn (cases/WriteTurn.h); an empty function stops it. Tests release the
// lock from it, so the wait is really taken.
void SetWaitObserver(std::function<void()> observer);
// Tells the observer that a wait of this thread begins.
void NoteWait();
using ::kGivenUpText;
// Seconds to a tenth, as "10" or "0.3", for the texts of waits.
std::string SecondsText(int ms);

// Whether the rollback journal beside a database file, if there is one, is a regular file. SQLite
// opens a journal it finds to see whether it must roll it back, and a pipe there blocks that open for
// ever (a device or a folder is no journal either). False, with why saying so, when it is not.
bool JournalUsable(const std::string& path, std::string* why);

// Bounds what any database file can make a connection do: values and rows up to kMaxValueBytes;
// no trigger of the file runs on the program's writes (they store what the program says they
// store), and no view is read.
void LimitConnection(sqlite3* db);

// A connection, closed when it goes out of scope.
class Connection {
public:
    Connection() = default;
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // create = false never makes a new file, so an operation on a vanished database fails instead of
    // leaving an empty file behind; readOnly never writes to it (a file the user imports from).
    // The connection is limited (LimitConnection). A file whose journal is unusable (JournalUsable)
    // is not opened. Returns the SQLite result code.
    int Open(const std::string& path, bool create, bool readOnly = false);
    void Close();
    // Closes the connection as one that must not be used; ErrorText then gives why.
    void Refuse(const std::string& why);
    bool IsOpen() const { return db_ != nullptr; }
    // Writes begun by BeginWriting first take the program's turn at writing through the file at
    // turnPath (cases/WriteTurn.h; empty: none), held until the transaction ends.
    void TakeTurnsAt(const std::string& turnPath);
    sqlite3* Handle() const { return db_; }

    // The last failure on this connection, in the user's words (sqldb::Cause).
    std::string ErrorText() const;
    // What became of an operation whose statement on this connection failed: given up, when a wait of
    // it was (nothing more is said); otherwise failed, with what, followed by the failure's text
    // when the connection has one.
    TWriteResult Failure(const std::string& what) const;

    // Runs a statement that returns no rows. Returns the SQLite result code (SQLITE_OK on success).
    int Exec(const char* sql, const std::vector<TSqlValue>& params = {});
    // Runs a query into rows (cleared first). Returns the SQLite result code.
    int Query(const char* sql, const std::vector<TSqlValue>& params, TContentValues& rows);
    // Rows changed by the last write.
    int Changes() const;

    // Transactions. The connection remembers one it began until Commit or Rollback ends it, also once
    // SQLite has left it on its own: on a full disk, an I/O error, no memory and some lock failures
    // SQLite rolls the whole transaction back by itself, and a later write would then commit alone.
    // From then on every statement on the connection is refused (SQLITE_ABORT, ErrorText saying
    // why SQLite left) and Commit fails, until Commit or Rollback ends the transaction.
    // Begin runs sql ("begin;", "begin immediate;"); each returns the SQLite result code.
    int Begin(const char* sql = "begin;");
    // "begin immediate", after the turn when the connection takes turns: the waits for both keep to
    // one busy timeout, with the commit's for readers to let go when the caller's operation spans it.
    // The turn comes first and SQLite's lock after it, everywhere: no wait of a connection that
    // holds a lock of the file (a write that went on without the turn) joins the turn's queue, whose
    // holder may be waiting for that very lock.
    // SQLITE_BUSY, ErrorText saying so, when the turn stayed another's all that time or the wait was
    // given up.
    int BeginWriting();
    // "begin immediate" only when the file's write lock is free now: no turn is taken and nothing
    // waits (SQLITE_BUSY when another holds it), for a write that can as well be left for later.
    int BeginWritingIfFree();
    int Commit();
    void Rollback();
    // A transaction is open, or SQLite has left one that has not been ended yet.
    bool InTransaction() const;
    // SQLite has left the open transaction on its own.
    bool TransactionLeft();

    // A prepared statement kept for the life of the connection, for statements run many times in a
    // row (loading every case). nullptr when it cannot be prepared. The caller resets it after use,
    // so a kept connection holds no lock between operations.
    sqlite3_stmt* Cached(const char* sql);
    // Exec and Query through kept statements, reset when they return.
    int ExecKept(const char* sql, const std::vector<TSqlValue>& params = {});
    int QueryKept(const char* sql, const std::vector<TSqlValue>& params, TContentValues& rows);

private:
    enum class Tx { None, Open, Left };
    // Whether statements are refused now: SQLite has left the open transaction (noted the moment it
    // is seen). Sets the refusal as the error text.
    bool Refused();
    // After a statement failed: notes a transaction SQLite left with it, keeping SQLite's text.
    void NoteFailure();

    // SQLite's busy handler (connection: a Connection, or null for one opened elsewhere): waits for a
    // lock in SQLite's steps, within the operation's wait (cases/StoreWait.h), telling the observer.
    static int WaitForLock(void* connection, int count);
    friend void WaitForLocks(sqlite3* db);
    void GiveTurn();
    // A wait of a statement outside the connection's own write (a read) for a lock another instance
    // holds: SQLite's lock is let go between one write and the next and a read trying again after a
    // pause would find it taken each time, so the read queues for the turn behind the writer and lets
    // it go at once, to be let in between the writes. True when it had to wait for the turn (the
    // lock is free now: try again at once). Never while the connection holds a lock of the file.
    bool PassTurn(store_wait::Wait& wait);
    // SQLite holds a lock of the file for the connection (a transaction, or a statement under way).
    bool HoldsFileLock() const;

    sqlite3* db_ = nullptr;
    int openRc_ = 0;
    std::string openError_;
    std::map<std::string, sqlite3_stmt*> cache_;
    Tx tx_ = Tx::None;
    std::string leftWhy_;  // SQLite's text of the failure with which it left the transaction
    std::string refusal_;  // the error text of a refused statement or commit, until the next statement
    std::string turnPath_;
    std::unique_ptr<write_turn::Turn> turn_;  // held from BeginWriting to the transaction's end
    // The wait for a lock under way in the busy handler, and how the last one ended (Done: it did not,
    // or it was told with the statement it failed).
    struct LockWait {
        std::optional<store_wait::Wait> wait;
        TWriteResult ended;
        // Ends the wait, as it ran out or was given up.
        void End();
    };
    LockWait wait_;
};

// Resets a statement and lets go of its values when the scope ends, however it ends: a kept statement
// then holds no lock, nor a pointer to the caller's text.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit();
};

// Binds params to a prepared statement; returns the first failing code or SQLITE_OK.
int Bind(sqlite3_stmt* stmt, const std::vector<TSqlValue>& params);
// Steps a prepared statement to its end, adding every row to rows. Returns SQLITE_OK or the failing code.
int StepRows(sqlite3_stmt* stmt, TContentValues& rows);

}  // namespace sqldb
