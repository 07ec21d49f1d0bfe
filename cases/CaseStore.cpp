#include "cases/CaseStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "cases/StoreFiles.h"
#include "platform/AppPaths.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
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
// Columns are named, so a file whose columns stand in another order (or has more of them) still
// receives each value in its own column.
const char* const kSqlInsertCase =
    "insert into case_data(id,name,sex,className,dateY,dateNum,dateStyle,addrInd,addrName,addrNum,"
    "remarkFile,tag1,tag2,remarkText) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
const char* const kSqlStoreLastId = "update case_extra set primaryId=?;";
const char* const kSqlUpdateCase =
    "update case_data set name=?, sex=?, className=?, dateY=?, dateNum=?, dateStyle=?, addrInd=?, "
    "addrName=?, addrNum=?, remarkFile=?, tag1=?, tag2=?, remarkText=? where id=?;";
const char* const kSqlDeleteCase = "delete from case_data where id = ?;";
const char* const kSqlLoadCase = "select * from case_data where id=?;";
const char* const kSqlReadCategories = "select className from case_extra;";
const char* const kSqlWriteCategories = "update case_extra set className=?;";
const char* const kSqlReadLastId = "select primaryId from case_extra";
const char* const kSqlMaxId = "select max(id) as maxId from case_data;";
const char* const kSqlRangeDown = "select * from case_data where id between ? and ? order by id desc;";
const char* const kSqlRangeUp = "select * from case_data where id between ? and ? order by id;";
// The searched columns go to a function of the connection (one call a row rather than one for each
// column), with ?3 the record it fills.
const char* const kSearchedRowFunction = "searched_row";
const char* const kSqlRangeUpSearched =
    "select searched_row(?3,id,name,sex,className,dateY,dateNum,addrInd,addrName,remarkFile) from case_data "
    "where id between ?1 and ?2 order by id;";
const char* const kSqlRangeUpSearchedRemarks =
    "select searched_row(?3,id,name,sex,className,dateY,dateNum,addrInd,addrName,remarkFile,remarkText) "
    "from case_data where id between ?1 and ?2 order by id;";

const char* const kDefaultClass = "临时保存";
const char* const kDefaultRemark = "输入自己的评语：";
const char* const kBaseType = "birthData";
const char* const kNoMoreIds = "案例编号已经用到最大值，无法再保存新的案例！";
// How long whole-store work and a start wait for another instance's whole-store work to end.
constexpr int kDataLockWaitMs = 3000;
const char* const kBadTables = "数据库文件的表结构不对，无法使用！";
const char* const kStartWhileBusy =
    "另一个打开的软件正在处理案例数据，这里显示的可能是处理之前的案例，请等它完成后重新打开软件！";
// Whole-store work without the data lock could run alongside another instance's and lose cases.
const char* const kUnlocked = "无法锁定案例数据，这项操作没有进行，数据没有改动！";
const char* const kStartUnlocked = "无法锁定案例数据，启动时没有整理上次中断的工作，数据没有改动！";

int16_t toInt16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        // An empty name would leave a double blank, which ends the word splitting on reading and
        // merges the rest of the list into one entry.
        if (w.empty()) continue;
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// A coordinate of a row as the record's float. One no float can hold is no place at all: NaN,
// which the cast refuses like any place off the globe.
float fileCoordinate(double v) {
    return std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : std::numeric_limits<float>::quiet_NaN();
}

// Length of the UTF-8 sequence that starts with byte c.
size_t seqLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

// A value's bytes as sqlite3_value_text gives them; empty for NULL. A stored text is taken as it
// lies in the row, without the copy that would end it with a NUL.
std::string_view valueView(sqlite3_value* value) {
    const void* v = sqlite3_value_type(value) == SQLITE_TEXT ? sqlite3_value_blob(value) : sqlite3_value_text(value);
    if (!v) return {};
    return {static_cast<const char*>(v), static_cast<size_t>(sqlite3_value_bytes(value))};
}

// A value as toIntDef reads its text, without making the text of a stored integer.
int intValue(sqlite3_value* value, int def) {
    if (sqlite3_value_type(value) == SQLITE_INTEGER) {
        const long long v = sqlite3_value_int64(value);
        if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int>(v);
    }
    return text::toIntDef(valueView(value), def);
}

// The words of a text: single blanks separate them; a run of blanks or a leading blank ends the
// splitting and the rest becomes the last word. each(word) returns false to stop.
template <typename Each>
void walkWords(std::string_view s, Each each) {
    for (;;) {
        const size_t pos = s.find(' ');
        if (pos == std::string_view::npos || pos == 0) break;
        if (!each(s.substr(0, pos))) return;
        s.remove_prefix(pos + 1);
    }
    if (!s.empty()) each(s);
}

