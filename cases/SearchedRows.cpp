// The rows the searches read (MRecordBase::ReadSearchedRecords): one statement over every case, run
// on a thread of its own, hands each row's searched columns to an SQL function of the connection
// (one call a row rather than one for each column), which copies the values as stored into blocks
// and hands each full block over (the statement itself yields no row, so it runs to its end at once);
// the caller's thread makes the fields by the row rules (cases/CaseRows.h) and keeps them, so the
// next search of an unchanged file reads nothing.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "cases/CaseRows.h"
#include "cases/CaseStore.h"
#include "cases/StoreFiles.h"
#include "platform/Format.h"
#include "platform/ThreadFanOut.h"

namespace {

// searched_row(sink, <the searched columns> [, remarkText]): appends the row to the sink's block,
// and is false.
constexpr const char* kSearchedRowFunction = "searched_row";
constexpr const char* kRowSinkType = "searched rows";

// The statement over the searched columns, as the rule table names them, with ?3 the sink. The
// function stands in the where clause, so it is called for each row in id order and no row is
// yielded.
std::string searchedStatement(bool withRemarks) {
    std::string columns;
    for (const case_rows::ColumnRule& rule : case_rows::Rules())
        if (rule.searched) columns += std::string(",") + rule.name;
    if (withRemarks) columns += ",remarkText";
    return std::string("select id from case_data where id between ?1 and ?2 and ") + kSearchedRowFunction + "(?3" +
           columns + ") order by id;";
}

// The searched columns' positions in the rule table.
const std::vector<size_t>& searchedColumns() {
    static const std::vector<size_t> columns = [] {
        std::vector<size_t> c;
        for (size_t k = 0; k < case_rows::kColumns; ++k)
            if (case_rows::Rules()[k].searched) c.push_back(k);
        return c;
    }();
    return columns;
}

// Whether searched_row's argument k (1 the first column) is one a number alone fills, so an integer
// there needs no text.
const std::vector<char>& numberArguments() {
    static const std::vector<char> numbers = [] {
        std::vector<char> n(1);
        for (size_t k : searchedColumns()) n.push_back(case_rows::Rules()[k].number);
        n.push_back(0);  // the remark column
        return n;
    }();
    return numbers;
}

// Searched rows as the statement's thread reads them: each row's values as the bytes of their texts
// (as a full load reads them), the texts one after another; an integer stored as one also as its
// number, and in a column a number alone fills, only as its number.
struct RowBlock {
    struct Value {
        uint32_t len;  // a block stays far below 4 GB: it is full past 1 MB, a value is at most 32 MB
        bool isInt;
        int number;
    };
    size_t width = 0;  // values a row
    std::vector<Value> values;
    std::vector<uint32_t> rowAt;  // where each row's texts begin
    std::string texts;
    size_t Rows() const { return rowAt.size(); }
    bool Full() const { return rowAt.size() >= 1024 || texts.size() >= (1u << 20); }
    void Clear() {
        values.clear();
        rowAt.clear();
        texts.clear();
    }
};

// Blocks handed from the reading thread to the caller's. At most kReady full blocks wait, so the
// reading thread never runs further ahead of the caller than that (each block is full past 1 MB or
// 1024 rows; a row's values are at most 32 MB each).
class RowHandover {
public:
    static constexpr size_t kReady = 4;

    // The reading side: an empty block (one the caller is done with, when there is one); a full one
    // handed over, once there is room for it; the end of the read, with its result code.
    std::unique_ptr<RowBlock> Empty() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                std::unique_ptr<RowBlock> b = std::move(spare_.back());
                spare_.pop_back();
                b->Clear();
                return b;
            }
        }
        return std::make_unique<RowBlock>();
    }
    // For a read on the caller's own thread, which must not wait for itself.
    void Unbounded() { bounded_ = false; }
    void Hand(std::unique_ptr<RowBlock> b) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return !bounded_ || ready_.size() < kReady || stop_; });
        ready_.push_back(std::move(b));
        wake_.notify_all();
    }
    void Finish(int rc) {
        std::lock_guard<std::mutex> lock(mutex_);
        rc_ = rc;
        done_ = true;
        wake_.notify_all();
    }
    bool Stopped() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stop_;
    }
    // The caller's side: the next block, or nullptr once the read has ended (Result then holds).
    std::unique_ptr<RowBlock> Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return !ready_.empty() || done_; });
        if (ready_.empty()) return nullptr;
        std::unique_ptr<RowBlock> b = std::move(ready_.front());
        ready_.pop_front();
        wake_.notify_all();
        return b;
    }
    void Done(std::unique_ptr<RowBlock> b) {
        std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(b));
    }
    void Stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        wake_.notify_all();
    }
    int Result() {
        std::lock_guard<std::mutex> lock(mutex_);
        return rc_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<RowBlock>> ready_, spare_;
    bool done_ = false;
    bool stop_ = false;
    bool bounded_ = true;
    int rc_ = SQLITE_OK;
};

