// Backup, restore, deleting all cases and rebuilding remark files of the case store MRecordBase.
// A restore builds the new database and remark folder beside the live ones, checks them, and swaps
// them in with renames; the database's rename is the point where the restore counts as done, and a
// process that dies before it leaves the old data (RecoverInterruptedWork tidies up at the next start).
#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <system_error>

#include "cases/CaseStore.h"
#include "cases/RemarkText.h"
#include "cases/SqlSideFiles.h"
#include "cases/StoreFiles.h"
#include "platform/FileWrite.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

// ---- Remark files ----

int MRecordBase::WriteMissingRemarks(const std::string& folder, const std::vector<TRecordData>& records,
                                     std::vector<std::string>* written) {
    if (!remarkWriter) return 0;
    int failed = 0;
    for (const TRecordData& r : records) {
        // A stem that is not a plain file name (a foreign file's "../x") never reaches the disk.
        if (!IsPlainStem(r.remarkFile)) continue;
        const std::string path = folder + r.remarkFile + ".rtf";
        if (exists(path)) continue;  // a file the user edited keeps its formatting
        if (!file_write::replaceFile(path, remarkWriter->ToRtf(r.remarkText))) ++failed;
        else if (written) written->push_back(path);
    }
    return failed;
}

bool MRecordBase::RebuildRemarkFiles() {
    if (ReadLastId(Conn()) < 0) return false;
    std::vector<TRecordData> records;
    if (!TakeRecords(TCaseIds::Oldest(), records)) return true;
    std::error_code ec;
    fs::create_directories(RemarkFolder(), ec);
    WriteMissingRemarks(RemarkFolder(), records);
    return true;
}

// ---- Backup ----

bool MRecordBase::Backup(const std::string& folder) {
    // A restore in another instance must not swap the remark folder while it is copied.
    store_files::DataLock lock(LockPath());
    if (!LockData(lock)) return false;
    sqldb::Connection& c = Conn();
    std::string error;
    if (!c.IsOpen()) error = c.ErrorText();
    const std::string copy = strfmt("%s%s.db", folder.c_str(), kRecordBaseName);
    // The copy gets a mark of its own, so it tells itself apart from the live file should it ever be
    // written over it in place (cases/StoreStamp.h).
    if (!c.IsOpen() || !store_files::CopyDatabase(c.Handle(), copy, &error) || !store_stamp::NewMark(copy, &error)) {
        lastMessage = store_files::WithDetail("无法复制db文件！", error);
        return false;
    }
    const std::string target = RemarkFolderIn(folder);
    std::error_code ec;
    if (!fs::is_directory(target, ec) && !fs::create_directory(target, ec)) {
        lastMessage = "无法创建目的评语文件夹！";
        return false;
    }
    // An empty remark folder is a valid state: the backup then holds the database alone.
    int failed = 0;
    const std::string source = RemarkFolder();
    for (const std::string& name : store_files::RemarkFiles(source))
        if (!file_write::copyFile(source + name, target + name)) ++failed;
    if (!file_write::replaceFile(target + "save.txt", "save\r\n")) ++failed;
    if (failed > 0) {
        lastMessage = strfmt("有 %d 个评语文件无法复制到备份文件夹！", failed);
        return false;
    }
    return true;
}

// ---- Restore ----

namespace {

struct RestorePaths {
    std::string stagedDb, live, staged, old;  // folders without a trailing '/'
};

}  // namespace

static RestorePaths restorePaths(const std::string& dbPath, const std::string& appFolder) {
    RestorePaths p;
    p.stagedDb = store_files::RestoreStagedPath(dbPath);
    p.live = RemarkFolderIn(appFolder);
    p.live.pop_back();
    p.staged = p.live + "_restore";
    p.old = p.live + "_old";
    return p;
}

// Runs under the data lock: without it a restore in progress in another instance would look
// like one that died, and its staged files would be removed under it.
void MRecordBase::RecoverInterruptedWork() {
    const RestorePaths p = restorePaths(dbPath, appFolder);
    std::error_code ec;
    if (exists(p.stagedDb)) {
        // The database was not replaced: the restore did not happen; put the old remark folder back.
        if (fs::is_directory(p.old, ec)) {
            if (!exists(p.staged)) store_files::RemoveFolder(p.live);  // the staged folder moved in
            fs::rename(p.old, p.live, ec);
        }
        store_files::RemoveFolder(p.staged);
        store_files::RemoveDatabase(p.stagedDb);
    } else {
        // Done, or never begun: only leftovers remain.
        if (exists(p.old)) store_files::RemoveFolder(p.old);
        if (exists(p.staged)) store_files::RemoveFolder(p.staged);
    }
    // Work files of a restore killed while it copied the backup's database, and of a compaction
    // killed before its rename: copies only, the live file was never touched.
    store_files::RemoveDatabase(store_files::PartPath(p.stagedDb));
    store_files::RemoveDatabase(store_files::CompactionWorkPath(dbPath));
}