// The first words of a column, without copying; the number found (at most n).
size_t firstWords(std::string_view s, std::string_view* words, size_t n) {
    size_t count = 0;
    if (n == 0) return 0;
    walkWords(s, [&](std::string_view w) {
        words[count++] = w;
        return count < n;
    });
    return count;
}

// Field rules shared by the full read and the searched columns' read.
uint8_t maleFromText(std::string_view sex) { return sex.empty() ? 1 : (text::toIntDef(sex, 1) == 1 ? 1 : 0); }
// A foreign file's province outside the table is the unknown place.
int16_t provinceFromText(std::string_view word) {
    const int16_t v = toInt16(text::toIntDef(word, 0));
    return v < 0 || v > 34 ? 34 : v;
}

// Searched rows as the statement's thread reads them, handed to the caller's thread a block at a
// time: the numbers a search tests, and the bytes of the texts as stored (name, category, date
// words, place words, place, remark stem, remark column), one after another.
struct RowBlock {
    struct Row {
        int id;
        int16_t year;
        uint8_t bMale;
        uint32_t at;  // a block stays far below 4 GB: it is full past 1 MB, a value is at most 32 MB
        uint32_t len[7];
    };
    std::vector<Row> rows;
    std::string texts;
    bool Full() const { return rows.size() >= 1024 || texts.size() >= (1u << 20); }
};

class RowHandover {
public:
    // The reading side: an empty block (one the caller is done with, when there is one); a full one
    // handed over; the end of the read, with its result code.
    std::unique_ptr<RowBlock> Empty() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                std::unique_ptr<RowBlock> b = std::move(spare_.back());
                spare_.pop_back();
                b->rows.clear();
                b->texts.clear();
                return b;
            }
        }
        return std::make_unique<RowBlock>();
    }
    void Hand(std::unique_ptr<RowBlock> b) {
        std::lock_guard<std::mutex> lock(mutex_);
        ready_.push_back(std::move(b));
        wake_.notify_one();
    }
    void Finish(int rc) {
        std::lock_guard<std::mutex> lock(mutex_);
        rc_ = rc;
        done_ = true;
        wake_.notify_one();
    }
    bool Stopped() const { return stop_.load(std::memory_order_relaxed); }
    // The caller's side: the next block, or nullptr once the read has ended (Result then holds).
    std::unique_ptr<RowBlock> Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return !ready_.empty() || done_; });
        if (ready_.empty()) return nullptr;
        std::unique_ptr<RowBlock> b = std::move(ready_.front());
        ready_.pop_front();
        return b;
    }
    void Done(std::unique_ptr<RowBlock> b) {
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(b));
    }
    void Stop() { stop_ = true; }
    int Result() {
        std::lock_guard<std::mutex> lock(mutex_);
        return rc_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<RowBlock>> ready_, spare_;
    bool done_ = false;
    std::atomic<bool> stop_{false};
    int rc_ = SQLITE_OK;
};

// searched_row(into, id, name, sex, className, dateY, dateNum, addrInd, addrName, remarkFile
// [, remarkText]): appends the row to the block into points at.
constexpr const char* kRowBlockType = "searched rows";

void searchedRow(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* into = argc >= 10 ? static_cast<RowBlock**>(sqlite3_value_pointer(argv[0], kRowBlockType)) : nullptr;
    RowBlock* block = into ? *into : nullptr;
    if (!block) {
        sqlite3_result_error(context, "searched_row: no block", -1);
        return;
    }
    // No exception may unwind through SQLite.
    try {
        sqlite3_value** v = argv + 1;
        RowBlock::Row& row = block->rows.emplace_back();
        row.id = intValue(v[0], 0);
        if (sqlite3_value_type(v[2]) == SQLITE_INTEGER)
            row.bMale = sqlite3_value_int64(v[2]) == 1 ? 1 : 0;
        else
            row.bMale = maleFromText(valueView(v[2]));
        row.year = toInt16(intValue(v[4], 1900));
        std::string& texts = block->texts;
        row.at = static_cast<uint32_t>(texts.size());
        const int columns[7] = {1, 3, 5, 6, 7, 8, 9};
        for (size_t k = 0; k < 7; ++k) {
            const std::string_view t = columns[k] + 1 < argc ? valueView(v[columns[k]]) : std::string_view();
            texts.append(t);
            row.len[k] = static_cast<uint32_t>(t.size());
        }
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

// A stored text as a field: UTF-8 as stored, anything else read as GBK, cut to at most cut GBK bytes
// (0: no cut).
void textField(std::string_view stored, std::string& out, int cut = 0) {
    if (text::isValidUtf8(stored))
        out.assign(stored);
    else
        out = text::gbkToUtf8(stored);
    if (cut > 0) out.resize(text::cutGbkLength(out, cut));
}

// A block's row as the record's searched fields, each read as StringsToRecord reads it.
void rowToRecord(const RowBlock& block, const RowBlock::Row& row, TRecordData& r) {
    std::string_view t[7];
    for (size_t k = 0, at = row.at; k < 7; at += row.len[k++]) t[k] = std::string_view(block.texts).substr(at, row.len[k]);
    r.id = row.id;
    r.bMale = row.bMale;
    r.date[0] = row.year;
    textField(t[0], r.name, 20);
    textField(t[1], r.className);
    if (r.className.empty()) r.className = kDefaultClass;
    std::string_view words[3];
    size_t n = firstWords(t[2], words, 3);
    for (size_t k = 0; k < 3; ++k) r.date[k + 1] = toInt16(k < n ? text::toIntDef(words[k], 1) : 1);
    n = firstWords(t[3], words, 1);
    r.iProv = provinceFromText(n > 0 ? words[0] : std::string_view());
    textField(t[4], r.addrName, 300);
    textField(t[5], r.remarkFile);
    if (r.remarkFile.empty()) r.remarkFile = " ";
    // The remark column's bytes as stored (no default for an empty one, no conversion): it stands
    // for the remark file only where it was found to be the file's text.
    r.remarkText.assign(t[6]);
}

// Resets a kept statement when a read ends, so the kept connection holds no lock afterwards.
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() { sqlite3_reset(stmt); }
};

}  // namespace

