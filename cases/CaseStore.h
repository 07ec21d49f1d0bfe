// The case store MRecordBase: saved charts in the SQLite file dat/Terav.db (tables case_data and case_extra).
// Other programs read and write the same file, so table and column names, column order, declared
// types, value texts and storage classes are fixed.
//
// The store keeps no cases in memory. It keeps one connection open between operations (idle, it holds
// no lock, so other programs read and write the file as before); the connection is opened again when
// the file at the path is replaced or removed. A caller that touches many cases brackets them with
// OpenSession/CloseSession and uses the ...InSession forms; bulk writes go in one Transaction, bulk
// reads through ReadRecords. Failures leave their text in lastMessage, which the caller shows.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cases/KeptRemarkTexts.h"
#include "cases/KeptTextsDb.h"
#include "cases/SqlDb.h"
#include "cases/StoreOutcome.h"
#include "cases/StoreStamp.h"
#include "chart/BirthRecord.h"
#include "platform/FileIdentity.h"

class IRemarkWriter;
struct TSearchCondition;
namespace store_files {
class DataLock;
}

// Base name of the store's files: dat/Terav.db, the remark folder Terav_f, backups and work files.
inline constexpr const char* kRecordBaseName = "Terav";
// The remark folder of a program folder, or of a backup, home (both with a trailing '/'):
// home + "Terav_f/".
inline std::string RemarkFolderIn(const std::string& home) { return home + kRecordBaseName + "_f/"; }

// The cases a read of many takes: the ids listed, in their order; or every stored case in the order
// of the ids, the oldest or the newest first (with newest, only the ids among the newest that many),
// up to the last id the read itself finds in the file, so the cases another instance or program
// stored a moment ago are among them.
struct TCaseIds {
    enum class Every { No, Ascending, Descending };
    std::vector<int> listed;
    Every every = Every::No;
    int newest = 0;  // of Descending: how many of the newest ids (0: all)

    TCaseIds() = default;
    TCaseIds(std::vector<int> ids) : listed(std::move(ids)) {}
    TCaseIds(std::initializer_list<int> ids) : listed(ids) {}
    static TCaseIds Oldest() { return Of(Every::Ascending, 0); }
    static TCaseIds Newest(int count = 0) { return Of(Every::Descending, count); }

private:
    static TCaseIds Of(Every every, int newest) {
        TCaseIds ids;
        ids.every = every;
        ids.newest = newest;
        return ids;
    }
};

class MRecordBase {
public:
    // With a remark writer the store writes remark files from remark texts (imports, restores, the
    // legacy conversion); without one it leaves them for later.
    explicit MRecordBase(const IRemarkWriter* remarkWriter = nullptr);
    ~MRecordBase();
    MRecordBase(const MRecordBase&) = delete;
    MRecordBase& operator=(const MRecordBase&) = delete;

    // Points the store at a database file, creating it (both tables, the default categories) when it
    // does not exist and adding whichever table an existing file lacks. 0 when usable, -1 on failure
    // (lastMessage says why), 1 when a legacy record file was converted (lastMessage holds the notice).
    int Open(const std::string& path, bool convertLegacy);
    // The highest case id given out so far as this store last read it from the file (0 for an empty
    // or unopened store): another instance or program may have stored cases since. Reads of every
    // case (TCaseIds) take the file's own, read with the rows.
    int LastId() const { return primaryId; }
    // The file's last id as it stands now, also kept as LastId(); -1 when it cannot be read
    // (lastMessage says why).
    int StoredLastId();