bool MRecordBase::Restore(const std::string& folder) {
    const std::string sourceDb = strfmt("%s%s.db", folder.c_str(), kRecordBaseName);
    const std::string sourceRemarks = RemarkFolderIn(folder);
    std::error_code ec;
    if (!exists(sourceDb)) {
        lastMessage = "没有源db文件！";
        return false;
    }
    if (!fs::is_directory(sourceRemarks, ec)) {
        lastMessage = "没有源评语文件夹！";
        return false;
    }
    store_files::DataLock lock(LockPath());
    if (!LockData(lock)) return false;
    const RestorePaths p = restorePaths(dbPath, appFolder);
    RecoverInterruptedWork();
    // The restore ends in the folders it begins in: should the program folder be moved away and
    // another (a copy) put at its path, the files staged here are the ones swapped in, or none are.
    const store_files::HeldFolder home(appFolder), dat(fs::path(dbPath).parent_path().string());
    for (const store_files::HeldFolder* f : {&home, &dat})
        if (!f->Held()) {
            lastMessage = store_files::WithDetail("无法还原，数据没有改动！", f->Error());
            return false;
        }
    const std::string dbName = fs::path(dbPath).filename().string(), stagedDbName = fs::path(p.stagedDb).filename().string();
    const std::string liveName = fs::path(p.live).filename().string(), stagedName = fs::path(p.staged).filename().string(),
                      oldName = fs::path(p.old).filename().string();
    // What is removed goes through the folders too: should the folder at the path be a copy made
    // half way, what it holds stays for its own next start to finish or undo.
    auto abandon = [&](const std::string& message) {
        home.Remove(stagedName);
        dat.RemoveDatabase(stagedDbName);
        lastMessage = message;
        return false;
    };

    // The staged folder exists before the staged database, so a staged database always means the
    // folders may need putting back (RecoverInterruptedWork).
    if (!fs::create_directory(p.staged, ec)) return abandon("无法创建评语文件夹！");
    std::string error;
    if (!store_files::CopyDatabaseFile(sourceDb, p.stagedDb, &error))
        return abandon(store_files::WithDetail("无法复制db文件！", error));
    long long cases = 0;
    if (!store_files::CheckDatabase(p.stagedDb, &error, &cases))
        return abandon(store_files::WithDetail("备份的db文件已经损坏，无法还原！", error));
    // Its ids mean other cases than the live file's: a new mark refuses every save, delete or move
    // by an id read from the live file (cases/StoreStamp.h).
    if (!store_stamp::NewMark(p.stagedDb, &error)) return abandon(store_files::WithDetail("无法复制db文件！", error));

    const std::string staged = p.staged + "/";
    for (const std::string& name : store_files::RemarkFiles(sourceRemarks))
        if (!file_write::copyFile(sourceRemarks + name, staged + name)) return abandon("无法复制评语文件！");
    // Files of the remark folder that are not remarks stay with it.
    const std::string live = p.live + "/";
    for (fs::directory_iterator it(p.live, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file() && name.size() > 4 && text::sameText(name.substr(name.size() - 4), ".rtf")) continue;
        std::error_code copyError;
        fs::copy(it->path(), staged + name, fs::copy_options::recursive | fs::copy_options::skip_existing, copyError);
        if (copyError) return abandon("无法复制评语文件！");
    }
    {
        // Cases whose remark file the backup lacks get one from their remark text. The staged copy
        // is read as it is: read-only, and never made anew when it is missing.
        sqldb::Connection restored;
        std::vector<TRecordData> records;
        if (restored.Open(p.stagedDb, false, true) != SQLITE_OK)
            return abandon(store_files::WithDetail("备份的db文件已经损坏，无法还原！", restored.ErrorText()));
        if (!ReadRange(restored, LLONG_MIN, LLONG_MAX, false, nullptr, records))
            return abandon(store_files::WithDetail("备份的db文件已经损坏，无法还原！", lastMessage));
        if (WriteMissingRemarks(staged, records) > 0) return abandon("无法复制评语文件！");
    }
    // The staged remark files reach the disk before the swap makes them the live ones.
    store_files::SyncFileSystem(p.staged);
    store_files::SyncFolder(p.staged);
    // The staged copy is the one checked, whole, right before it replaces the live data.
    long long casesNow = -1;
    if (!store_files::CheckDatabase(p.stagedDb, &error, &casesNow) || casesNow != cases)
        return abandon(store_files::WithDetail("备份的db文件已经损坏，无法还原！", error));
    const std::optional<store_files::FileId> checked = store_files::FileIdOf(p.stagedDb),
                                             stagedFolder = store_files::FileIdOf(p.staged);

    // What the searches kept of the current cases' remarks goes before they do.
    if (!RemoveKeptFile(true)) return abandon(KeptTextsStayMessage("数据没有还原！"));

    // The swap. Nothing of the live data is removed before the database's rename. The live file's
    // write lock is held through it: a save in another instance waits, and then finds the restored
    // file at the path (BeginWrite). Taking it also rolls back a journal a dead writer left.
    CloseConnection();
    sqldb::Connection hold;
    if (exists(dbPath) && (hold.Open(dbPath, false) != SQLITE_OK || hold.Begin("begin immediate;") != SQLITE_OK))
        return abandon(store_files::WithDetail("数据库文件正被使用或已经损坏！", hold.ErrorText()));
    const std::optional<store_files::FileId> held = store_files::FileIdOf(dbPath);
    // Without a live file, a journal left beside its path would be taken for the restored file's.
    if (!hold.IsOpen()) fs::remove(dbPath + sqldb::kJournalSuffix, ec);
    // The staged files checked above, in the folders the restore began in, go in through them.
    if (!home.AtPath(&error) || !dat.AtPath(&error) || !dat.Is(stagedDbName, checked, &error) ||
        !home.Is(stagedName, stagedFolder, &error) || (hold.IsOpen() && !dat.Is(dbName, held, &error)) ||
        !dat.SyncFile(stagedDbName, *checked, &error))
        return abandon(store_files::WithDetail("无法还原，数据没有改动！", error));
    if (!fs::is_directory(p.live, ec)) fs::create_directory(p.live, ec);
    std::string undone;  // why a step back failed: the next start puts the folders back then
    if (!home.Rename(liveName, home, oldName, &error)) return abandon("无法替换评语文件夹！");
    if (!home.Rename(stagedName, home, liveName, &error)) {
        home.Rename(oldName, home, liveName, &undone);
        return abandon("无法替换评语文件夹！");
    }
    if (!dat.Rename(stagedDbName, dat, dbName, &error)) {
        home.Rename(liveName, home, stagedName, &undone);
        home.Rename(oldName, home, liveName, &undone);
        return abandon(store_files::WithDetail("无法替换db文件！", strfmt("无法更改文件名（%s）：%s", error.c_str(), dbPath.c_str())));
    }
    hold.Close();
    home.Remove(oldName);

    sqldb::Connection& c = Conn();
    const int last = ReadLastId(c);
    if (last >= 0) primaryId = std::max(last, MaxStoredId(c));
    return true;
}

// ---- Deleting everything ----

bool MRecordBase::SettleLiveFile() {
    CloseConnection();
    std::string error;
    if (!store_files::SettleJournal(dbPath, &error)) {
        lastMessage = store_files::WithDetail("数据库文件正被使用或已经损坏！", error);
        return false;
    }
    return true;
}

bool MRecordBase::DeleteAll() {
    store_files::DataLock lock(LockPath());
    if (!LockData(lock)) return false;
    if (!RemoveKeptFile(true)) {
        lastMessage = KeptTextsStayMessage("案例没有删除！");
        return false;
    }
    SettleLiveFile();
    CloseConnection();
    std::error_code ec;
    fs::remove(dbPath, ec);
    if (exists(dbPath)) {
        lastMessage = "无法删除数据库文件！";
        return false;
    }
    store_files::RemoveDatabase(dbPath);
    int failed = 0;
    const std::string folder = RemarkFolder();
    for (const std::string& name : store_files::RemarkFiles(folder))
        if (!fs::remove(folder + name, ec)) ++failed;
    if (failed > 0) {
        lastMessage = strfmt("有 %d 个评语文件无法删除！", failed);
        return false;
    }
    return true;
}