MRecordBase::MRecordBase() = default;

std::array<int, 14> MRecordBase::ColumnPositions(sqlite3_stmt* stmt) {
    std::array<int, 14> pos;
    pos.fill(-1);
    const int n = sqlite3_column_count(stmt);
    const auto& names = ColumnNames();
    for (size_t k = 0; k < names.size(); ++k)
        for (int i = 0; i < n; ++i) {
            const char* name = sqlite3_column_name(stmt, i);
            if (name && text::sameText(name, names[k])) {  // the first column of a name, as a lookup finds it
                pos[k] = i;
                break;
            }
        }
    return pos;
}

std::vector<std::string> MRecordBase::RowTexts(sqlite3_stmt* stmt, const std::array<int, 14>& columns) {
    std::vector<std::string> out(columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        if (columns[k] < 0) continue;
        const unsigned char* v = sqlite3_column_text(stmt, columns[k]);
        if (v) out[k].assign(reinterpret_cast<const char*>(v), static_cast<size_t>(sqlite3_column_bytes(stmt, columns[k])));
    }
    return out;
}

MRecordBase::~MRecordBase() { CloseConnection(); }

const std::vector<std::string>& MRecordBase::ColumnNames() {
    static const std::vector<std::string> names = {"id",      "name",     "sex",     "className", "dateY",
                                                   "dateNum", "dateStyle", "addrInd", "addrName",  "addrNum",
                                                   "remarkFile", "tag1",   "tag2",    "remarkText"};
    return names;
}

const std::vector<std::string>& MRecordBase::DefaultCategories() {
    static const std::vector<std::string> names = {"家人",     "亲戚朋友", "富商巨贾", "政界名人", "社会名流",
                                                   "影视明星", "命理学者", "IT名人",   "宗教人士", "历史人物",
                                                   "军事家",   "文学家",   "科学家",   "刑事犯罪", "临时保存"};
    return names;
}

// ---- Opening ----

int MRecordBase::Open(const std::string& path, TFrmMain* ownerForm, bool convertLegacy) {
    CloseConnection();
    dbPath = path;
    owner = ownerForm;
    appFolder = app_paths::AppDir();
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
        std::string why;
        const int fit = store_files::CheckCaseTables(c.Handle(), &why);
        if (fit != 1) {
            lastMessage = fit == 0 ? store_files::WithDetail(kBadTables, why) : why;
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
            c.Exec("begin immediate;");
            if (missingData) CreateDataTable(c);
            // Cases already in the file must not get their ids handed out again.
            if (missingExtra) CreateExtraTable(c, std::max(primaryId, MaxStoredId(c)));
            if (c.Exec("commit;") != SQLITE_OK) c.Exec("rollback;");
        }
    } else {
        if (c.Open(path, true) != SQLITE_OK) {
            lastMessage = "无法创建或者打开数据库！";
            return -1;
        }
        c.Exec("begin immediate;");
        if (!CreateDataTable(c) || !CreateExtraTable(c, primaryId) || !store_stamp::NewMark(c) ||
            c.Exec("commit;") != SQLITE_OK) {
            c.Exec("rollback;");
            return -1;
        }
    }

    int last = ReadLastId(c);
    if (last < 0) return -1;
    // A row stored by an add that never recorded its id (an older version, another program) must not
    // make every later add fail on a taken id.
    primaryId = std::max(last, MaxStoredId(c));

    if (!convertLegacy) return 0;
    if (!locked) {
        lastMessage = lock.Busy() ? kStartWhileBusy : store_files::WithDetail(kStartUnlocked, lock.Error());
        return 1;
    }
    return ConvertLegacy();
}