    // Stores the record as a new case with id LastId() + 1, sets record->id and returns the id; -1 on
    // failure. The row and the new last id are written together or not at all. addedTo, when given,
    // takes the stamp of the file the case went into, read in the add's own transaction.
    int AddRecord(TRecordData* record, TStoreStamp* addedTo = nullptr);
    // Rewrites every column but id of the row with that id (an id without a row changes nothing).
    // What the searches kept of its remark goes first, under the same lock, when the remark or its stem
    // changes.
    // A failure's text is also left in lastMessage.
    TWriteResult UpdateRecord(int id, const TRecordData* record);
    // Deletes the row with that id (also done when there is none), and first, under the same lock, what
    // the searches kept of its remark. The remark file is the caller's.
    TWriteResult DeleteRecord(int id);
    // Reads the row with that id into every field of the record. False, with record and lastMessage
    // unchanged, when there is no such row (gone, when given, then set); false with SQLite's text when
    // the read fails. With a stamp that is not Valid (Stamp could not read it), the stamp is read
    // first in one read with the row (StampedRead).
    bool LoadRecord(int id, TRecordData* record, TStoreStamp* stamp = nullptr, bool* gone = nullptr);

    // The file the store reads now (cases/StoreStamp.h); not Valid when none can be opened, or when
    // another program kept the file locked past the wait. Taken before cases are read, it names the
    // file their ids belong to; one that is not Valid goes to the read of the cases (LoadRecord,
    // ReadRecords), which reads it again with them.
    TStoreStamp Stamp();
    // Runs read (reads of cases through the store) after reading the stamp in the same read of the
    // file, when it is given and not Valid; else just runs read. False when the stamp still cannot be
    // read (lastMessage says why, the lock's message when another program holds the file) or read fails.
    bool StampedRead(TStoreStamp* stamp, const std::function<bool()>& read);
    // UpdateRecord and DeleteRecord of a case whose id was read from the file of readFrom, where its
    // row was the case readAs: refused when the file at the path is another one now, an older copy
    // of it among them, or the row under the id is another case (for an update, also when it is
    // gone). Checked with the write lock held, from the file itself, never from what the connection
    // kept of it.
    TWriteResult UpdateRecord(int id, const TRecordData* record, const TStoreStamp& readFrom,
                              const TCaseIdentity& readAs);
    TWriteResult DeleteRecord(int id, const TStoreStamp& readFrom, const TCaseIdentity& readAs);

    // One open connection for a batch of ...InSession calls. Returns the SQLite result code of opening.
    int OpenSession();
    void CloseSession();
    bool InSession() const { return inSession; }
    int AddRecordInSession(TRecordData* record);
    TWriteResult UpdateRecordInSession(int id, const TRecordData* record);
    TWriteResult DeleteRecordInSession(int id);
    bool LoadRecordInSession(int id, TRecordData* record);

    // --- Bulk work (imports, restores, legacy conversion, compaction, export) ---

    // Many writes in one transaction on the kept connection: begun ("begin immediate") when built,
    // written by Commit, rolled back when it ends uncommitted (the last id given out goes back with it).
    // Every add, update and delete of the store, in or out of a session, joins it while it is open;
    // each add still stores its row and the new last id together or not at all. Once SQLite has left
    // it on its own (a full disk, an I/O error: it rolled everything back), every later write in it
    // fails and so does Commit: the whole work is undone, none of it commits alone.
    class Transaction {
    public:
        explicit Transaction(MRecordBase& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // False when the transaction could not begin (lastMessage says why).
        bool Active() const { return active; }
        // Whether SQLite has left it: nothing written in it will be kept.
        bool Left() const;
        // False (everything rolled back, lastMessage set) when the commit fails.
        bool Commit();
        void Rollback();

    private:
        MRecordBase& store;
        bool active = false;
        int lastIdAtBegin = 0;
    };
    // Adds the records as new cases in one transaction, all or none; each record's id is set. Returns
    // the number added, or -1 (nothing stored, lastMessage says why).
    int AddRecords(std::vector<TRecordData>& records);
    // Hands the rows of the ids to each, in the order of the ids; ids without a row are skipped. Every
    // case, and a list that runs up or down and fills most of its id range, is read with one select,
    // other lists id by id. The rows are all read, and the read of the file ended, before each is
    // called for the first: each may take its time without holding up another instance's writes.
    // each returns false to stop early. False when a read fails (lastMessage takes SQLite's text;
    // each has had the rows read before the failure). A stamp that is not Valid is read with the rows
    // (StampedRead). last, when given, takes the file's last id that a read of every case found,
    // before the first row comes. stop, when given, is looked at before each row is read: once it is
    // set the read ends there (false, each called for none), so a worker told to stop never holds its
    // joiner for the rest of the rows.
    bool ReadRecords(const TCaseIds& ids, const std::function<bool(const TRecordData&)>& each,
                     TStoreStamp* stamp = nullptr, int* last = nullptr, const std::atomic<bool>* stop = nullptr);
    // A test's seam: called before each row a read of many cases reads (an empty function ends it).
    void SetRowReadSeam(std::function<void()> seam) { rowReadSeam_ = std::move(seam); }
    // Closes the kept connection (the next operation opens it again): for work that replaces or
    // rewrites the file itself. Not while a session or a transaction is open.
    void CloseConnection();
    // Copies into the kept remark texts' file (dat/Terav_f.db) what a reader of it (a search, another
    // program) kept from being copied in after a write, a deleted case's dropped text among it, and
    // removes one that proved damaged; it never waits for another program. Done after every write,
    // at a start and a close, and by the window's timer while the program runs. True while some of it
    // is still owed.
    bool SettleKeptTexts();