// Where searched_row puts the rows: the block it fills, handed over once full.
struct RowSink {
    std::unique_ptr<RowBlock> block;
    RowHandover* handover = nullptr;
};

// A value's bytes as sqlite3_value_text gives them; empty for NULL. A stored text is taken as it
// lies in the row, without the copy that would end it with a NUL.
std::string_view valueView(sqlite3_value* value) {
    const void* v = sqlite3_value_type(value) == SQLITE_TEXT ? sqlite3_value_blob(value) : sqlite3_value_text(value);
    if (!v) return {};
    return {static_cast<const char*>(v), static_cast<size_t>(sqlite3_value_bytes(value))};
}

void searchedRow(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* sink = argc >= 1 ? static_cast<RowSink*>(sqlite3_value_pointer(argv[0], kRowSinkType)) : nullptr;
    RowBlock* block = sink && sink->handover ? sink->block.get() : nullptr;
    if (!block || (block->width != 0 && block->width != static_cast<size_t>(argc - 1))) {
        sqlite3_result_error(context, "searched_row: no block", -1);
        return;
    }
    const size_t rows = block->rowAt.size(), values = block->values.size(), texts = block->texts.size();
    const std::vector<char>& numbers = numberArguments();
    // No exception may unwind through SQLite; a row that could not be copied whole is not there.
    try {
        block->width = static_cast<size_t>(argc - 1);
        block->rowAt.push_back(static_cast<uint32_t>(block->texts.size()));
        for (int k = 1; k < argc; ++k) {
            sqlite3_value* v = argv[k];
            RowBlock::Value& out = block->values.emplace_back(RowBlock::Value{0, false, 0});
            if (sqlite3_value_type(v) == SQLITE_INTEGER) {
                const long long n = sqlite3_value_int64(v);
                const bool fits = n >= INT32_MIN && n <= INT32_MAX;
                if (fits) {
                    out.isInt = true;
                    out.number = static_cast<int>(n);
                    if (static_cast<size_t>(k) < numbers.size() && numbers[static_cast<size_t>(k)]) continue;
                }
                // Its text too: a column of another program's file may hold a name or a place as
                // digits, which the row rules read as text.
                char digits[24];
                const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
                block->texts.append(digits, static_cast<size_t>(end - digits));
                out.len = static_cast<uint32_t>(end - digits);
                continue;
            }
            const std::string_view t = valueView(v);
            block->texts.append(t);
            out.len = static_cast<uint32_t>(t.size());
        }
    } catch (...) {
        block->rowAt.resize(rows);
        block->values.resize(values);
        block->texts.resize(texts);
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!block->Full()) {
        sqlite3_result_int(context, 0);
        return;
    }
    try {
        sink->handover->Hand(std::move(sink->block));
        sink->block = sink->handover->Empty();
    } catch (...) {
        sqlite3_result_error_nomem(context);
        return;
    }
    // A caller that stopped wants no more rows: the statement ends here.
    if (sink->handover->Stopped()) sqlite3_result_error(context, "searched_row: stopped", -1);
    else sqlite3_result_int(context, 0);
}

// A block's row as the record's searched fields, by the rules a full load reads them with. The
// remark column, when read, gets no default, and its CR LF line ends become "\n" as in the remark
// file's text: it stands for the file only where it was found to be the file's text.
void rowToRecord(const RowBlock& block, size_t row, TRecordData& r) {
    const std::vector<size_t>& columns = searchedColumns();
    const RowBlock::Value* values = block.values.data() + row * block.width;
    size_t at = block.rowAt[row];
    const std::string_view texts(block.texts);
    r.remarkText.clear();
    for (size_t k = 0; k < block.width; ++k) {
        const RowBlock::Value& v = values[k];
        const case_rows::Cell cell{texts.substr(at, v.len), v.isInt, v.number};
        at += v.len;
        if (k < columns.size())
            case_rows::Rules()[columns[k]].fill(cell, r);
        else
            for (size_t from = 0;;) {
                const size_t i = cell.text.find("\r\n", from);
                r.remarkText.append(cell.text.substr(from, i == std::string_view::npos ? i : i - from));
                if (i == std::string_view::npos) break;
                r.remarkText += '\n';
                from = i + 2;
            }
    }
}