std::string MRecordBase::LockPath() const {
    const std::string folder = fs::path(dbPath).parent_path().string();
    return (folder.empty() ? std::string() : folder + "/") + kRecordBaseName + ".lock";
}

bool MRecordBase::LockData(store_files::DataLock& lock) {
    if (lock.Acquire(kDataLockWaitMs)) return true;
    lastMessage = lock.Busy() ? "另一个打开的软件正在处理案例数据，请等它完成后再试！"
                              : store_files::WithDetail(kUnlocked, lock.Error());
    return false;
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
                                 TSqlValue::Text(joinWords(DefaultCategories())), TSqlValue::Text(kBaseType)}) !=
        SQLITE_OK) {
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
        // A file put at the path whose case tables are no plain tables is not used at all.
        std::string why;
        const int fit = store_files::CheckCaseTables(conn.Handle(), &why);
        if (fit != 1) {
            conn.Refuse(fit == 0 ? store_files::WithDetail(kBadTables, why) : why);
            return conn;
        }
        connDevice = st.st_dev;
        connInode = st.st_ino;
        ++connOpens;
        sqlite3_create_function_v2(conn.Handle(), kSearchedRowFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                   searchedRow, nullptr, nullptr, nullptr);
    }
    return conn;
}

void MRecordBase::CloseConnection() {
    inSession = false;
    conn.Close();
}

bool MRecordBase::BeginWrite(sqldb::Connection& c) {
    for (int attempt = 0;; ++attempt) {
        if (c.ExecKept("begin immediate;") != SQLITE_OK) return false;
        if (&c != &conn) return true;
        // A compaction or a restore in another instance may have put a new file at the path since
        // the kept connection opened the old one; it holds the old file's write lock until the new
        // one is in place, so with the lock held here the path shows which file is the store.
        struct stat st {};
        if (::stat(dbPath.c_str(), &st) == 0 && st.st_dev == connDevice && st.st_ino == connInode) return true;
        c.ExecKept("rollback;");
        conn.Close();
        if (attempt > 0 || !Conn().IsOpen()) return false;
    }
}

int MRecordBase::WriteOne(sqldb::Connection& c, const char* sql, const std::vector<TSqlValue>& params,
                          const TStoreStamp* readFrom) {
    if (c.InTransaction()) return readFrom && !StillFileOf(c, *readFrom) ? SQLITE_ABORT : c.ExecKept(sql, params);
    if (!BeginWrite(c)) return c.IsOpen() ? sqlite3_errcode(c.Handle()) : SQLITE_CANTOPEN;
    if (readFrom && !StillFileOf(c, *readFrom)) {
        c.ExecKept("rollback;");
        return SQLITE_ABORT;
    }
    int rc = c.ExecKept(sql, params);
    if (rc == SQLITE_OK) rc = c.ExecKept("commit;");
    if (rc != SQLITE_OK) c.ExecKept("rollback;");
    return rc;
}

// ---- Single cases ----

int MRecordBase::AddRecord(TRecordData* record) {
    return AddOn(Conn(), record);
}

bool MRecordBase::UpdateRecord(int id, const TRecordData* record) {
    return UpdateOn(Conn(), id, record);
}

bool MRecordBase::DeleteRecord(int id) {
    return DeleteOn(Conn(), id);
}

bool MRecordBase::LoadRecord(int id, TRecordData* record) {
    return LoadOn(Conn(), id, record);
}

int MRecordBase::AddRecordInSession(TRecordData* record) { return AddOn(SessionConn(), record); }
bool MRecordBase::UpdateRecordInSession(int id, const TRecordData* record) {
    return UpdateOn(SessionConn(), id, record);
}
bool MRecordBase::DeleteRecordInSession(int id) { return DeleteOn(SessionConn(), id); }
bool MRecordBase::LoadRecordInSession(int id, TRecordData* record) { return LoadOn(SessionConn(), id, record); }