    // The category list, in stored order. A failed read leaves list as it was.
    bool ReadCategories(std::vector<std::string>& list);
    bool WriteCategories(const std::vector<std::string>& list);
    // Appends a name not yet listed (compared without regard to ASCII case) and stores the list.
    bool AddCategory(const std::string& name);

    // Cleans a name, category or place taken from outside: empty -> "甲"; removes " * < > ? \ / | : '
    // and blanks; keeps at most maxLength UTF-16 units (0 = no limit). True when the text changed.
    static bool SanitizeText(std::string& text, int maxLength);
    // Cleans place (150), category (10) and name (10); a changed name gets a fresh remark file stem
    // and its old remark file is deleted, or, when oldRemarkPath is given, only named there so the
    // caller deletes it once the record is safely stored. True when the name changed.
    bool SanitizeRecord(TRecordData* record, std::string* oldRemarkPath = nullptr);
    // A free remark file stem: name + "_YYYYMMDDhhmm", then "_0", "_1" ... while that file exists.
    // Stored in stem and returned; the file itself is not created. A batch that makes many stems
    // passes onDisk, where each base stem keeps how far its suffixes were found taken, so the next
    // case of the same name and date starts there (files only come, never go, during a batch).
    std::string MakeRemarkFileName(const TRecordData* record, std::string& stem,
                                   std::unordered_map<std::string, int>* onDisk = nullptr) const;
    // Path of the remark file of a stem: appFolder + "Terav_f/" + stem + ".rtf". Empty for a stem that
    // is not a plain file name (a foreign file may carry "../x", or a name too long for the file
    // system), so such a stem never reaches the disk; imports give its case a fresh one.
    std::string RemarkFilePath(const std::string& stem) const;
    static bool IsPlainStem(std::string_view stem);
    // --- Searches over every stored case (cases/CaseSearch.cpp) ---

