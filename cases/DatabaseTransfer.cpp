// Database import, export and compaction of the case store MRecordBase. An import adds every case in
// one transaction; an export and a compaction fill a work file that replaces its target with one
// rename once it is complete and checked, so the live database is never without its cases.
#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "cases/CaseStore.h"
#include "cases/RemarkText.h"
#include "cases/StoreFiles.h"
#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

const char* const kBaseType = "birthData";

bool listed(const std::vector<std::string>& names, const std::string& name) {
    for (const auto& n : names)
        if (text::sameText(n, name)) return true;
    return false;
}

// Sets "<label>N％" when N, the share done in percent, reaches a new multiple of 10.
class ProgressText {
public:
    ProgressText(const MRecordBase::Progress& sink, const char* label, long long total)
        : sink_(sink), label_(label), total_(total) {}
    void Done(long long count) {
        if (!sink_ || total_ <= 0) return;
        const long long n = count * 100 / total_;
        if (n % 10 != 0 || n == last_) return;
        last_ = n;
        sink_(strfmt("%s%lld％", label_, n));
    }

private:
    const MRecordBase::Progress& sink_;
    const char* label_;
    long long total_;
    long long last_ = -1;
};

// renumbered_id(id, n): n, the number a case gets in a compaction's copy; notes (in the function's
// data) whether it differs from the id, in value or in type.
void renumberedId(sqlite3_context* context, int, sqlite3_value** argv) {
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER || sqlite3_value_int64(argv[0]) != n)
        *static_cast<bool*>(sqlite3_user_data(context)) = true;
    sqlite3_result_int64(context, n);
}

}  // namespace

std::string MRecordBase::BatchStem(const TRecordData& record, StemBatch& batch) const {
    std::string stem;
    MakeRemarkFileName(&record, stem, &batch.onDisk);
    if (batch.taken.count(stem) != 0) {
        // Suffixes below n are taken already: handed out in this batch or found on disk.
        const std::string plain = stem;
        int& n = batch.inBatch[plain];
        std::error_code ec;
        for (;; ++n) {
            stem = plain + strfmt("_%d", n);
            if (fs::exists(RemarkFilePath(stem), ec)) batch.taken.insert(stem);
            if (batch.taken.count(stem) == 0) break;
        }
        ++n;
    }
    batch.taken.insert(stem);
    return stem;
}

bool MRecordBase::ReadBaseType(const std::string& expected) {
    sqldb::Connection& c = Conn();
    TContentValues rows;
    if (c.Query(kSqlReadBaseType, {}, rows) != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return false;
    }
    return !rows.empty() && rows[0]["baseType"] == expected;
}

// ---- Import ----

int MRecordBase::ImportDatabase(const std::string& path, const Progress& progress) {
    store_files::DataLock lock(LockPath());
    if (!LockData(lock)) return 0;
    // Read-only: the file the user imports from is never written to, not even to add a table.
    sqldb::Connection source;
    TContentValues rows;
    std::string why;
    const bool opened = source.Open(path, false, true) == SQLITE_OK;
    bool unread = false;
    const bool plain = opened && store_files::CheckCaseTables(source.Handle(), &why, &unread);
    if (!opened || unread ||
        source.Query("select name from sqlite_master where type='table' and name in ('case_data','case_extra');", {},
                     rows) != SQLITE_OK) {
        lastMessage = "无法打开导入的数据库文件！";
        return 0;
    }
    TContentValues kind;
    // Tables that are views or compute their columns are no file of this kind.
    if (!plain || rows.size() < 2 || source.Query(kSqlReadBaseType, {}, kind) != SQLITE_OK || kind.empty() ||
        kind[0]["baseType"] != kBaseType) {
        lastMessage = "不是相同的数据库类型，无法导入！";
        return 0;
    }
    long long last = 0;
    if (source.Query("select max(ifnull((select primaryId from case_extra limit 1), 0), "
                     "ifnull((select max(id) from case_data), 0)) as lastId;",
                     {}, rows) == SQLITE_OK &&
        !rows.empty())
        last = text::parseInt(rows[0]["lastId"]).value_or(0);
    std::vector<TRecordData> records;
    if (!ReadRange(source, 1, last, false, nullptr, records)) {
        lastMessage = store_files::WithDetail("无法读取导入的数据库文件！", source.ErrorText());
        return 0;
    }
    source.Close();

    // The stems of the remark files written for cases the transaction holds.
    std::vector<std::string> written;
    const int added = ImportRecords(records, last, progress, written);
    if (added >= 0) return added;
    lastMessage = store_files::WithDetail(lastMessage, "没有导入任何案例，数据没有改动！");
    // The transaction has ended without a commit, so none of its cases stays: their files go. Each is
    // looked up in the store first, and a file a stored case names is kept. A store that cannot be
    // read then (a rollback SQLite could not write back yet) is taken at its transaction's word.
    std::error_code ec;
    for (const std::string& stem : written) {
        TContentValues kept;
        if (Conn().Query("select 1 from case_data where remarkFile=? limit 1;", {TSqlValue::Text(stem)}, kept) !=
                SQLITE_OK ||
            kept.empty())
            fs::remove(RemarkFilePath(stem), ec);
    }
    return 0;
}