// Runs the statement, bound to the sink, on a thread of its own, where searched_row hands the rows
// over in blocks, and calls row(block, index) for each on this one; row returns false to stop.
// Returns the statement's result (SQLITE_DONE when every row was read). The reading thread has
// ended when this returns, whatever row does.
template <typename Row>
int readRowsAside(sqlite3_stmt* stmt, RowSink& sink, Row row) {
    RowHandover handover;
    auto readRows = [&handover, &sink, stmt] {
        int result = SQLITE_OK;
        try {
            sink.block = handover.Empty();
            sink.handover = &handover;
            result = sqlite3_step(stmt);
            if (sink.block && sink.block->Rows() > 0) handover.Hand(std::move(sink.block));
        } catch (...) {
            result = SQLITE_NOMEM;
        }
        sink = RowSink{};
        handover.Finish(result);
    };
    fan_out::Aside reader;
    if (!reader.Try(readRows)) {
        handover.Unbounded();  // no thread to spare: every row is read first
        readRows();
    }
    struct JoinOnExit {
        RowHandover& handover;
        fan_out::Aside& reader;
        ~JoinOnExit() {
            handover.Stop();
            while (handover.Next()) {
            }
            reader.Wait();
        }
    } join{handover, reader};
    bool stopped = false;
    while (!stopped) {
        std::unique_ptr<RowBlock> block = handover.Next();
        if (!block) break;
        for (size_t k = 0; k < block->Rows() && !stopped; ++k) stopped = !row(*block, k);
        handover.Done(std::move(block));
    }
    if (stopped) return SQLITE_OK;
    reader.Wait();
    return handover.Result();
}

}  // namespace

void MRecordBase::AddSearchedRowFunction(sqlite3* db) {
    sqlite3_create_function_v2(db, kSearchedRowFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, searchedRow,
                               nullptr, nullptr, nullptr);
}