    // Ids of the cases that pass every test the condition switches on, ascending. False when not
    // every case could be searched: lastMessage says which were left out (ids holds what the rest
    // gave), or why the search could not be made at all (ids empty).
    bool Search(const TSearchCondition& condition, std::vector<int>& ids);
    // Ids of the cases in which each keyword is found in a field of its own, ascending; false as Search.
    bool FuzzySearch(const std::vector<std::string>& keywords, std::vector<int>& ids);
    // The eight field texts of the keyword search: name, 男/女, place, category, "%d年", "%d月", "%d日",
    // the branch of the double-hour + "时".
    static void RecordToFields(const TRecordData& record, std::vector<std::string>& fields);
    // Remark files the searches of this store have read so far (the rest were answered by kept texts).
    unsigned long long RemarkFilesRead() const { return remarkTexts.FilesRead(); }
    // Every stored case in ascending id order, with only the columns the searches test read: the
    // coordinates and the chart kind keep their defaults, and the remark column is read (empty when
    // empty, its CR LF line ends as "\n") only withRemarks. A row that cannot be read (a value past
    // what a connection reads, a damaged record) is left out and the rest are read; false, with
    // lastMessage naming the ids left out, or saying why nothing more could be read. The record
    // handed over is one object refilled for every case. While each runs, later rows are being read
    // from the file on another thread: each must not use the store.
    bool ReadSearchedRecords(const std::function<bool(const TRecordData&)>& each, bool withRemarks = false);

    // Erases the section "classes" (an older version's category list) of dat/zdinit.ini.
    void EraseLegacyCategories();

    // --- Whole-store work: backups, restores, imports, exports, compaction, the legacy file. ---
    // Every one leaves the saved cases and their remark files whole whatever fails and wherever the
    // process dies: work goes to files beside the live ones and replaces them with one rename, or into
    // one transaction.

    // Progress texts ("导入进度：40％") for the caller to show.
    using Progress = std::function<void(const std::string&)>;

    // Copies the database (through SQLite) and every remark file into the folder (with a trailing '/').
    bool Backup(const std::string& folder);
    // Replaces the database and the remark files with a backup folder's, once the copy is complete
    // and checked; on failure the current data stay as they were.
    bool Restore(const std::string& folder);
    // Writes a remark file from remarkText for every case whose file is missing; existing files stay.
    bool RebuildRemarkFiles();
    // Deletes the database and every remark file. False (lastMessage says why) when one stays.
    bool DeleteAll();
    // Finishes or undoes what a process that died left half done: a restore, a legacy conversion.
    void RecoverInterruptedWork();
    // Converts dat/Terav.dat of an older version: 1 when cases were converted (lastMessage holds the
    // notice), else 0. The file is kept unless every live record was stored.
    int ConvertLegacy();

    // Birthday text files: one "<category>.txt" per category into folder (trailing '/'); -1 when the
    // folder is missing and cannot be made.
    int ExportBirthdayFiles(const std::string& folder, const std::vector<std::string>& names, bool all);
    // Adds the lines of one birthday file as cases of the category its name gives; the count added.
    int ImportBirthdayFile(const std::string& path);
    // Drops a leading UTF-8 byte-order mark from the bytes read (the file itself is never rewritten).
    static bool StripUtf8Bom(std::string& bytes);
    // Lists 0..33: the province name then its dat/address.ini keys; list 34: "未知地".
    void LoadProvinceCities(std::vector<std::string> lists[35]);
    bool LookupCity(const std::string& province, const std::string& city, float& lon, float& lat);

    // Database files of the same layout.
    int ImportDatabase(const std::string& path, const Progress& progress);
    int ExportDatabase(const std::string& path, const std::vector<std::string>& names, bool all,
                       const Progress& progress);
    // Rewrites the database with ids 1, 2, 3 ... in the old order; the number of cases, 0 on failure.
    int Compact(const Progress& progress);
    bool ReadBaseType(const std::string& expected);

    const std::string& DbPath() const { return dbPath; }
    const std::string& AppFolder() const { return appFolder; }

    // Text of the last failure, or the notice of a legacy conversion; a success never clears it.
    std::string lastMessage;

    // --- The row layout, shared with the import, export and compaction of whole files. ---