int MRecordBase::ImportRecords(std::vector<TRecordData>& records, long long last, const Progress& progress,
                               std::vector<std::string>& written) {
    std::vector<std::string> categories;
    ReadCategories(categories);
    const size_t categoriesBefore = categories.size();
    Transaction t(*this);
    if (!t.Active()) {
        lastMessage = store_files::WithDetail("无法保存案例！", lastMessage);
        return -1;
    }
    ProgressText shown(progress, "导入进度：", last);
    std::error_code ec;
    fs::create_directories(RemarkFolder(), ec);
    int added = 0;
    std::unordered_map<std::string, int> onDisk;
    for (TRecordData& r : records) {
        // A stem another case here already has, or one that is no plain file name, is replaced.
        if (!IsPlainStem(r.remarkFile) || fs::exists(RemarkFilePath(r.remarkFile), ec))
            MakeRemarkFileName(&r, r.remarkFile, &onDisk);
        if (AddOn(conn, &r) < 0) {
            // A case that cannot be added is passed over, unless SQLite has left the transaction:
            // then none of the cases stays, and the commit says why.
            if (t.Left()) break;
            continue;
        }
        ++added;
        if (!listed(categories, r.className)) categories.push_back(r.className);
        if (remarkWriter) {
            const std::string file = RemarkFilePath(r.remarkFile);
            written.push_back(r.remarkFile);
            if (!file_write::replaceFile(file, remarkWriter->ToRtf(r.remarkText))) {
                lastMessage = "无法写入评语文件：" + file;
                return -1;  // the transaction rolls back
            }
        }
        shown.Done(added);
    }
    if (!t.Left() && added > 0 && categories.size() != categoriesBefore && !WriteCategories(categories)) return -1;
    // The new remark files reach the disk before the commit makes their cases part of the store.
    if (!written.empty()) store_files::SyncFileSystem(RemarkFolder());
    if (!t.Commit()) {
        lastMessage = store_files::WithDetail("无法保存案例！", lastMessage);
        return -1;
    }
    return added;
}

// ---- Export ----