bool MRecordBase::ReadSearchedRecords(const std::function<bool(const TRecordData&)>& each, bool withRemarks) {
    sqldb::Connection& c = inSession ? conn : Conn();
    // The last id and the rows in one read of the file: the cases another instance or program stored
    // since this store last looked are searched too.
    OneRead read(*this, c);
    if (!read.Begun() || StoredLastId(c) < 0) {
        lastMessage = store_files::WithDetail(kSearchFailed, lastMessage);
        return false;
    }
    if (primaryId < 1) return true;
    const long long dataVersion = DataVersion(c);
    if (dataVersion < 0) {
        lastMessage = store_files::WithDetail(kSearchFailed, c.ErrorText());
        return false;
    }
    const long long changes = sqlite3_total_changes64(c.Handle());
    TRecordData r;
    SearchedRows& kept = searched;
    if (kept.valid && kept.connOpens == connOpens && kept.changes == changes && kept.dataVersion == dataVersion &&
        kept.lastId == primaryId && (kept.withRemarks || !withRemarks)) {
        kept.readNow = false;
        for (const SearchedRows::Row& row : kept.rows) {
            r.id = row.id;
            std::copy(row.date, row.date + 4, r.date);
            r.iProv = row.iProv;
            r.bMale = row.bMale;
            const char* at = row.at;
            std::string* texts[] = {&r.name, &r.className, &r.addrName, &r.remarkFile, &r.remarkText};
            for (size_t k = 0; k < 5; ++k) {
                texts[k]->assign(at, row.len[k]);
                at += row.len[k];
            }
            if (!each(r)) return true;
        }
        return true;
    }

    static const std::string sqlRows = searchedStatement(false), sqlRowsRemarks = searchedStatement(true);
    sqlite3_stmt* stmt = c.Cached((withRemarks ? sqlRowsRemarks : sqlRows).c_str());
    if (!stmt) {
        lastMessage = store_files::WithDetail(kSearchFailed, c.ErrorText());
        return false;
    }
    kept.valid = false;
    kept.readNow = true;
    kept.rows.clear();
    kept.texts.Clear();
    bool stopped = false;
    // Adds the record of a row to the kept rows, which keep the room the last read made: no figure of
    // the file says how many there are (ids can lie far apart), so they grow as they come. Their texts
    // are placed in blocks, never moved.
    auto keep = [&](const TRecordData& r) {
        const std::string* texts[] = {&r.name, &r.className, &r.addrName, &r.remarkFile, &r.remarkText};
        size_t length = 0;
        for (const std::string* t : texts) length += t->size();
        char* at = kept.texts.Room(length);
        SearchedRows::Row row{r.id, {r.date[0], r.date[1], r.date[2], r.date[3]}, r.iProv, r.bMale, at, {}};
        for (size_t k = 0; k < 5; ++k) {
            row.len[k] = static_cast<uint32_t>(texts[k]->size());
            at = std::copy(texts[k]->begin(), texts[k]->end(), at);
        }
        kept.rows.push_back(row);
    };

    // The statement runs on a thread of its own, which takes each row's values as stored; this one
    // makes the fields, keeps them and hands them to each. A row that cannot be read ends the
    // statement; the read goes on after it.
    RowSink sink;
    struct Unbind {
        sqlite3_stmt* stmt;
        ~Unbind() {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    } unbind{stmt};
    std::vector<int> skipped;
    int lastRead = 0;
    int rc = SQLITE_OK;
    for (long long from = 1;;) {
        sqlite3_reset(stmt);
        rc = sqldb::Bind(stmt, {TSqlValue::Int(from), TSqlValue::Int(primaryId)});
        if (rc == SQLITE_OK) rc = sqlite3_bind_pointer(stmt, 3, &sink, kRowSinkType, nullptr);
        if (rc != SQLITE_OK) break;
        rc = readRowsAside(stmt, sink, [&](const RowBlock& block, size_t row) {
            rowToRecord(block, row, r);
            lastRead = r.id;
            keep(r);
            if (each(r)) return true;
            stopped = true;
            return false;
        });
        // A value past what a connection reads, or a damaged record: that row alone is passed over.
        if (stopped || (rc != SQLITE_TOOBIG && rc != SQLITE_CORRUPT)) break;
        const int bad = NextStoredId(c, lastRead);
        if (bad <= lastRead || bad > primaryId) break;
        skipped.push_back(bad);
        lastRead = bad;
        from = static_cast<long long>(bad) + 1;
    }
    const bool done = stopped || rc == SQLITE_DONE;
    if (done) {
        kept.valid = !stopped && skipped.empty();
        kept.connOpens = connOpens;
        kept.changes = changes;
        kept.dataVersion = dataVersion;
        kept.lastId = primaryId;
        kept.withRemarks = withRemarks;
    } else {
        kept.valid = false;
        lastMessage = store_files::WithDetail(kSearchFailed, c.ErrorText());
    }
    if (done && !skipped.empty()) {
        std::string list;
        for (size_t k = 0; k < skipped.size() && k < 20; ++k) list += (k ? ", " : "") + std::to_string(skipped[k]);
        if (skipped.size() > 20) list += " …";
        lastMessage = strfmt("有 %zu 个案例无法读取，查找结果不含这些案例（编号 %s）！", skipped.size(), list.c_str());
        return false;
    }
    return done;
}

long long MRecordBase::DataVersion(sqldb::Connection& c) {
    sqlite3_stmt* version = c.Cached("pragma data_version;");
    if (!version) return -1;
    sqldb::ResetOnExit reset{version};
    return sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int64(version, 0) : -1;
}

int MRecordBase::NextStoredId(sqldb::Connection& c, int after) {
    // Only the ids are read, which a row that cannot be read as a whole still gives.
    sqlite3_stmt* stmt = c.Cached("select id from case_data where id > ? order by id limit 1;");
    if (!stmt) return after;
    sqldb::ResetOnExit reset{stmt};
    if (sqldb::Bind(stmt, {TSqlValue::Int(after)}) != SQLITE_OK || sqlite3_step(stmt) != SQLITE_ROW) return after;
    const long long id = sqlite3_column_int64(stmt, 0);
    return id > after && id <= INT_MAX ? static_cast<int>(id) : after;
}