    // case_data's columns in their fixed order.
    static const std::vector<std::string>& ColumnNames();
    // The 15 categories of a new file, in order.
    static const std::vector<std::string>& DefaultCategories();
    // The 14 column values of a record, in column order, typed as the file stores them.
    static std::vector<TSqlValue> BuildValues(const TRecordData& record);
    // The 14 column texts of a result row, found by column name; a missing column gives "".
    static std::vector<std::string> RowToStrings(const TMapValue& row);
    // Fills every field of the record from the 14 column texts; empty or malformed texts take defaults.
    static void StringsToRecord(const std::vector<std::string>& values, TRecordData* record);
    // Single blanks separate words; a run of blanks or a leading blank ends the splitting and the rest
    // becomes the last word.
    static void SplitWords(std::string textIn, std::vector<std::string>& words);
    // Column texts as written: addrInd, addrNum, dateNum, dateStyle, tag1.
    static std::string AddrIndText(const TRecordData& record);
    static std::string AddrNumText(const TRecordData& record);

private:
    // Tests reach the kept connection and the write path through it.
    friend struct StoreInternals;
    // How long whole-store work and a start wait for another instance's whole-store work to end.
    static constexpr int kDataLockWaitMs = 3000;
    static constexpr const char* kBadTables = "数据库文件的表结构不对，无法使用！";
    static constexpr const char* kSqlReadLastId = "select primaryId from case_extra";
    static constexpr const char* kSqlStoreLastId = "update case_extra set primaryId=?;";
    static constexpr const char* kSqlReadBaseType = "select baseType from case_extra;";