int MRecordBase::ExportDatabase(const std::string& path, const std::vector<std::string>& names, bool all,
                                const Progress& progress) {
    std::vector<TRecordData> records;
    if (!TakeRecords(TCaseIds::Oldest(), records)) return 0;
    // Filled under a work name, so a target file is either complete or absent.
    const std::string work = path + ".part";
    store_files::RemoveDatabase(work);
    int count = 0;
    {
        MRecordBase target(remarkWriter);
        if (target.Open(work, false) != 0) {
            lastMessage = target.lastMessage;
            store_files::RemoveDatabase(work);
            return 0;
        }
        Transaction t(target);
        if (!t.Active()) {
            lastMessage = target.lastMessage;
            return 0;
        }
        ProgressText shown(progress, "导出进度：", primaryId);
        std::vector<std::string> met;
        for (TRecordData& r : records) {
            if (!all && !listed(names, r.className)) continue;
            if (target.AddOn(target.conn, &r) >= 0) {
                ++count;
                if (!listed(met, r.className)) met.push_back(r.className);
            }
            shown.Done(count);
        }
        if (count > 0 && (!target.WriteCategories(met) || !t.Commit())) {
            lastMessage = target.lastMessage;
            count = 0;
        }
    }
    std::string error;
    if (count > 0 && !store_files::Replace(work, path, &error)) {
        lastMessage = error;
        count = 0;
    }
    if (count == 0) {
        store_files::RemoveDatabase(work);
        return 0;
    }
    if (progress) progress("导出进度：100％");
    return count;
}

// ---- Compaction ----

long long MRecordBase::CopyRenumbered(const std::string& source, bool& renumbered) {
    sqldb::Connection& c = Conn();
    TContentValues rows;
    // The file needs to be on the disk only once it is checked, and the rename flushes it first.
    if (c.Exec("pragma synchronous=off;") != SQLITE_OK || c.Query("pragma journal_mode=memory;", {}, rows) != SQLITE_OK ||
        c.Exec("attach database ? as source;", {TSqlValue::Text(source)}) != SQLITE_OK) {
        lastMessage = c.ErrorText();
        return -1;
    }
    long long count = -1;
    if (c.Query("select name from pragma_table_info('case_data', 'source');", {}, rows) != SQLITE_OK) {
        lastMessage = c.ErrorText();
    } else {
        // Every row in id order as ids 1, 2, 3 ..., its values as stored; a column the source lacks is
        // copied as NULL, which reads as the missing column does.
        std::string columns, values;
        for (const std::string& name : ColumnNames()) {
            if (name == "id") continue;
            bool present = false;
            for (TMapValue& row : rows) present = present || text::sameText(row["name"], name);
            columns += "," + name;
            values += present ? "," + name : ",NULL";
        }
        // Each id is compared with its number as it is copied.
        const std::string copy = "insert into main.case_data(id" + columns +
                                 ") select renumbered_id(id, row_number() over (order by id))" + values +
                                 " from source.case_data order by id;";
        renumbered = false;
        TContentValues total, met;
        if (sqlite3_create_function_v2(c.Handle(), "renumbered_id", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, &renumbered,
                                       renumberedId, nullptr, nullptr, nullptr) != SQLITE_OK ||
            c.Begin() != SQLITE_OK || c.Exec(copy.c_str()) != SQLITE_OK) {
            lastMessage = c.ErrorText();
        } else if (const long long copied = c.Changes();
                   c.Query("select count(*) as n from source.case_data;", {}, total) != SQLITE_OK || total.empty() ||
                   text::parseInt(total[0]["n"]).value_or(-1) != copied) {
            lastMessage = strfmt("%lld / %s", copied, total.empty() ? "?" : total[0]["n"].c_str());
        } else if (c.Query("select className from main.case_data group by className order by min(id);", {}, met) !=
                   SQLITE_OK) {
            lastMessage = c.ErrorText();
        } else {
            // The categories in the order their first case comes, each as a load reads it; the ones no
            // case uses are dropped.
            std::vector<std::string> names;
            for (const TMapValue& row : met) {
                TRecordData r;
                StringsToRecord(RowToStrings(row), &r);
                if (!listed(names, r.className)) names.push_back(r.className);
            }
            if (c.Exec(kSqlStoreLastId, {TSqlValue::Int(copied)}) != SQLITE_OK)
                lastMessage = c.ErrorText();
            else if (WriteCategories(names) && c.Commit() == SQLITE_OK)
                count = copied;
            else if (lastMessage.empty())
                lastMessage = c.ErrorText();
        }
        if (count < 0) c.Rollback();
    }
    c.Exec("detach database source;");
    return count;
}