int MRecordBase::AddOn(sqldb::Connection& c, TRecordData* record) {
    if (!record || !c.IsOpen()) {
        lastMessage = "无法保存案例！";
        return -1;
    }
    // The row and the new last id go in together: a row whose id the file does not record would make
    // every later add collide with it. Inside a caller's transaction a savepoint does the same.
    const bool outer = !c.InTransaction();
    if (outer ? !BeginWrite(c) : c.ExecKept("savepoint add_case;") != SQLITE_OK) {
        lastMessage = "无法保存案例！";
        return -1;
    }
    auto rollback = [&] {
        if (outer) c.ExecKept("rollback;");
        else {
            c.ExecKept("rollback to add_case;");
            c.ExecKept("release add_case;");
        }
    };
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

    if (c.ExecKept(kSqlInsertCase, BuildValues(*record)) != SQLITE_OK) {
        rollback();
        lastMessage = "无法保存案例！";
        return -1;
    }
    if (c.ExecKept(kSqlStoreLastId, {TSqlValue::Int(newId)}) != SQLITE_OK) {
        rollback();
        lastMessage = "无法更新主键id！";
        return -1;
    }
    if (c.ExecKept(outer ? "commit;" : "release add_case;") != SQLITE_OK) {
        rollback();
        lastMessage = "无法保存案例！";
        return -1;
    }
    primaryId = newId;
    return newId;
}

bool MRecordBase::UpdateOn(sqldb::Connection& c, int id, const TRecordData* record, const TStoreStamp* readFrom) {
    staleRefused = false;
    if (!record) {
        lastMessage = "无法修改案例！";
        return false;
    }
    std::vector<TSqlValue> values = BuildValues(*record);
    values.erase(values.begin());  // the id column never changes
    values.push_back(TSqlValue::Int(id));
    if (WriteOne(c, kSqlUpdateCase, values, readFrom) != SQLITE_OK) {
        if (!staleRefused) lastMessage = "无法修改案例！";
        return false;
    }
    return true;
}