    // The program folder's data lock file, dat/Terav.lock beside the database.
    std::string LockPath() const;
    // Takes the data lock for whole-store work; false (lastMessage says another instance is at
    // work) when it stays taken.
    bool LockData(store_files::DataLock& lock);
    // "begin immediate" for a write of the store's own. On the kept connection the file it has open
    // must still be the one at the path once the write lock is held (another instance's compaction
    // or restore may have replaced it; a write to the old file would be lost): if not, the
    // connection is opened on the new file. The pages the connection kept are dropped first: a copy
    // written over the file in place can match what SQLite checks of them, and a write through them
    // would put their old contents back over other rows. False when no write can begin; without
    // wait, also when another holds the lock now (no turn is taken then).
    bool BeginWrite(sqldb::Connection& c, bool wait = true);
    // What a write by id checks once the write lock is held.
    struct ByIdCheck {
        const TStoreStamp& readFrom;
        int id;
        const TCaseIdentity& readAs;
        bool rowMayBeGone;  // a delete: the case deleted meanwhile is no other case
    };
    // A write's texts when it fails: the first line ("无法修改案例！"), and what then stays as it was
    // ("案例没有修改！").
    struct WriteTexts {
        const char* failed;
        const char* unchanged;
    };
    // One write statement, in a transaction of its own begun by BeginWrite unless one is open; with
    // check, only while the row is still that case of that file (StillCaseOf); first, when given, runs
    // under the write lock after the check (false: nothing written). The kept remark texts noted for
    // dropping go before its own commit (an open transaction drops them in its Commit). Its own
    // transaction ends on every way out, an exception from first included. A failure's text also goes
    // to lastMessage.
    TWriteResult WriteOne(sqldb::Connection& c, const char* sql, const std::vector<TSqlValue>& params,
                          const WriteTexts& texts, const ByIdCheck* check = nullptr,
                          const std::function<bool()>& first = {});
    // Whether the kept connection, write-locked, has the file of the check open, not gone back to
    // an older copy of itself, with the case of the check under its id (Same); when it has not
    // (Changed, or Gone: the same file holds no row under the id), the store goes on with the file
    // at the path and its last id.
    enum class RowCheck { Same, Changed, Gone, Unread };
    RowCheck StillCaseOf(sqldb::Connection& c, const ByIdCheck& check);
    // Rolls back a hot journal of the live file and closes the kept connection, so the file can be
    // replaced or removed without a stale journal left beside it.
    bool SettleLiveFile();
    // The rows of the cases of a read of many (ReadRecords), in its order, added to out; false when a
    // read fails (lastMessage set). Every case is read in one read of the file with its last id.
    bool TakeRecords(const TCaseIds& which, std::vector<TRecordData>& out, int* last = nullptr,
                     const std::atomic<bool>* stop = nullptr);
    // Whether a read of many rows is to end before its next row (the seam called first).
    bool StopBeforeRow(const std::atomic<bool>* stop) const;
    // The rows from first to last of the ids (every row between them without), in the order asked,
    // added to out.
    bool ReadRange(sqldb::Connection& c, long long first, long long last, bool descending,
                   const std::vector<int>* ids, std::vector<TRecordData>& out, const std::atomic<bool>* stop = nullptr);
    std::function<void()> rowReadSeam_;
    // Writes the remark files of the records that are missing from folder (with a trailing '/');
    // the number that could not be written. written, when given, takes the paths written.
    int WriteMissingRemarks(const std::string& folder, const std::vector<TRecordData>& records,
                            std::vector<std::string>* written = nullptr);
    // The store's remark folder (its program folder's, the running program's before Open), with a
    // trailing '/'.
    std::string RemarkFolder() const;
    // The cases an import read, added in one transaction with their remark files and the categories
    // they bring; the number added, or -1 when none stays (lastMessage says why). written takes the
    // stems of the remark files written, whether or not their cases stay.
    int ImportRecords(std::vector<TRecordData>& records, long long last, const Progress& progress,
                      std::vector<std::string>& written);
    // Fills this (new, empty) store with every case of the database file source, renumbered from 1 in
    // id order, and the categories its cases use; the number of cases, -1 (nothing kept, lastMessage
    // says why) on failure. renumbered: whether any case got another id, each id compared with its
    // number as it is copied (an id of 0 or below moves the ones above it).
    long long CopyRenumbered(const std::string& source, bool& renumbered);
    // Opens a new work file of whole-store work, made without a flush: it needs to be on the disk only
    // once it is complete and checked, and is flushed before the rename that puts it in place.
    int OpenWorkFile(const std::string& path);
    // The stems a batch has handed out (their files not yet written), and per base stem how far its
    // suffixes were found taken, on disk or in the batch.
    struct StemBatch {
        std::set<std::string> taken;
        std::unordered_map<std::string, int> onDisk, inBatch;
    };
    // A stem for the record that no file has and no stem the batch handed out has.
    std::string BatchStem(const TRecordData& record, StemBatch& batch) const;
    bool TableExists(sqldb::Connection& c, const char* table);
    bool CreateDataTable(sqldb::Connection& c);
    bool CreateExtraTable(sqldb::Connection& c, int lastId);
    int ReadLastId(sqldb::Connection& c);
    int MaxStoredId(sqldb::Connection& c);
    // The last id of the file as the connection reads it now: the one case_extra records, or the
    // highest a row has when another program stored one without recording it. Kept as primaryId; -1
    // when it cannot be read (lastMessage set).
    int StoredLastId(sqldb::Connection& c);
    // One read of the file for the reads within its scope (a transaction begun unless one is open),
    // so they see the file at one moment; ended however the scope ends.
    class OneRead {
    public:
        OneRead(MRecordBase& store, sqldb::Connection& c);
        ~OneRead();
        OneRead(const OneRead&) = delete;
        OneRead& operator=(const OneRead&) = delete;
        // False when no read could begin (lastMessage says why).
        bool Begun() const { return begun_; }

    private:
        sqldb::Connection& c_;
        bool own_ = false;
        bool begun_ = false;
    };