int MRecordBase::Compact(const Progress& progress) {
    store_files::DataLock lock(LockPath());
    if (!LockData(lock)) return 0;
    const std::string work = store_files::CompactionWorkPath(dbPath);
    // A work file left by a compaction that died is only ever a copy: the live file was never removed.
    store_files::RemoveDatabase(work);
    // The compaction ends in the folder it begins in: should the program folder be moved away and
    // another (a copy) put at its path, the work file filled here is the one renamed, or none is.
    const store_files::HeldFolder dat(fs::path(dbPath).parent_path().string());
    if (!dat.Held()) {
        lastMessage = store_files::WithDetail("整理数据失败，数据没有改动！", dat.Error());
        return 0;
    }
    const std::string workName = fs::path(work).filename().string(), liveName = fs::path(dbPath).filename().string();
    int count = 0;
    {
        // The live file stays locked for writing while it is copied, so no case saved meanwhile is missed.
        Transaction live(*this);
        if (!live.Active()) {
            lastMessage = store_files::WithDetail("无法读取全部案例，整理已取消，数据没有改动！", lastMessage);
            return 0;
        }
        MRecordBase target(remarkWriter);
        if (target.OpenWorkFile(work) != 0) {
            lastMessage = target.lastMessage;
            store_files::RemoveDatabase(work);
            return 0;
        }
        bool renumbered = true;
        long long copied = -1;
        // What the searches kept for files no case names (cases deleted by another program) goes too,
        // found while the copy is made.
        if (!PruneKeptTexts([&] { copied = target.CopyRenumbered(dbPath, renumbered); })) {
            lastMessage = KeptTextsStayMessage("整理已取消，数据没有改动！");
            target.CloseConnection();
            store_files::RemoveDatabase(work);
            return 0;
        }
        if (copied < 0) {
            lastMessage = store_files::WithDetail("整理数据失败，数据没有改动！", target.lastMessage);
            target.CloseConnection();
            store_files::RemoveDatabase(work);
            return 0;
        }
        count = static_cast<int>(copied);
        // The file the cases went into, and the live file this store has locked.
        const store_files::FileId filled{target.connDevice, target.connInode}, locked{connDevice, connInode};
        target.CloseConnection();
        std::string error;
        auto fail = [&](const char* what) {
            lastMessage = store_files::WithDetail(what, error);
            dat.RemoveDatabase(workName);
            return 0;
        };
        if (!store_files::CheckDatabase(work, &error)) return fail("整理数据失败，数据没有改动！");
        // Checked by path, renamed through the folder: each must be the file filled, in the folder
        // the work began in, beside the live file still locked.
        if (store_files::FileIdOf(work) != filled) {
            dat.Is(workName, std::nullopt, &error);
            return fail("整理数据失败，数据没有改动！");
        }
        if (!dat.AtPath(&error) || !dat.Is(workName, filled, &error) || !dat.Is(liveName, locked, &error) ||
            !dat.SyncFile(workName, filled, &error))
            return fail("整理数据失败，数据没有改动！");
        // The kept remark texts stand under the cases' ids: when the compaction gave any case another
        // id, the file goes (it is only a copy) under the lock the rename is made under, so no row
        // stays under an id that is now another case's.
        if (renumbered && !RemoveKeptFile(false)) {
            lastMessage = KeptTextsStayMessage("整理已取消，数据没有改动！");
            dat.RemoveDatabase(workName);
            return 0;
        }
        // The work file replaces the live one in one rename, the live file's write lock still held:
        // a save in another instance waits, then finds the new file at the path (BeginWrite). The
        // live file is never removed first, and no journal of it is left (nothing was written).
        if (!dat.Rename(workName, dat, liveName, &error)) {
            error = strfmt("%s：%s", error.c_str(), dbPath.c_str());
            return fail("无法更改文件名！");
        }
    }
    CloseConnection();
    primaryId = count;
    if (progress) progress("整理进度：100％");
    lastMessage = strfmt(" %d 个案例已经整理出来！", count);
    return count;
}