bool MRecordBase::DeleteOn(sqldb::Connection& c, int id, const TStoreStamp* readFrom) {
    staleRefused = false;
    if (WriteOne(c, kSqlDeleteCase, {TSqlValue::Int(id)}, readFrom) != SQLITE_OK) {
        if (!staleRefused) lastMessage = "无法删除案例！";
        return false;
    }
    return true;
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
    ResetOnExit reset{stmt};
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
        store.lastMessage = c.IsOpen() ? "cannot start a transaction within a transaction" : c.ErrorText();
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

bool MRecordBase::Transaction::Commit() {
    if (!active) return false;
    if (store.conn.ExecKept("commit;") != SQLITE_OK) {
        store.lastMessage = store.conn.ErrorText();
        Rollback();
        return false;
    }
    active = false;
    return true;
}

void MRecordBase::Transaction::Rollback() {
    if (!active) return;
    store.conn.ExecKept("rollback;");
    store.primaryId = lastIdAtBegin;
    active = false;
}

int MRecordBase::AddRecords(std::vector<TRecordData>& records) {
    Transaction t(*this);
    if (!t.Active()) {
        lastMessage = "无法保存案例！";
        return -1;
    }
    for (TRecordData& r : records)
        if (AddOn(conn, &r) < 0) return -1;  // rolled back as t ends
    if (!t.Commit()) {
        lastMessage = "无法保存案例！";
        return -1;
    }
    return static_cast<int>(records.size());
}

bool MRecordBase::ReadRecords(const std::vector<int>& ids, const std::function<bool(const TRecordData&)>& each) {
    if (ids.empty()) return true;
    sqldb::Connection& c = inSession ? conn : Conn();
    bool down = true, up = true;
    for (size_t i = 1; i < ids.size(); ++i) {
        if (ids[i] >= ids[i - 1]) down = false;
        if (ids[i] <= ids[i - 1]) up = false;
    }
    const auto [lo, hi] = std::minmax_element(ids.begin(), ids.end());
    if ((down || up) && static_cast<long long>(*hi) - *lo + 1 <= 2 * static_cast<long long>(ids.size()))
        return ReadRange(c, *lo, *hi, down, ids, each);
    for (int id : ids) {
        TRecordData r;
        const int got = LoadRow(c, id, &r);
        if (got < 0) return false;
        if (got == 1 && !each(r)) break;
    }
    return true;
}

bool MRecordBase::ReadSearchedRecords(const std::function<bool(const TRecordData&)>& each, bool withRemarks) {
    if (primaryId < 1) return true;
    sqldb::Connection& c = inSession ? conn : Conn();
    sqlite3_stmt* version = c.Cached("pragma data_version;");
    if (!version) {
        lastMessage = c.ErrorText();
        return false;
    }
    long long dataVersion = 0;
    {
        ResetOnExit reset{version};
        if (sqlite3_step(version) != SQLITE_ROW) {
            lastMessage = c.ErrorText();
            return false;
        }
        dataVersion = sqlite3_column_int64(version, 0);
    }
    const long long changes = sqlite3_total_changes64(c.Handle());
    TRecordData r;
    SearchedRows& kept = searched;
    if (kept.valid && kept.connOpens == connOpens && kept.changes == changes && kept.dataVersion == dataVersion &&
        kept.lastId == primaryId && (kept.withRemarks || !withRemarks)) {
        for (const SearchedRows::Row& row : kept.rows) {
            r.id = row.id;
            std::copy(row.date, row.date + 4, r.date);
            r.iProv = row.iProv;
            r.bMale = row.bMale;
            size_t at = row.at;
            std::string* texts[] = {&r.name, &r.className, &r.addrName, &r.remarkFile, &r.remarkText};
            for (size_t k = 0; k < 5; ++k) {
                texts[k]->assign(kept.texts, at, row.len[k]);
                at += row.len[k];
            }
            if (!each(r)) return true;
        }
        return true;
    }

    sqlite3_stmt* stmt = c.Cached(withRemarks ? kSqlRangeUpSearchedRemarks : kSqlRangeUpSearched);
    if (!stmt) {
        lastMessage = c.ErrorText();
        return false;
    }
    kept.valid = false;
    kept.rows.clear();
    kept.texts.clear();
    bool keepable = true, stopped = false;
    // Adds the record of a block's row to the kept rows, while they can be kept.
    auto keep = [&](const TRecordData& r, const RowBlock& block) {
        const std::string* texts[] = {&r.name, &r.className, &r.addrName, &r.remarkFile, &r.remarkText};
        // A text too long to keep (a category or stem no program writes) leaves the rows unkept.
        keepable = keepable && std::all_of(std::begin(texts), std::end(texts), [&](const std::string* t) {
            return kept.texts.size() + t->size() < UINT32_MAX;
        });
        if (!keepable) return;
        if (kept.rows.empty()) {
            // Room for every row as the first ones need it, so the kept texts are not moved again and again.
            const size_t rows = static_cast<size_t>(std::min(primaryId, 1 << 20));
            kept.rows.reserve(rows);
            kept.texts.reserve(block.texts.size() / block.rows.size() * rows);
        }
        SearchedRows::Row row{r.id, {r.date[0], r.date[1], r.date[2], r.date[3]}, r.iProv, r.bMale,
                              static_cast<uint32_t>(kept.texts.size()), {}};
        for (size_t k = 0; k < 5; ++k) {
            row.len[k] = static_cast<uint32_t>(texts[k]->size());
            kept.texts += *texts[k];
        }
        kept.rows.push_back(row);
    };

    // The statement runs on a thread of its own, which takes each row's values as stored; this one
    // makes the fields, keeps them and hands them to each.
    RowHandover handover;
    RowBlock* current = nullptr;
    struct Unbind {
        sqlite3_stmt* stmt;
        ~Unbind() {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } unbind{stmt};
    int rc = sqldb::Bind(stmt, {TSqlValue::Int(1), TSqlValue::Int(primaryId)});
    if (rc == SQLITE_OK) rc = sqlite3_bind_pointer(stmt, 3, &current, kRowBlockType, nullptr);
    if (rc != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return false;
    }
    auto readRows = [&handover, &current, stmt] {
        int result = SQLITE_OK;
        try {
            std::unique_ptr<RowBlock> block = handover.Empty();
            current = block.get();
            while (!handover.Stopped() && (result = sqlite3_step(stmt)) == SQLITE_ROW) {
                if (block->Full()) {
                    handover.Hand(std::move(block));
                    block = handover.Empty();
                    current = block.get();
                }
            }
            if (!block->rows.empty()) handover.Hand(std::move(block));
        } catch (...) {
            result = SQLITE_NOMEM;
        }
        handover.Finish(result);
    };
    std::thread reader;
    try {
        reader = std::thread(readRows);
    } catch (const std::system_error&) {
        readRows();  // no thread to spare: every row is read first
    }
    // The reading thread ends before this function does, whatever each does.
    struct JoinOnExit {
        RowHandover& handover;
        std::thread& reader;
        void Now() {
            handover.Stop();
            while (handover.Next()) {
            }
            if (reader.joinable()) reader.join();
        }
        ~JoinOnExit() { Now(); }
    } join{handover, reader};
    // One record for every row: its texts keep their buffers, and the fields no search tests keep
    // their defaults.
    while (!stopped) {
        std::unique_ptr<RowBlock> block = handover.Next();
        if (!block) break;
        for (const RowBlock::Row& row : block->rows) {
            rowToRecord(*block, row, r);
            keep(r, *block);
            if (!each(r)) {
                stopped = true;
                break;
            }
        }
        handover.Done(std::move(block));
    }
    join.Now();
    rc = handover.Result();
    const bool read = stopped || rc == SQLITE_DONE;
    if (read) {
        kept.valid = keepable && !stopped;
        kept.connOpens = connOpens;
        kept.changes = changes;
        kept.dataVersion = dataVersion;
        kept.lastId = primaryId;
        kept.withRemarks = withRemarks;
    } else {
        lastMessage = c.ErrorText();
    }
    if (!kept.valid) {
        kept.rows.clear();
        kept.texts.clear();
    }
    return read;
}

bool MRecordBase::ReadRange(sqldb::Connection& c, int first, int last, bool descending, const std::vector<int>& ids,
                            const std::function<bool(const TRecordData&)>& each) {
    sqlite3_stmt* stmt = c.Cached(descending ? kSqlRangeDown : kSqlRangeUp);
    if (!stmt) {
        lastMessage = c.ErrorText();
        return false;
    }
    ResetOnExit reset{stmt};
    int rc = sqldb::Bind(stmt, {TSqlValue::Int(first), TSqlValue::Int(last)});
    const std::array<int, 14> columns = ColumnPositions(stmt);
    // The rows come in the order of the ids; ids without a row are passed over.
    size_t next = 0;
    while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        const long long id = sqlite3_column_int64(stmt, columns[0]);
        while (next < ids.size() && (descending ? ids[next] > id : ids[next] < id)) ++next;
        if (next == ids.size()) return true;
        if (ids[next] != id) continue;
        ++next;
        TRecordData r;
        StringsToRecord(RowTexts(stmt, columns), &r);
        if (!each(r)) return true;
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
    if (WriteOne(Conn(), kSqlWriteCategories, {TSqlValue::Text(joinWords(list))}) != SQLITE_OK) {
        lastMessage = "无法更新案例类别！";
        return false;
    }
    return true;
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

// ---- Names and remark files ----

bool MRecordBase::SanitizeText(std::string& s, int maxLength) {
    if (s.empty()) {
        s = "甲";
        return true;
    }
    // These characters are ASCII, so they never occur inside a multi-byte UTF-8 character.
    static const std::string removed = "\"*<>?\\/|:' ";
    std::string out;
    out.reserve(s.size());
    for (char ch : s)
        if (removed.find(ch) == std::string::npos) out += ch;
    if (maxLength > 0) {
        // Keep whole characters up to maxLength UTF-16 units (a character beyond U+FFFF takes two).
        int units = 0;
        size_t i = 0;
        while (i < out.size()) {
            size_t len = std::min(seqLength(static_cast<unsigned char>(out[i])), out.size() - i);
            int u = len == 4 ? 2 : 1;
            if (units + u > maxLength) break;
            units += u;
            i += len;
        }
        out.resize(i);
    }
    bool changed = out != s;
    s = std::move(out);
    return changed;
}

bool MRecordBase::SanitizeRecord(TRecordData* record, std::string* oldRemarkPath) {
    if (!record) return false;
    SanitizeText(record->addrName, 150);
    SanitizeText(record->className, 10);
    if (!SanitizeText(record->name, 10)) return false;
    std::string old = RemarkFilePath(record->remarkFile);
    std::error_code ec;
    if (oldRemarkPath) *oldRemarkPath = old;
    else if (!old.empty() && fs::exists(old, ec)) fs::remove(old, ec);
    MakeRemarkFileName(record, record->remarkFile);
    return true;
}

std::string MRecordBase::MakeRemarkFileName(const TRecordData* record, std::string& stem,
                                            std::unordered_map<std::string, int>* onDisk) const {
    if (!record) return stem;
    // A cleaned name has no path separators; a name that skipped the cleaning must not gain a folder.
    std::string name;
    for (char ch : record->name)
        if (ch != '/' && ch != '\\' && ch != '\0') name += ch;
    const std::string plain = name + strfmt("_%04d%02d%02d%02d%02d", record->date[0], record->date[1],
                                            record->date[2], record->date[3], record->date[4]);
    // Candidate k is the plain stem for 0 and plain + "_(k-1)" after it.
    int k = onDisk ? (*onDisk)[plain] : 0;
    auto candidate = [&plain](int k) { return k == 0 ? plain : plain + strfmt("_%d", k - 1); };
    std::error_code ec;
    while (fs::exists(RemarkFilePath(candidate(k)), ec)) ++k;
    if (onDisk) (*onDisk)[plain] = k;
    stem = candidate(k);
    return stem;
}

bool MRecordBase::IsPlainStem(const std::string& stem) {
    // A stem too long for a file name with ".rtf" could never have its file either.
    return !stem.empty() && stem.size() + 4 <= NAME_MAX &&
           stem.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string MRecordBase::RemarkFilePath(const std::string& stem) const {
    if (!IsPlainStem(stem)) return {};
    const std::string folder = appFolder.empty() ? app_paths::AppDir() : appFolder;
    return strfmt("%s%s_f/%s.rtf", folder.c_str(), kRecordBaseName, stem.c_str());
}

void MRecordBase::EraseLegacyCategories() {
    const std::string folder = appFolder.empty() ? app_paths::AppDir() : appFolder;
    IniFile(folder + "dat/zdinit.ini").EraseSection("classes");
}

// ---- Row layout ----

std::string MRecordBase::AddrIndText(const TRecordData& r) {
    std::string s = strfmt("%d %d", r.iProv, r.iCity);
    for (int k = 0; k < 5 && r.index[k] != -1; ++k) s += strfmt(" %d", r.index[k]);
    return s;
}

std::string MRecordBase::AddrNumText(const TRecordData& r) {
    return strfmt("%1.6f %1.6f 8", static_cast<double>(r.fLong), static_cast<double>(r.fLat));
}

std::vector<TSqlValue> MRecordBase::BuildValues(const TRecordData& r) {
    return {
        TSqlValue::Int(r.id),
        TSqlValue::Text(r.name),
        TSqlValue::Int(r.bMale ? 1 : 0),
        TSqlValue::Text(r.className),
        TSqlValue::Int(r.date[0]),
        TSqlValue::Text(strfmt("%d %d %d %d", r.date[1], r.date[2], r.date[3], r.date[4])),
        TSqlValue::Text(strfmt("%d %d", r.bLunar ? 1 : 0, r.bLeap ? 1 : 0)),
        TSqlValue::Text(AddrIndText(r)),
        TSqlValue::Text(r.addrName),
        TSqlValue::Text(AddrNumText(r)),
        TSqlValue::Text(r.remarkFile),
        TSqlValue::Text(strfmt("%d", r.iPanShi + 256 * r.iPanStyle)),
        TSqlValue::Text(" "),
        TSqlValue::Text(r.remarkText),
    };
}

std::vector<std::string> MRecordBase::RowToStrings(const TMapValue& row) {
    std::vector<std::string> out;
    out.reserve(14);
    for (const auto& name : ColumnNames()) {
        auto it = row.find(name);
        out.push_back(it == row.end() ? std::string() : it->second);
    }
    return out;
}

void MRecordBase::SplitWords(std::string s, std::vector<std::string>& words) {
    words.clear();
    walkWords(s, [&](std::string_view w) {
        words.emplace_back(w);
        return true;
    });
}

void MRecordBase::StringsToRecord(const std::vector<std::string>& in, TRecordData* r) {
    if (!r) return;
    auto col = [&](size_t i) -> std::string { return i < in.size() ? in[i] : std::string(); };
    // The file is UTF-8; text a foreign program stored in GBK still reads.
    auto textCol = [&](size_t i) { return text::toUtf8Guess(col(i)); };
    std::vector<std::string> w;

    r->id = text::toIntDef(col(0), 0);
    r->name = text::cutGbk(textCol(1), 20);

    r->bMale = maleFromText(col(2));

    r->className = textCol(3);
    if (r->className.empty()) r->className = kDefaultClass;

    r->date[0] = toInt16(text::toIntDef(col(4), 1900));
    SplitWords(col(5), w);
    for (size_t k = 0; k < 4; ++k) r->date[k + 1] = toInt16(k < w.size() ? text::toIntDef(w[k], 1) : 1);

    SplitWords(col(6), w);
    r->bLunar = (!w.empty() && text::toIntDef(w[0], 1) == 1) ? 1 : 0;
    r->bLeap = (w.size() > 1 && text::toIntDef(w[1], 1) == 1) ? 1 : 0;

    SplitWords(col(7), w);
    r->iProv = provinceFromText(!w.empty() ? w[0] : std::string());
    r->iCity = toInt16(w.size() > 1 ? text::toIntDef(w[1], 0) : 0);
    if (r->iCity < 0) r->iCity = 0;  // a city never counts below 0
    for (size_t k = 0; k < 5; ++k) r->index[k] = k + 2 < w.size() ? text::toIntDef(w[k + 2], -1) : -1;

    r->addrName = text::cutGbk(textCol(8), 300);

    SplitWords(col(9), w);
    r->fLong = fileCoordinate(!w.empty() ? text::toFloatDef(w[0], 120.0) : 120.0);
    r->fLat = fileCoordinate(w.size() > 1 ? text::toFloatDef(w[1], 30.0) : 30.0);

    r->remarkFile = textCol(10);
    if (r->remarkFile.empty()) r->remarkFile = " ";

    const int v = text::toIntDef(col(11), 0);
    r->iPanShi = static_cast<uint8_t>((v & 0xFF) % 3);
    r->iPanStyle = static_cast<uint8_t>((v >> 8) & 1);

    r->remarkText = textCol(13);
    if (r->remarkText.empty()) r->remarkText = kDefaultRemark;
}