    int AddOn(sqldb::Connection& c, TRecordData* record, TStoreStamp* addedTo = nullptr);
    TWriteResult UpdateOn(sqldb::Connection& c, int id, const TRecordData* record, const ByIdCheck* check = nullptr);
    TWriteResult DeleteOn(sqldb::Connection& c, int id, const ByIdCheck* check = nullptr);
    bool LoadOn(sqldb::Connection& c, int id, TRecordData* record);
    // --- The kept remark texts' file, dat/Terav_f.db (cases/StoreKeptTexts.cpp) ---
    std::string KeptPath() const;
    // Whether a write of the case with that id drops its kept text (the row under its id), from the
    // case's row: a delete (no update) of a case that is there, an update that changes the remark
    // column or the stem (stem: the stem the row stores). False when the row cannot be read.
    bool DropsKeptRow(sqldb::Connection& c, int id, const TRecordData* update, std::string& stem, bool& drops);
    // Under the write lock, before the case's row changes: notes DropsKeptRow, so what the searches
    // kept of the remark goes before the write commits. False when the row cannot be read.
    bool NoteKeptDrop(sqldb::Connection& c, int id, const TRecordData* update = nullptr);
    // Under the write lock, ahead of the case's commit: drops the kept rows of the cases noted
    // (DropKept: of those keys) in a commit of the kept file's own, whose copy into the file is then
    // owed (SettleKeptTexts once the lock is let go), or removes the file when they cannot be dropped.
    // False when the kept file still holds them.
    bool DropNotedKept();
    // Commits a write transaction of the store's own: DropNotedKept first, then the commit, then,
    // the lock let go, the kept file's copy (SettleKeptTexts). The transaction stays open, for the
    // caller to roll back, when the kept texts stay or the commit fails.
    enum class Committed { Done, KeptTextsStay, Failed };
    Committed CommitWrite(sqldb::Connection& c);
    // At a start: what a reader of the kept file held up when the program last let go of it (a
    // deleted case's dropped text among it) is copied in now.
    void TakeUpKeptFile();
    // As the program lets go of the store: what a reader held up of the kept file's copy is tried
    // once more, and a dropped text the reader still holds goes with the whole file (a reader that
    // only reads copies nothing in as it ends, and the program would not again before its next start).
    void LetGoOfKeptFile();
    bool DropKept(std::vector<int64_t> keys);
    // The kept texts' file open on keptFile, still the one at the path (create: an empty database made
    // when there is no file): Ours or None (an empty database, or no file, then left closed), Foreign
    // (a folder of the user's, left alone) or Damaged (keptDamaged then set).
    kept_texts_db::State OpenKeptFile(bool create);
    // Removes the kept texts' file, only under the write lock, with what is known of it (forgetTexts:
    // the texts kept in memory too). wait: the lock is waited for as by any write; else taken only
    // when free. False when it stays.
    bool RemoveKeptFile(bool forgetTexts, bool wait = true);
    // Drops the kept rows that stand under no case naming their stem (or under another id than the
    // lowest of those that do), under the write lock of the store's own transaction, which the caller
    // holds; the kept rows and every case's stem are read on a thread of their own while meanwhile
    // runs on the caller's (a compaction's copy, which uses none of this store's connections). False
    // when they stay.
    bool PruneKeptTexts(const std::function<void()>& meanwhile);
    // Writes what a search's pass left for the kept texts' file (cases/KeptRemarkTexts.h).
    void WriteKeptTexts(const std::vector<std::string_view>* searchedStems);
    // The remark stem of a statement's first column, read by the row rule; every case's stem (and
    // id, in ids when given).
    static std::string StemOf(sqlite3_stmt* stmt);
    bool ReadStems(sqldb::Connection& c, std::vector<std::string>& stems, std::vector<int>* ids = nullptr);
    // "The kept texts' file could not lose the remarks", then the outcome.
    std::string KeptTextsStayMessage(const char* outcome) const;
    // 1 read, 0 no such row, -1 the read failed (lastMessage set).
    int LoadRow(sqldb::Connection& c, int id, TRecordData* record);
    // The kept connection on the current file, opened when it is closed or when the file at the path
    // is no longer the one it has open. A failure to open shows up as the failure of the statement
    // that follows.
    sqldb::Connection& Conn();
    // The kept connection inside a session; a closed one outside it, so a session form outside a
    // session fails.
    sqldb::Connection& SessionConn() { return inSession ? conn : noConnection; }
    // The positions of the 14 columns in a statement's result (-1 for a missing one) and a row's texts
    // at them: what RowToStrings gives, without building the row's map.
    static std::array<int, 14> ColumnPositions(sqlite3_stmt* stmt);
    static std::vector<std::string> RowTexts(sqlite3_stmt* stmt, const std::array<int, 14>& columns);
    // The SQL function through which the searches' statement hands rows over (cases/SearchedRows.cpp).
    static void AddSearchedRowFunction(sqlite3* db);
    // The first stored id after the given one; the same id when there is none (or the read fails).
    static int NextStoredId(sqldb::Connection& c, int after);

    std::string appFolder;  // program folder with a trailing '/'
    std::string dbPath;
    int primaryId = 0;      // last case id given out
    const IRemarkWriter* remarkWriter = nullptr;
    sqldb::Connection conn;          // kept between operations
    dev_t connDevice = 0;            // the file conn has open
    ino_t connInode = 0;
    bool inSession = false;
    bool workFile = false;           // a work file, made without a flush (OpenWorkFile)
    kept_texts_db::Writer keptFile;  // the kept texts' file, open for the store's writes
    bool keptDamaged = false;  // the kept texts' file failed as a database: it goes before the next write
    bool keptOwed = false;     // a copy of the kept texts' WAL into the file waits for a reader to let go
    bool keptDropOwed = false;  // and the WAL may hold a dropped text: the file goes when the store lets go
    FileIdentity keptChecked;  // the kept texts' file whose pages were last found sound
    struct KeptDrop {
        int64_t key;       // the case's id
        std::string stem;  // its stem as the row stored it
    };
    std::vector<KeptDrop> keptDrops;  // the cases whose kept remark texts go when the write under way commits
    // Stems whose rows this store dropped since a search last wrote: a search that finds them named
    // by no case need not look for them in the file (under the key of a case gone, they are found
    // only by a read of every row).
    std::unordered_set<std::string> keptGone;
    sqldb::Connection noConnection;  // never opened
    unsigned long long connOpens = 0;  // connections opened so far: a new one may be on another file

    // The remark files' plain texts as the searches read them, kept for this store's folder.
    KeptRemarkTexts remarkTexts;
    KeptRemarkTexts& RemarkTexts();
    // Ends the remark texts' pass of a search and writes what it left for the kept texts' file.
    void EndRemarks();
    struct SearchScope;
    // A search an exception stopped (no memory, mostly): false, no ids, lastMessage saying so.
    bool SearchFailed(const std::exception& e, std::vector<int>& ids);
    // The connection's pragma data_version (changed by every commit of another connection); -1 when
    // it cannot be read.
    static long long DataVersion(sqldb::Connection& c);
    static constexpr const char* kSearchFailed = "无法读取案例数据，查找没有完成！";

    // The searched columns of the rows the last read handed over, in their order. They stand for
    // every row from 1 to primaryId at the next search (valid) when the read had them all, while the
    // file and its contents stay the same: same connection, no change made through it (total
    // changes) or through any other (data_version), same last id.
    struct SearchedRows {
        bool valid = false;
        unsigned long long connOpens = 0;
        long long changes = 0;
        long long dataVersion = 0;
        int lastId = 0;
        bool withRemarks = false;  // the remark column was read
        bool readNow = false;      // the last read read the rows from the file (not these kept ones)
        struct Row {
            int id;
            int16_t date[4];
            int16_t iProv;
            uint8_t bMale;
            const char* at;  // name, category, place, remark stem and remark column, one after another in texts
            uint32_t len[5];
        };
        std::vector<Row> rows;
        PlacedBytes texts;
        // A row's text k: 0 name, 1 category, 2 place, 3 remark stem, 4 remark column.
        std::string_view Text(const Row& row, size_t k) const {
            const char* at = row.at;
            for (size_t j = 0; j < k; ++j) at += row.len[j];
            return {at, row.len[k]};
        }
    };
    SearchedRows searched;
};
