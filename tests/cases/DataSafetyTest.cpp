// Whole-store work that must never lose a saved case or a remark: backup, restore, compaction,
// database import and export, birthday files and the legacy file, checked by SQLite's integrity check
// and by the cases and remark files a folder holds, also when the process dies at a random moment.
#include <gtest/gtest.h>
#include <QListWidget>
#include <signal.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "cases/CaseStore.h"
#include "cases/CategoryEditor.h"
#include "cases/LegacyRecords.h"
#include "cases/RemarkRtf.h"
#include "cases/RemarkText.h"
#include "cases/StoreFiles.h"
#include "cases/StoreWait.h"
#include "cases/WriteTurn.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/Text.h"
#include "tests/cases/CaseFixtures.h"
#include "tests/cases/CgroupFreezer.h"
#include "tests/cases/FileTimeClock.h"
#include "tests/support/FakeUiDialogs.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempAppDir.h"

namespace fs = std::filesystem;
using namespace case_fixtures;

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void sql(const std::string& path, const std::string& statement) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

struct DriverRun {
    bool finished = false;  // ran to its end (not killed)
    int exitCode = -1;
    std::string output;
};

struct Driver {
    pid_t pid = -1;
    int out = -1;  // the read end of its output
    int in = -1;   // the write end of its input, when it takes one
};

// Starts the driver on a program folder.
Driver startDriver(const std::string& home, const std::string& op, const std::string& arg,
                   const std::vector<std::pair<std::string, std::string>>& env = {}, bool withInput = false) {
    int fds[2], input[2] = {-1, -1};
    if (pipe(fds) != 0 || (withInput && pipe(input) != 0)) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        if (withInput) {
            dup2(input[0], STDIN_FILENO);
            close(input[1]);
        }
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        execl(DATA_SAFETY_DRIVER, DATA_SAFETY_DRIVER, home.c_str(), op.c_str(), arg.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (withInput) close(input[0]);
    return {pid, fds[0], input[1]};
}

// The driver's next line of output, without its end; what there is when the output ends first.
std::string readLine(const Driver& d) {
    std::string line;
    char c;
    while (read(d.out, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// Hands the driver its byte of input.
void go(Driver& d) {
    EXPECT_EQ(write(d.in, "g", 1), 1);
    close(d.in);
    d.in = -1;
}

// ended runs once the driver's output has ended, before the driver is reaped.
DriverRun finishDriver(const Driver& d, const std::function<void()>& ended = {}) {
    DriverRun run;
    char buf[4096];
    ssize_t n;
    while ((n = read(d.out, buf, sizeof buf)) > 0) run.output.append(buf, static_cast<size_t>(n));
    close(d.out);
    if (ended) ended();
    int status = 0;
    waitpid(d.pid, &status, 0);
    run.finished = WIFEXITED(status);
    run.exitCode = run.finished ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs the driver on a program folder; killAfter >= 0 sends SIGKILL after that many microseconds.
DriverRun runDriver(const std::string& home, const std::string& op, const std::string& arg, long killAfter = -1,
                    const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const Driver d = startDriver(home, op, arg, env);
    if (killAfter >= 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(killAfter));
        kill(d.pid, SIGKILL);
    }
    return finishDriver(d);
}

// Runs the driver and kills it when it has not ended within limit, so a run that hangs shows as one
// that did not finish instead of holding up the test.
DriverRun runDriverWithin(const std::string& home, const std::string& op, const std::string& arg,
                          std::chrono::seconds limit) {
    const Driver d = startDriver(home, op, arg);
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, limit, [&] { return ended; })) kill(d.pid, SIGKILL);
    });
    const DriverRun run = finishDriver(d, [&] {
        std::lock_guard<std::mutex> lock(m);
        ended = true;
        cv.notify_one();
    });
    watchdog.join();
    return run;
}

// What the next program start sees: it finishes or undoes interrupted work, then the state is read.
StoreState stateAfterStart(const std::string& home) {
    setenv("TERAV_HOME", home.c_str(), 1);
    {
        MRecordBase store(&remark_rtf::Writer());
        store.Open(home + "dat/Terav.db", true);
    }
    return ReadState(home);
}

void expectSame(const StoreState& a, const StoreState& b) {
    EXPECT_EQ(a.integrity, "ok");
    EXPECT_EQ(a.rows.size(), b.rows.size());
    EXPECT_TRUE(a.rows == b.rows);
    EXPECT_EQ(a.remarks.size(), b.remarks.size());
    EXPECT_TRUE(a.remarks == b.remarks);
}

// Every case has its remark file.
void expectRemarkFiles(const std::string& home, const StoreState& s) {
    for (const std::string& row : s.rows) {
        std::vector<std::string> cols;
        size_t start = 0;
        for (size_t p; (p = row.find('\x1f', start)) != std::string::npos; start = p + 1) cols.push_back(row.substr(start, p - start));
        ASSERT_GE(cols.size(), 10u);
        EXPECT_TRUE(fs::exists(home + "Terav_f/" + cols[9] + ".rtf")) << cols[9];
    }
}

// One legacy record of 152 bytes.
std::string legacyRecord(const std::string& name, const std::string& category, int year, bool deleted,
                         const std::string& stem) {
    std::string b(MDataBase::RecordSize, '\0');
    auto put = [&](size_t at, const std::string& utf8, size_t width) {
        const std::string g = text::utf8ToGbk(utf8);
        std::memcpy(&b[at], g.data(), std::min(g.size(), width - 1));
    };
    auto put16 = [&](size_t at, int v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    b[4] = deleted ? 1 : 0;
    put(5, name, 11);
    put(16, category, 14);
    const int date[5] = {year, 5, 17, 8, 30};
    for (int k = 0; k < 5; ++k) put16(30 + 2 * k, date[k]);
    b[42] = 1;
    put16(44, 3);
    put16(46, 5);
    const float lon = 116.4f, lat = 39.9f;
    std::memcpy(&b[52], &lon, 4);
    std::memcpy(&b[56], &lat, 4);
    put16(60, 257);
    put(68, "北京市朝阳区", 51);
    put(119, stem, 33);
    return b;
}

// A store of n cases of the tag in folder, backed up into root + "bk/" and exported to root + "src.db".
void FillBackupAndExport(const std::string& folder, int n, const std::string& tag, const std::string& root) {
    ASSERT_TRUE(FillStore(folder, n, tag, &remark_rtf::Writer()));
    MRecordBase s(&remark_rtf::Writer());
    ASSERT_EQ(s.Open(folder + "dat/Terav.db", false), 0);
    fs::create_directory(root + "bk");
    ASSERT_TRUE(s.Backup(root + "bk/"));
    ASSERT_EQ(s.ExportDatabase(root + "src.db", {}, true, {}), n);
}

class DataSafety : public ::testing::Test {
protected:
};

// ---- Fault cases: each leaves the saved cases and remark files as they were. ----

struct FaultCase {
    const char* what;
    const char* op;
    // Prepares the folder (a store of 300 cases) and returns the operation's argument.
    std::function<std::string(TempAppDir&)> setup;
    std::vector<std::pair<std::string, std::string>> env;
    const char* message;  // part of the failure text
};

TEST_F(DataSafety, FaultsLeaveTheDataAsTheyWere) {
    const std::string nobody = "65534";
    auto readOnlyFolder = [&](TempAppDir& dir) {
        // Root passes any permission: the driver then runs as an ordinary user.
        chmod(dir.path().c_str(), 0755);
        for (auto& e : fs::recursive_directory_iterator(dir.path())) chown(e.path().c_str(), 65534, 65534);
        chown(dir.path().c_str(), 65534, 65534);
        const std::string target = dir.path() + "locked/";
        fs::create_directory(target);
        chown(target.c_str(), 0, 0);
        chmod(target.c_str(), 0555);
        return target;
    };
    auto notADatabase = [](TempAppDir& dir) {
        writeBytes(dir.path() + "bk/Terav.db", "这不是数据库，只是一段文字。" + std::string(4096, 'x'));
        fs::create_directories(dir.path() + "bk/Terav_f");
        return dir.path() + "bk/";
    };
    auto otherStoreBackup = [](TempAppDir& dir) {
        const std::string other = dir.path() + "other/";
        FillStore(other, 300, "乙", &remark_rtf::Writer());
        MRecordBase store(&remark_rtf::Writer());
        store.Open(other + "dat/Terav.db", false);
        fs::create_directories(dir.path() + "bk");
        EXPECT_TRUE(store.Backup(dir.path() + "bk/"));
        setenv("TERAV_HOME", dir.path().c_str(), 1);
        return dir.path() + "bk/";
    };
    auto foreignFile = [](TempAppDir& dir, bool withExtra) {
        const std::string path = dir.path() + "foreign.db";
        sql(path,
            "create table case_data(id integer primary key,name char(20),sex integer,className char(20),dateY "
            "integer,dateNum char(30),dateStyle char(5),addrInd char(30),addrName varchar(150),addrNum char(40),"
            "remarkFile char(50),tag1 varchar(100),tag2 varchar(100),remarkText text);"
            "insert into case_data values (1,'外人',1,'家人',1970,'1 1 1 1','0 0','0 0','某地','120.000000 "
            "30.000000 8','../x','0',' ','外来的评语');");
        if (withExtra)
            sql(path, "create table case_extra(PlatformId,verCode,primaryId,className,baseType);"
                      "insert into case_extra values (0,1000,1,'家人','birthData');");
        return path;
    };
    // Twelve kilobytes that ask for gigabytes: eight cases whose remark is computed, 300 MB each, or
    // case tables that are endless views.
    auto hostileFile = [](const std::string& path, bool views) {
        fs::create_directories(fs::path(path).parent_path());
        if (views) {
            sql(path, "create view case_data as with recursive n(i) as (select 1 union all select i + 1 from n) "
                      "select i as id, '外人' as name, zeroblob(300000000) as remarkText from n;"
                      "create view case_extra as with recursive n(i) as (select 1 union all select i + 1 from n) "
                      "select 0 as PlatformId, 1000 as verCode, 2147483647 as primaryId, '家人' as className, "
                      "'birthData' as baseType from n;");
            return path;
        }
        sql(path,
            std::string(case_fixtures::kComputedRemarkTables) +
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 8) "
            "insert into case_data(id,name,sex,className,dateY,dateNum,dateStyle,addrInd,addrName,addrNum,remarkFile,"
            "tag1,tag2) select i,'外人'||i,1,'家人',1970,'1 1 1 1','0 0','0 0','某地','120.000000 30.000000 8',"
            "'s'||i,'0',' ' from n;");
        return path;
    };
    auto hostileBackup = [&](TempAppDir& dir, bool views) {
        fs::create_directories(dir.path() + "hb/Terav_f");
        hostileFile(dir.path() + "hb/Terav.db", views);
        return dir.path() + "hb/";
    };
    // A file of the program's tables and eight cases with one expression added to its schema that
    // makes 40 MB each time it is evaluated: on every write, or for every row an integrity check reads.
    auto expressionFile = [](const std::string& path, const std::string& table, const std::string& more) {
        fs::create_directories(fs::path(path).parent_path());
        sql(path, "create table case_data(id integer primary key,name char(20),sex integer,className char(20),"
                  "dateY integer,dateNum char(30),dateStyle char(5),addrInd char(30),addrName varchar(150),"
                  "addrNum char(40),remarkFile char(50),tag1 varchar(100),tag2 varchar(100),remarkText text" +
                      table + ");"
                  "create table case_extra(PlatformId,verCode,primaryId,className,baseType);"
                  "insert into case_extra values (0,1000,8,'家人','birthData');"
                  "create table notes(a);" + more +
                  "with recursive n(i) as (select 1 union all select i + 1 from n where i < 8) "
                  "insert into case_data(id,name,sex,className,dateY,dateNum,dateStyle,addrInd,addrName,addrNum,"
                  "remarkFile,tag1,tag2,remarkText) select i,'外人'||i,1,'家人',1970,'1 1 1 1','0 0','0 0','某地',"
                  "'120.000000 30.000000 8','s'||i,'0',' ','评语' from n;"
                  "insert into notes select name from case_data;");
        return path;
    };
    // Its value is small, so the file stays small. Making it takes more than the program's
    // connections make of any value: had the program evaluated it, its message would be SQLite's
    // "string or blob too big", not the refusal of the schema.
    const std::string slow = "length(name || zeroblob(40000000))";
    const std::string slowA = "length(a || zeroblob(40000000))";
    auto expressionBackup = [&](TempAppDir& dir, const std::string& table, const std::string& more) {
        fs::create_directories(dir.path() + "eb/Terav_f");
        expressionFile(dir.path() + "eb/Terav.db", table, more);
        return dir.path() + "eb/";
    };
    const std::string fullDisk = "40000";
    const std::vector<FaultCase> cases = {
        {"backup onto a full disk", "backup", [](TempAppDir& d) { fs::create_directory(d.path() + "bk"); return d.path() + "bk/"; },
         {{"DRIVER_FILE_LIMIT", fullDisk}}, "无法复制db文件！"},
        {"backup into a read-only folder", "backup", readOnlyFolder, {{"DRIVER_UID", nobody}}, "无法复制db文件！"},
        {"restore from a file that is no database", "restore", notADatabase, {}, "无法复制db文件！"},
        {"restore onto a full disk", "restore", otherStoreBackup, {{"DRIVER_FILE_LIMIT", fullDisk}}, "无法复制"},
        {"compaction onto a full disk", "compact", [](TempAppDir&) { return std::string(); },
         {{"DRIVER_FILE_LIMIT", fullDisk}}, "没有改动"},
        {"import of a file that is no database", "importdb",
         [](TempAppDir& d) { writeBytes(d.path() + "x.db", std::string(8192, 'z')); return d.path() + "x.db"; }, {},
         "无法打开导入的数据库文件！"},
        {"import of a file without case_extra", "importdb", [&](TempAppDir& d) { return foreignFile(d, false); }, {},
         "不是相同的数据库类型，无法导入！"},
        {"import onto a full disk", "importdb",
         [](TempAppDir& d) {
             const std::string other = d.path() + "other/";
             FillStore(other, 300, "丙", &remark_rtf::Writer());
             MRecordBase store(&remark_rtf::Writer());
             store.Open(other + "dat/Terav.db", false);
             EXPECT_EQ(store.ExportDatabase(d.path() + "src.db", {}, true, {}), 300);
             setenv("TERAV_HOME", d.path().c_str(), 1);
             return d.path() + "src.db";
         },
         {{"DRIVER_FILE_LIMIT", fullDisk}}, ""},
        {"import of a file whose remarks are computed, 300 MB each", "importdb",
         [&](TempAppDir& d) { return hostileFile(d.path() + "h.db", false); }, {}, "不是相同的数据库类型，无法导入！"},
        {"import of a file whose case tables are endless views", "importdb",
         [&](TempAppDir& d) { return hostileFile(d.path() + "h.db", true); }, {}, "不是相同的数据库类型，无法导入！"},
        {"restore of a backup whose remarks are computed", "restore", [&](TempAppDir& d) { return hostileBackup(d, false); },
         {}, "备份的db文件已经损坏，无法还原！"},
        {"restore of a backup whose case tables are views", "restore", [&](TempAppDir& d) { return hostileBackup(d, true); },
         {}, "备份的db文件已经损坏，无法还原！"},
        {"restore of a backup with an index on an expression", "restore",
         [&](TempAppDir& d) { return expressionBackup(d, "", "create index slow on case_data(" + slow + ");"); }, {},
         "备份的db文件已经损坏，无法还原！\n表 case_data 的索引 slow 建在表达式上"},
        {"restore of a backup with a partial index", "restore",
         [&](TempAppDir& d) {
             return expressionBackup(d, "", "create index slow on case_data(name) where " + slow + " > 0;");
         },
         {}, "表 case_data 的索引 slow 是部分索引"},
        {"restore of a backup with a CHECK", "restore",
         [&](TempAppDir& d) { return expressionBackup(d, ", constraint [check] check (" + slow + " > 0)", ""); },
         {}, "表 case_data 有 CHECK 约束"},
        {"restore of a backup with a column whose default is an expression", "restore",
         [&](TempAppDir& d) {
             return expressionBackup(d, ", extra default (length(zeroblob(40000000)))", "");
         },
         {},
         "表 case_data 的列 extra 的默认值是表达式"},
        {"restore of a backup with an index on an expression in a table of another program", "restore",
         [&](TempAppDir& d) { return expressionBackup(d, "", "create index slow on notes(" + slowA + ");"); }, {},
         "表 notes 的索引 slow 建在表达式上"},
        {"import of a file with a CHECK", "importdb",
         [&](TempAppDir& d) {
             return expressionFile(d.path() + "e.db", ", check (" + slow + " > 0)", "");
         },
         {}, "不是相同的数据库类型，无法导入！"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempAppDir dir;
        ASSERT_TRUE(FillStore(dir.path(), 300, "甲", &remark_rtf::Writer()));
        const std::string arg = c.setup(dir);
        const StoreState before = ReadState(dir.path());
        const std::string sourceBytes = c.op == std::string("importdb") ? readBytes(arg) : "";
        // Outside the program folder and writable by every user, as some rows run the driver as another.
        char peakFile[] = "/tmp/terav-peak-XXXXXX";
        const int peakFd = mkstemp(peakFile);
        ASSERT_GE(peakFd, 0);
        fchmod(peakFd, 0666);
        close(peakFd);
        auto env = c.env;
        env.emplace_back("DRIVER_PEAK_FILE", peakFile);
        const DriverRun run = runDriver(dir.path(), c.op, arg, -1, env);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        const std::string peakKb = readBytes(peakFile);
        unlink(peakFile);
        EXPECT_LT(text::toDecimalDef(peakKb, INT_MAX), 300 << 10) << peakKb << " kB";
        expectSame(stateAfterStart(dir.path()), before);
        if (!sourceBytes.empty()) {
            EXPECT_EQ(readBytes(arg), sourceBytes);  // opened read-only
        }
    }
}

// ---- A file system with no room, or one mounted read-only ----

std::string integrityOf(const std::string& path) {
    std::string result = "cannot open";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        result = sqlite3_prepare_v2(db, "pragma integrity_check;", -1, &st, nullptr) == SQLITE_OK &&
                         sqlite3_step(st) == SQLITE_ROW
                     ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                     : sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

// The stems of the kept remark texts no case of the folder names.
std::vector<std::string> keptStemsNoCaseNames(const std::string& home) {
    std::vector<std::string> stems;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((home + "dat/Terav_f.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, ("attach database '" + home + "dat/Terav.db' as store;").c_str(), nullptr, nullptr, nullptr) ==
            SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select stem from remark_text where stem not in (select remarkFile from store.case_data);",
                               -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) stems.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return stems;
}


// What this guards against: on a full disk SQLite rolled a transaction back by itself, and every write
// of the work after it committed on its own: the category editor's 删除 said it failed with most of the
// category's cases gone, and an import said nothing was imported with cases added whose remark files
// it had removed. Here a program folder of 1,000 cases (with the remark texts a search kept) on a file
// system of its own with a few KB to 1 MB left: the editor deletes a category of 500 cases, an import
// adds 300 cases, each all or nothing, its message saying what happened, the remark files of the
// stored cases as they were, and no kept text of a case that is gone.
TEST_F(DataSafety, TransactionsOnAFullDiskKeepAllOrNothing) {
    TempAppDir work;
    const std::string root = work.path();
    const std::string seed = root + "seed/";
    ASSERT_TRUE(FillStore(seed, 1000, "甲", &remark_rtf::Writer()));
    sql(seed + "dat/Terav.db",
        "update case_data set className = case when id % 2 = 0 then '家人' else '亲戚朋友' end;");
    {
        // The remark texts a search keeps, which a delete drops in its own commit.
        setenv("TERAV_HOME", seed.c_str(), 1);
        const ClockAt clock;
        MRecordBase store(&remark_rtf::Writer());
        ASSERT_EQ(store.Open(seed + "dat/Terav.db", false), 0);
        std::vector<int> ids;
        ASSERT_TRUE(store.FuzzySearch({"第二行"}, ids)) << store.lastMessage;
        ASSERT_TRUE(fs::exists(seed + "dat/Terav_f.db"));
    }
    {
        const std::string other = root + "other/";
        ASSERT_TRUE(FillStore(other, 300, "丙", &remark_rtf::Writer()));
        MRecordBase store(&remark_rtf::Writer());
        ASSERT_EQ(store.Open(other + "dat/Terav.db", false), 0);
        ASSERT_EQ(store.ExportDatabase(root + "src.db", {}, true, {}), 300);
    }
    SmallFileSystem disk(root + "disk/", false, "16m");
    if (!disk.mounted) GTEST_SKIP() << "no file system of the test's own could be mounted (only root may)";
    auto fake = std::make_shared<FakeUiDialogs>();
    setDialogs(fake);
    const std::string home = root + "disk/home/";
    int failed[2] = {0, 0};
    for (const long long kb : {4, 8, 16, 32, 64, 128, 256, 1024})
        for (const bool import : {false, true}) {
            SCOPED_TRACE(strfmt("%s with %lld KB free", import ? "import" : "delete", kb));
            fs::remove_all(home);
            fs::copy(seed, home, fs::copy_options::recursive);
            ASSERT_TRUE(disk.leaveFree(kb << 10));
            const StoreState before = ReadState(home);
            setenv("TERAV_HOME", home.c_str(), 1);
            bool done = false;
            std::string message;
            {
                MRecordBase store(&remark_rtf::Writer());
                ASSERT_EQ(store.Open(home + "dat/Terav.db", false), 0);
                if (import) {
                    const int added = store.ImportDatabase(root + "src.db", {});
                    done = added > 0;
                    if (done) EXPECT_EQ(added, 300);
                    message = store.lastMessage;
                } else {
                    TFrmEditClass editor(&store);
                    editor.FormShow();
                    QListWidgetItem* family = editor.LstClass->findItems("家人", Qt::MatchStartsWith).value(0);
                    ASSERT_NE(family, nullptr);
                    ASSERT_EQ(ss(family->text()), "家人          500 案例");
                    editor.LstClass->setCurrentItem(family);
                    fake->calls.clear();
                    fake->messageAnswers = {MsgResult::Yes};
                    editor.BtoDeleteClick();
                    message = fake->texts().back();
                    done = message == "删除完成！";
                    // A category whose cases all stay still counts them all.
                    if (!done) EXPECT_EQ(ss(family->text()), "家人          500 案例");
                }
            }
            const StoreState after = ReadState(home);
            EXPECT_EQ(after.integrity, "ok");
            // A kept file whose drops found no room goes whole: it is only a copy.
            if (fs::exists(home + "dat/Terav_f.db")) {
                EXPECT_EQ(integrityOf(home + "dat/Terav_f.db"), "ok");
            }
            EXPECT_EQ(keptStemsNoCaseNames(home), std::vector<std::string>{});
            for (const auto& [name, bytes] : before.remarks) {
                ASSERT_EQ(after.remarks.count(name), 1u) << name;
                EXPECT_EQ(after.remarks.at(name), bytes) << name;
            }
            if (done) {
                if (import) {
                    EXPECT_EQ(after.rows.size(), before.rows.size() + 300);
                    EXPECT_EQ(after.remarks.size(), before.remarks.size() + 300);
                } else {
                    EXPECT_EQ(after.rows.size(), before.rows.size() - 500);
                    for (const std::string& row : after.rows) EXPECT_EQ(row.find("\x1f家人\x1f"), std::string::npos);
                }
                continue;
            }
            ++failed[import];
            EXPECT_TRUE(after.rows == before.rows) << after.rows.size() << " cases, " << before.rows.size() << " before";
            EXPECT_TRUE(after.remarks == before.remarks) << after.remarks.size() << " remark files";
            if (import) {
                EXPECT_TRUE(message.rfind("无法保存案例！\n", 0) == 0 || message.rfind("无法写入评语文件：", 0) == 0) << message;
                EXPECT_TRUE(message.ends_with("\n没有导入任何案例，数据没有改动！")) << message;
            } else {
                // Refused by a delete, or by the commit (the kept texts' WAL needs room then).
                EXPECT_TRUE(message.rfind("家人：这个类别的案例没有删除完！\n无法删除案例！\n", 0) == 0 ||
                            message.rfind("家人：这个类别的案例没有删除完！\n数据库已经撤销了整个事务（磁盘空间不足）\n", 0) == 0)
                    << message;
                EXPECT_TRUE(message.ends_with("\n数据没有改动！")) << message;
            }
        }
    // The disk was too full for each work at least once.
    EXPECT_GT(failed[0], 0);
    EXPECT_GT(failed[1], 0);
    setDialogs(std::make_shared<FakeUiDialogs>());
}

// What this guards against: the data lock's file, on a read-only mount, could not be opened for
// writing, and nothing else was tried: no backup could be made of such a folder, and every start said
// it had skipped its tidying up. Now a read-only mount locks as a file this user may only read does.
TEST_F(DataSafety, AProgramFolderOnAReadOnlyMountIsBackedUpAndStartsQuietly) {
    TempAppDir work;
    const std::string root = work.path();
    SmallFileSystem disk(root + "ro/", false, "16m");
    if (!disk.mounted) GTEST_SKIP() << "no file system of the test's own could be mounted (only root may)";
    const std::string home = root + "ro/home/";
    ASSERT_TRUE(FillStore(home, 300, "甲", &remark_rtf::Writer()));
    ASSERT_EQ(runDriver(home, "open", "").exitCode, 0);  // a start, which makes the lock file
    const StoreState state = ReadState(home);
    ASSERT_TRUE(disk.makeReadOnly());
    const DriverRun start = runDriver(home, "open", "");
    EXPECT_EQ(start.exitCode, 0);
    EXPECT_EQ(start.output, "0\t\n");  // nothing to say
    fs::create_directory(root + "bk");
    const DriverRun backup = runDriver(home, "backup", root + "bk/");
    EXPECT_EQ(backup.exitCode, 0) << backup.output;
    // The backup holds every case and remark file: restored into another folder, it is the same.
    const std::string copy = root + "copy/";
    ASSERT_TRUE(FillStore(copy, 1, "乙", &remark_rtf::Writer()));
    ASSERT_EQ(runDriver(copy, "restore", root + "bk/").exitCode, 0);
    expectSame(ReadState(copy), state);
    // Exports and searches only read.
    setenv("TERAV_HOME", home.c_str(), 1);
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(home + "dat/Terav.db", false), 0);
    EXPECT_EQ(store.ExportDatabase(root + "out.db", {}, true, {}), 300);
    std::vector<int> ids;
    EXPECT_TRUE(store.FuzzySearch({"甲12"}, ids)) << store.lastMessage;
    EXPECT_EQ(ids.size(), 11u);  // 甲12 and 甲120 … 甲129
    EXPECT_TRUE(ReadState(home).rows == state.rows);
}

// ---- Two program instances on one folder ----

// What this guards against: a start while a restore ran took the staged files for a dead restore's and
// removed them, and the restore then swapped in an empty database.
TEST_F(DataSafety, AStartDuringARestoreLeavesTheOldCasesOrTheBackups) {
    TempAppDir work;
    const std::string root = work.path();
    const std::string live = root + "live/";
    ASSERT_TRUE(FillStore(live, 300, "甲", &remark_rtf::Writer()));
    ASSERT_NO_FATAL_FAILURE(FillBackupAndExport(root + "other/", 1000, "乙", root));
    const StoreState oldState = ReadState(live);
    StoreState backupState;
    long restoreMicros = 0;
    {
        const std::string probe = root + "probe/";
        fs::copy(live, probe, fs::copy_options::recursive);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(runDriver(probe, "restore", root + "bk/").exitCode, 0);
        restoreMicros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        backupState = ReadState(probe);
        ASSERT_EQ(backupState.rows.size(), 1000u);
    }
    std::mt19937 random(20260301);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(strfmt("round %d", round));
        const std::string home = root + strfmt("r%d/", round);
        fs::copy(live, home, fs::copy_options::recursive);
        const Driver restoring = startDriver(home, "restore", root + "bk/");
        // The second start comes while the staged database stands, at a random point of the restore.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(home + "dat/Terav_restore.db") && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, restoreMicros)(random)));
        const DriverRun start = runDriver(home, "open", "");
        const DriverRun restore = finishDriver(restoring);
        EXPECT_EQ(start.exitCode, 0) << start.output;
        const StoreState now = stateAfterStart(home);
        EXPECT_EQ(now.integrity, "ok");
        const bool old = now.rows == oldState.rows && now.remarks == oldState.remarks;
        const bool restored = now.rows == backupState.rows && now.remarks == backupState.remarks;
        EXPECT_TRUE(restored || (old && restore.exitCode != 0)) << restore.output << now.rows.size() << " cases";
        fs::remove_all(home);
    }
}

// One holder of the data lock at a time, whatever happens to its file: removed while held, a new
// file at the path is no second lock; a file locked after it left the path is let go for the one at
// the path, which is what another program locking the path finds taken.
TEST_F(DataSafety, TheDataLockHasOneHolderWhateverHappensToItsFile) {
    TempAppDir dir;
    const std::string path = dir.dat("Terav.lock");
    auto pathLockedByAnother = [&] {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const bool taken = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);
        return taken;
    };
    auto first = std::make_unique<store_files::DataLock>(path);
    ASSERT_TRUE(first->Acquire(0));
    store_files::DataLock second(path);
    EXPECT_FALSE(second.Acquire(0));  // opens the file first holds
    fs::remove(path);
    store_files::DataLock third(path);
    EXPECT_FALSE(third.Acquire(0));
    EXPECT_TRUE(third.Busy());
    first.reset();
    ASSERT_TRUE(second.Acquire(0));
    EXPECT_TRUE(pathLockedByAnother());
    EXPECT_FALSE(third.Acquire(0));
}

// Starts whole-store work and stops it (SIGSTOP) as soon as `name` appears in `folder` (or, with
// another mask of inotify events, once the nth of them has happened to it), so it holds the data lock
// with its files half made. False, with its run in *ended, when the work ended before the stop reached it.
bool startStoppedAt(const std::string& home, const char* op, const std::string& arg, const std::string& folder,
                    const std::string& name, Driver* work, DriverRun* ended, uint32_t mask = IN_CREATE | IN_MOVED_TO,
                    int nth = 1) {
    const int watch = inotify_init1(IN_CLOEXEC);
    // Closes are watched too, though not counted: the kernel folds an event into the same one still
    // unread before it, and a close comes between two opens of a file.
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), mask | IN_CLOSE), 0) << folder;
    *work = startDriver(home, op, arg);
    int seen = 0;
    alignas(inotify_event) char events[4096];
    // The deadline only ends a test whose work never makes the file; nothing waits on it otherwise.
    pollfd p{watch, POLLIN, 0};
    while (seen < nth && poll(&p, 1, 60000) == 1) {
        const ssize_t n = read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            if (e->len > 0 && name == e->name && (e->mask & mask) != 0) ++seen;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    close(watch);
    EXPECT_GE(seen, nth) << folder << name << " never came to that step";
    kill(work->pid, SIGSTOP);
    // Looked at without reaping it, so a work that ended first is finished as any other run.
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(work->pid), &info, WSTOPPED | WEXITED | WNOWAIT);
    if (info.si_code == CLD_STOPPED) return true;
    *ended = finishDriver(*work);
    return false;
}

// What this guards against: the data lock's file removed while a restore or a compaction held it let a
// start lock a new file and take the work's files for a dead run's leftovers: it removed a restore's
// staged remark files (the restore then said it succeeded with every remark file gone) and a
// compaction's work file. Now the start leaves the work alone, and the work ends whole. The work is
// stopped at a step of its own while the lock file goes and the start runs.
TEST_F(DataSafety, RemovingTheLockFileDuringWholeStoreWorkLetsNoStartIn) {
    TempAppDir dir;
    const std::string root = dir.path();
    const std::string live = root + "live/";
    ASSERT_TRUE(FillStore(live, 1000, "甲", &remark_rtf::Writer()));
    ASSERT_NO_FATAL_FAILURE(FillBackupAndExport(root + "other/", 1000, "乙", root));
    struct Step {
        const char* op;
        std::string arg;
        const char* folder;  // in the program folder
        const char* name;    // what the work makes there at that step
    };
    const std::vector<Step> steps = {{"restore", root + "bk/", "", "Terav_f_restore"},  // staging begins
                                     {"restore", root + "bk/", "", "Terav_f_old"},      // the swap
                                     {"compact", "", "dat/", "Terav_back.db"}};
    std::map<std::string, StoreState> done;  // what each work leaves when nothing disturbs it
    for (const char* op : {"restore", "compact"}) {
        const std::string probe = root + op + "-probe/";
        fs::copy(live, probe, fs::copy_options::recursive);
        ASSERT_EQ(runDriver(probe, op, op == std::string("restore") ? root + "bk/" : "").exitCode, 0);
        done[op] = ReadState(probe);
    }
    for (const Step& step : steps) {
        SCOPED_TRACE(strfmt("%s, stopped at %s%s", step.op, step.folder, step.name));
        const std::string home = root + "work/";
        Driver working;
        bool stopped = false;
        // The work may outrun the stop; it is then run again.
        for (int attempt = 0; attempt < 5 && !stopped; ++attempt) {
            fs::remove_all(home);
            fs::copy(live, home, fs::copy_options::recursive);
            DriverRun ended;
            stopped = startStoppedAt(home, step.op, step.arg, home + step.folder, step.name, &working, &ended);
            if (!stopped) {
                EXPECT_EQ(ended.exitCode, 0) << ended.output;
            }
        }
        ASSERT_TRUE(stopped) << "the work always ended before it could be stopped";
        fs::remove(home + "dat/Terav.lock");
        const DriverRun started = runDriver(home, "open", "");
        kill(working.pid, SIGCONT);
        const DriverRun run = finishDriver(working);
        EXPECT_EQ(started.exitCode, 0) << started.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const StoreState now = stateAfterStart(home);
        EXPECT_EQ(now.integrity, "ok");
        EXPECT_TRUE(now.rows == done[step.op].rows) << now.rows.size() << " cases";
        EXPECT_TRUE(now.remarks == done[step.op].remarks) << now.remarks.size() << " remark files";
        fs::remove_all(home);
    }
}

// What this guards against: a compaction filled its work file through its connection but checked and
// renamed it by path, so with the program folder moved away and a copy put back while it ran, it moved
// the copy's half-made work file over the copy's live file and said it had compacted every case: the
// folder at the path held none. Here the work is stopped at its steps (each open of a compaction's work
// file; a restore's staging, its staged database checked, and its swap) while the folder is moved away
// and a copy put at its path. Each folder then holds its cases as they were or what the work makes of
// them, never fewer; the work fails, changing nothing, or moves the files it filled, and a compaction
// that says it is done names the cases its file holds.
TEST_F(DataSafety, WholeStoreWorkWhoseFolderIsSwappedMovesWhatItFilledOrFails) {
    TempAppDir dir;
    const std::string root = dir.path();
    const std::string live = root + "live/";
    ASSERT_TRUE(FillStore(live, 1500, "甲", &remark_rtf::Writer()));
    sql(live + "dat/Terav.db", "delete from case_data where id % 3 = 0;");  // gaps, so a compaction renumbers
    ASSERT_NO_FATAL_FAILURE(FillBackupAndExport(root + "other/", 1000, "乙", root));
    const StoreState before = ReadState(live);
    StoreState restored;
    {
        const std::string probe = root + "probe/";
        fs::copy(live, probe, fs::copy_options::recursive);
        ASSERT_EQ(runDriver(probe, "restore", root + "bk/").exitCode, 0);
        restored = ReadState(probe);
        fs::remove_all(probe);
    }
    struct Step {
        const char* op;
        const char* folder;  // in the program folder
        const char* name;
        uint32_t mask;
        int nth;
    };
    const std::vector<Step> steps = {
        {"compact", "dat/", "Terav_back.db", IN_OPEN, 1},     // made
        {"compact", "dat/", "Terav_back.db", IN_OPEN, 2},     // being filled
        {"compact", "dat/", "Terav_back.db", IN_OPEN, 3},     // checked
        {"compact", "dat/", "Terav_back.db", IN_OPEN, 4},     // flushed, right before its rename
        {"restore", "", "Terav_f_restore", IN_CREATE, 1},     // staging begins
        {"restore", "dat/", "Terav_restore.db", IN_OPEN, 1},  // the staged database checked
        {"restore", "dat/", "Terav_restore.db", IN_OPEN, 4},  // checked again, right before the swap
        {"restore", "", "Terav_f_old", IN_MOVED_TO, 1},       // the swap
    };
    const std::string home = root + "work", moved = root + "moved";
    for (const Step& step : steps) {
        SCOPED_TRACE(strfmt("%s, stopped at %s%s (%d)", step.op, step.folder, step.name, step.nth));
        const std::string arg = step.op == std::string("restore") ? root + "bk/" : "";
        Driver working;
        bool stopped = false;
        // The work may outrun the stop (the last steps are short); it is then run again, and a step
        // it always outruns on a busy machine is left with those runs.
        for (int attempt = 0; attempt < 10 && !stopped; ++attempt) {
            fs::remove_all(home);
            fs::remove_all(moved);
            fs::copy(live, home, fs::copy_options::recursive);
            DriverRun ended;
            stopped = startStoppedAt(home + "/", step.op, arg, home + "/" + step.folder, step.name, &working, &ended,
                                     step.mask, step.nth);
            if (!stopped) {
                EXPECT_EQ(ended.exitCode, 0) << ended.output;
            }
        }
        if (!stopped) continue;
        // mv work moved; cp -a moved work
        fs::rename(home, moved);
        fs::copy(moved, home, fs::copy_options::recursive);
        kill(working.pid, SIGCONT);
        const DriverRun run = finishDriver(working);
        const long long said = std::atoll(run.output.c_str());
        for (const std::string& folder : {home, moved}) {
            SCOPED_TRACE(folder + " after: " + run.output);
            const StoreState now = stateAfterStart(folder + "/");
            EXPECT_EQ(now.integrity, "ok");
            const bool same = now.rows == before.rows && now.remarks == before.remarks;
            if (step.op == std::string("restore")) {
                EXPECT_TRUE(same || (now.rows == restored.rows && now.remarks == restored.remarks))
                    << now.rows.size() << " cases, " << now.remarks.size() << " remark files";
            } else {
                EXPECT_TRUE(same) << now.rows.size() << " cases, " << now.remarks.size() << " remark files";
            }
        }
        if (run.exitCode == 0) {
            // The work is done in one of the folders: the one it began in, wherever that is now.
            bool done = false;
            for (const std::string& folder : {home, moved}) {
                const StoreState now = ReadState(folder + "/");
                done = done || (step.op == std::string("restore") ? now.rows == restored.rows
                                                                 : now.lastId == said &&
                                                                       static_cast<long long>(now.rows.size()) == said);
            }
            EXPECT_TRUE(done) << run.output;
        }
        fs::remove_all(home);
        fs::remove_all(moved);
    }
}

// A row of a case as ReadState keeps it.
std::string rowOf(const std::string& home, int id) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((home + "dat/Terav.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "select name,sex,className,dateY,dateNum,dateStyle,addrInd,addrName,addrNum,remarkFile,tag1,"
                       "tag2,remarkText from case_data where id=?;",
                       -1, &st, nullptr);
    sqlite3_bind_int(st, 1, id);
    std::string row;
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 13; ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            row += t ? reinterpret_cast<const char*>(t) : "<null>";
            row += '\x1f';
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return row;
}

// What this guards against: after another instance compacted (ids renumbered) or restored (another
// file's cases under the same ids), a save of the shown case overwrote the case now at its id and
// a delete removed it. Here one instance shows a case while another compacts or restores; its save
// and delete reach the case it shows or are refused, and once the other's work is done they are
// refused and say why. No other case changes.
TEST_F(DataSafety, WritesByIdAfterAnotherInstanceReplacedTheFileAreRefused) {
    TempAppDir work;
    const std::string root = work.path();
    const std::string live = root + "live/";
    ASSERT_TRUE(FillStore(live, 300, "甲", &remark_rtf::Writer()));
    sql(live + "dat/Terav.db", "delete from case_data where id % 3 = 0;");  // gaps, so a compaction renumbers
    ASSERT_NO_FATAL_FAILURE(FillBackupAndExport(root + "other/", 300, "乙", root));
    const StoreState liveState = ReadState(live);
    const std::string refused = "0\t案例数据已被另一个打开的软件更新，请重新打开这个案例！";
    std::mt19937 random(20260417);
    for (const std::string op : {"compact", "restore"}) {
        SCOPED_TRACE(op);
        const std::string arg = op == "restore" ? root + "bk/" : "";
        // How long the other's work takes, and what it leaves.
        const std::string probe = root + op + "-probe/";
        fs::copy(live, probe, fs::copy_options::recursive);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(runDriver(probe, op, arg).exitCode, 0);
        const long micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        const StoreState otherState = ReadState(probe);
        for (int round = 0; round < 20; ++round) {
            const std::string home = root + strfmt("%s%d/", op.c_str(), round);
            fs::copy(live, home, fs::copy_options::recursive);
            int id = std::uniform_int_distribution<int>(4, 299)(random);
            if (id % 3 == 0) ++id;
            // Half the rounds write once the other's work is done, half at a random moment during it.
            const bool afterwards = round % 2 == 0;
            SCOPED_TRACE(strfmt("round %d, case %d%s", round, id, afterwards ? ", afterwards" : ""));
            const std::string row = rowOf(home, id);
            ASSERT_FALSE(row.empty());
            Driver shower = startDriver(home, "show", std::to_string(id), {}, true);
            ASSERT_EQ(readLine(shower), "shown");
            const Driver other = startDriver(home, op, arg);
            DriverRun otherRun;
            if (afterwards) {
                otherRun = finishDriver(other);
                go(shower);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, micros)(random)));
                go(shower);
                otherRun = finishDriver(other);
            }
            const DriverRun shown = finishDriver(shower);
            EXPECT_EQ(otherRun.exitCode, 0) << otherRun.output;
            ASSERT_EQ(shown.exitCode, 0) << shown.output;
            const std::string save = shown.output.substr(0, shown.output.find('\n'));
            const std::string erase = shown.output.substr(save.size() + 1, shown.output.size() - save.size() - 2);
            const bool saved = save == "1\t", deleted = erase == "1\t";
            if (afterwards) {
                EXPECT_EQ(save, refused);
                EXPECT_EQ(erase, refused);
            } else {
                // Waiting on the other's write lock longer than a statement waits also refuses, saying so.
                EXPECT_TRUE(saved || save == refused || save.rfind("0\t无法修改案例！", 0) == 0) << save;
                EXPECT_TRUE(deleted || erase == refused || erase.rfind("0\t无法删除案例！", 0) == 0) << erase;
            }
            const StoreState now = ReadState(home);
            EXPECT_EQ(now.integrity, "ok");
            if (op == "restore") {
                EXPECT_TRUE(now.rows == otherState.rows) << now.rows.size() << " cases";
            } else {
                std::multiset<std::string> want = liveState.rows;
                want.erase(want.find(row));
                if (!deleted) want.insert(saved ? row.substr(0, row.size() - 1) + " 改过\x1f" : row);
                EXPECT_TRUE(now.rows == want) << now.rows.size() << " cases";
            }
            EXPECT_TRUE(now.remarks == otherState.remarks);
            fs::remove_all(home);
        }
    }
}

// Every case of a folder's database by id, as rowOf gives it.
std::map<int, std::string> rowsById(const std::string& home) {
    std::map<int, std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2((home + "dat/Terav.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select id from case_data;", -1, &st, nullptr);
    std::vector<int> ids;
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    for (int id : ids) rows[id] = rowOf(home, id);
    return rows;
}

// What this guards against: a plain copy of Terav.db put back in place keeps the file's inode and mark.
// A window showing a case stored after the copy was taken then saved, moved and deleted by its id
// the cases another instance stored since under the same ids, and a save through the pages SQLite
// had kept from before the copy wrote the window's old rows over the other instance's. Now each write
// reaches the shown case or is refused, and no other row changes.
TEST_F(DataSafety, WritesByIdAfterAnOlderCopyWasPutBackReachTheShownCaseOrAreRefused) {
    TempAppDir work;
    const std::string root = work.path();
    const std::string live = root + "live/";
    ASSERT_TRUE(FillStore(live, 300, "甲", &remark_rtf::Writer()));
    const std::string refused = "0\t案例数据已被另一个打开的软件更新，请重新打开这个案例！";
    struct Round {
        const char* shown;  // a case of the copy, or one the window stores after the copy was taken
        int added;          // cases another instance then stores one by one
        bool reached;       // the shown case is the one under its id in the file put back
    };
    // One add after the copy leaves its file's change counter where the window's own add left it.
    const std::vector<Round> rounds = {{"new", 0, false}, {"new", 1, false}, {"new", 4, false},
                                       {"120", 0, true},  {"120", 1, true},  {"120", 4, true}};
    int n = 0;
    for (const Round& round : rounds) {
        SCOPED_TRACE(strfmt("case %s, %d added", round.shown, round.added));
        const std::string home = root + strfmt("h%d/", n++);
        fs::copy(live, home, fs::copy_options::recursive);
        const std::string db = home + "dat/Terav.db";
        const std::string copy = readBytes(db);
        Driver window = startDriver(home, "write", round.shown, {}, true);
        const std::string shown = readLine(window);
        ASSERT_EQ(shown.rfind("shown ", 0), 0u) << shown;
        const int id = std::atoi(shown.c_str() + 6);
        {
            // In place, as a file manager copies over a file: the inode stays.
            std::ofstream out(db, std::ios::binary | std::ios::in | std::ios::trunc);
            out << copy;
        }
        if (round.added > 0) {
            ASSERT_EQ(runDriver(home, "add", std::to_string(round.added)).exitCode, 0);
        }
        std::map<int, std::string> want = rowsById(home);
        go(window);
        const DriverRun run = finishDriver(window);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::vector<std::string> lines;
        for (size_t at = 0, end; (end = run.output.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(run.output.substr(at, end - at));
        ASSERT_EQ(lines.size(), 3u) << run.output;
        if (round.reached) {
            EXPECT_EQ(lines, (std::vector<std::string>{"1\t", "1\t", "1\t"}));
            want.erase(id);
        } else {
            EXPECT_EQ(lines[0], refused);
            EXPECT_EQ(lines[1], refused);
            // Deleting a case the file no longer holds deletes nothing.
            EXPECT_EQ(lines[2], round.added == 0 ? "1\t" : refused);
        }
        EXPECT_TRUE(rowsById(home) == want);
        EXPECT_EQ(ReadState(home).integrity, "ok");
        fs::remove_all(home);
    }
}

// Ordinary use of windows of n instances on one folder: each saves, renames, moves, deletes and
// stores cases of its own at random, back to back with no pause, by id with the stamp and the case it
// read, as the window does (names over 20 GBK bytes, which a load cuts, among them). What this guards
// against: SQLite's waits try again only after a pause, so an instance that kept writing kept the lock
// from the others, whose writes failed once their waits ran out; and the turn's waiters were put back
// in the kernel's queue by a timer of their own, or passed over when not run soon enough after a
// hand-over, so with three or more the turns came out of order. Now every write succeeds, the
// writers have the write turn in the order they asked for it (told by the times each drew its ticket
// and had the turn, each read under a lock, so the order shown is the order there was, however late
// an instance ran), and the file holds each instance's cases as it left them, the cases none touched
// as they were.
void instancesInOrdinaryUse(int n, int writesEach) {
    TempAppDir dir;
    ASSERT_TRUE(FillStore(dir.path(), 100, "子", &remark_rtf::Writer()));
    const StoreState before = ReadState(dir.path());
    static const char* const tags[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛"};
    std::vector<Driver> drivers;
    for (int k = 0; k < n; ++k)
        drivers.push_back(startDriver(dir.path(), "use", tags[k], {{"DRIVER_WRITES", std::to_string(writesEach)}}));
    std::vector<DriverRun> runs;
    for (const Driver& d : drivers) runs.push_back(finishDriver(d));
    struct Expected {
        std::string name, category, remark;
    };
    std::map<int, Expected> expected;
    int writes = 0;
    long long longest = 0;
    std::vector<std::pair<long long, long long>> turns;  // when each asked for the turn and had it
    for (int k = 0; k < n; ++k) {
        const DriverRun& run = runs[k];
        EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
        int writesOf = 0;
        size_t turnsOf = 0;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("writes ", 0) == 0) writes += writesOf = std::atoi(line.c_str() + 7);
            if (line.rfind("longest ", 0) == 0) longest = std::max(longest, std::atoll(line.c_str() + 8));
            long long asked = 0, had = 0;
            if (std::sscanf(line.c_str(), "turn %lld %lld", &asked, &had) == 2) {
                turns.emplace_back(asked, had);
                ++turnsOf;
            }
            if (line.rfind("expect ", 0) != 0) continue;
            std::vector<std::string> f;
            for (size_t at = 7, end;; at = end + 1) {
                end = line.find('\t', at);
                f.push_back(line.substr(at, end - at));
                if (end == std::string::npos) break;
            }
            ASSERT_EQ(f.size(), 4u) << line;
            EXPECT_TRUE(expected.emplace(std::atoi(f[0].c_str()), Expected{f[1], f[2], f[3]}).second) << line;
        }
        EXPECT_GE(writesOf, writesEach);
        // The instance had the turn for every write of its own (and a read waiting behind another's
        // writes passes through it).
        EXPECT_GE(turnsOf, static_cast<size_t>(writesOf)) << "instance " << k;
    }
    std::sort(turns.begin(), turns.end());
    long long longestTurnWait = 0;
    size_t outOfOrder = 0;
    std::string first;
    for (size_t i = 0; i < turns.size(); ++i) {
        longestTurnWait = std::max(longestTurnWait, turns[i].second - turns[i].first);
        if (i == 0 || turns[i].second > turns[i - 1].second) continue;
        if (outOfOrder++ == 0)
            first = strfmt("asked %.3f ms after the one before, had it %.3f ms before it", (turns[i].first - turns[i - 1].first) / 1e6,
                           (turns[i - 1].second - turns[i].second) / 1e6);
    }
    std::printf("%d instances: %d writes, the longest took %lld ms, the longest wait for the turn %lld ms\n", n, writes,
                longest, longestTurnWait / 1'000'000);
    EXPECT_GE(writes, n * writesEach);
    EXPECT_EQ(outOfOrder, 0u) << "of " << turns.size() << " turns; the first: " << first;
    setenv("TERAV_HOME", dir.path().c_str(), 1);
    MRecordBase store;
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    for (const auto& [id, want] : expected) {
        SCOPED_TRACE(strfmt("case %d", id));
        TRecordData r;
        ASSERT_TRUE(store.LoadRecord(id, &r));
        EXPECT_EQ(r.name, want.name);
        EXPECT_EQ(r.className, want.category);
        EXPECT_EQ(r.remarkText, want.remark);
    }
    // Besides them, the cases of before, untouched.
    std::multiset<std::string> others = ReadState(dir.path()).rows;
    EXPECT_EQ(others.size(), before.rows.size() + expected.size());
    for (const std::string& row : before.rows) {
        const auto it = others.find(row);
        ASSERT_NE(it, others.end()) << row;
        others.erase(it);
    }
    EXPECT_EQ(others.size(), expected.size());
}

TEST_F(DataSafety, TwoInstancesInOrdinaryUseAreRefusedNothingAndReachOnlyTheirOwnCases) {
    instancesInOrdinaryUse(2, 2000);
}

TEST_F(DataSafety, FourInstancesWritingBackToBackHaveTheTurnInTheOrderAsked) { instancesInOrdinaryUse(4, 400); }

TEST_F(DataSafety, EightInstancesWritingBackToBackHaveTheTurnInTheOrderAsked) { instancesInOrdinaryUse(8, 200); }

// How a test holds an instance still: a stop signal, or the cgroup freezer of either version.
enum class Halt { Signal, FreezerV1, FreezerV2 };

// An instance held still (halt) while it drew its ticket for the write turn, while it waited with it,
// or while it held the turn before its write: another instance's writes go on while it stays so, and
// its own are done once it goes on. The wait is longer than the test could ever need, so only a write
// that waits for the instance held still fails.
void heldInItsTurn(Halt halt) {
    struct LongWaits {
        LongWaits() { sqldb::SetBusyTimeout(120'000); }
        ~LongWaits() { sqldb::SetBusyTimeout(0); }
    } longWaits;
    for (const std::string at : {"draw", "wait", "turn"}) {
        SCOPED_TRACE("held at " + at);
        TempAppDir dir;
        ASSERT_TRUE(FillStore(dir.path(), 5, "甲", &remark_rtf::Writer()));
        // It waits behind another instance's turn (an open of the file of its own, as a process has).
        std::optional<write_turn::Turn> before;
        if (at == "wait") {
            before.emplace(dir.dat("Terav.turn"), true);
            store_wait::Wait wait;
            ASSERT_TRUE(before->Take(wait).Done());
            ASSERT_TRUE(before->Held());
        }
        std::optional<CgroupFreezer> freezer;
        if (halt != Halt::Signal) {
            freezer.emplace(halt == Halt::FreezerV2);
            ASSERT_TRUE(freezer->Usable());
        }
        Driver held = startDriver(dir.path(), "write", "1", {{halt == Halt::Signal ? "DRIVER_STOP_AT" : "DRIVER_HOLD_AT", at}}, true);
        ASSERT_EQ(readLine(held), "shown 1");
        go(held);
        if (freezer) {
            ASSERT_EQ(readLine(held), "held");
            ASSERT_TRUE(freezer->Freeze(held.pid));
        } else {
            int status = 0;
            ASSERT_EQ(waitpid(held.pid, &status, WUNTRACED), held.pid);
            ASSERT_TRUE(WIFSTOPPED(status));
        }
        if (before) before->Give();

        MRecordBase store;
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
        TRecordData r;
        ASSERT_TRUE(store.LoadRecord(2, &r));
        r.name = "乙停";
        EXPECT_TRUE(store.UpdateRecord(2, &r)) << store.lastMessage;
        EXPECT_TRUE(store.DeleteRecord(3)) << store.lastMessage;
        r.name = "乙新";
        EXPECT_GT(store.AddRecord(&r), 0) << store.lastMessage;

        if (freezer) {
            freezer->Thaw();
            ASSERT_EQ(kill(held.pid, SIGUSR1), 0);
        } else {
            ASSERT_EQ(kill(held.pid, SIGCONT), 0);
        }
        const DriverRun run = finishDriver(held);
        EXPECT_EQ(run.exitCode, 0);
        // Its save, move and delete of case 1.
        EXPECT_EQ(run.output, "1\t\n1\t\n1\t\n");
        EXPECT_EQ(rowOf(dir.path(), 1), "");
        EXPECT_EQ(rowOf(dir.path(), 3), "");
        EXPECT_EQ(ReadState(dir.path()).integrity, "ok");
    }
}

// What this guards against: an instance stopped (a debugger, a suspended terminal, SIGSTOP) in its
// turn held every other instance's write for the whole wait, which then refused it. What is there says
// the instance is stopped.
TEST_F(DataSafety, AnInstanceStoppedInItsTurnHoldsUpNoOtherInstancesWrite) { heldInItsTurn(Halt::Signal); }

// What this guards against: an instance frozen by the cgroup freezer (a desktop's suspension of an
// application; /proc shows it waiting, not stopped) in its turn was waited for the whole wait, though
// a stopped one is passed over. Its cgroup's files say it is frozen, in either version of the freezer
// this user may use here.
TEST_F(DataSafety, AnInstanceFrozenInItsTurnHoldsUpNoOtherInstancesWrite) {
    bool any = false;
    for (const Halt halt : {Halt::FreezerV1, Halt::FreezerV2}) {
        SCOPED_TRACE(halt == Halt::FreezerV1 ? "the v1 freezer" : "the v2 freezer");
        if (!CgroupFreezer::Works(halt == Halt::FreezerV2)) continue;
        any = true;
        heldInItsTurn(halt);
    }
    if (!any) GTEST_SKIP() << "no cgroup freezer this user may use here";
}

// What killed whole-store work leaves beside the live data, and which a start removes under the lock.
const std::vector<std::string> kLeftovers = {"dat/Terav_restore.db", "Terav_f_restore", "dat/Terav_back.db",
                                             "dat/Terav_back.db-journal", "dat/Terav_restore.db.part"};

// root + "live/": 50 cases with the leftovers of killed work; beside it a backup (bk/), an export
// (src.db) and a birthday file (家人.txt) of them, the arguments of every whole-store operation.
std::string LiveWithLeftovers(const std::string& root) {
    const std::string live = root + "live/";
    EXPECT_NO_FATAL_FAILURE(FillBackupAndExport(live, 50, "甲", root));
    writeBytes(root + "家人.txt", "李明 男 1980-5-17-8:30\r\n");
    // A restore that died half way: its staged files stand beside the live ones.
    fs::copy(root + "bk/Terav.db", live + "dat/Terav_restore.db");
    fs::create_directory(live + "Terav_f_restore");
    // A compaction and a restore killed while they filled their work files.
    fs::copy(live + "dat/Terav.db", live + "dat/Terav_back.db");
    writeBytes(live + "dat/Terav_back.db-journal", "");
    writeBytes(live + "dat/Terav_restore.db.part", "half");
    return live;
}

TEST_F(DataSafety, WholeStoreWorkWaitsForAnotherInstancesAndThenSaysSo) {
    TempAppDir work;
    const std::string root = work.path();
    const std::string live = LiveWithLeftovers(root);
    const StoreState before = ReadState(live);
    struct Row {
        const char* op;
        std::string arg;
        const char* output;
    };
    const std::vector<Row> rows = {
        {"restore", root + "bk/", "0\t另一个打开的软件正在处理案例数据，请等它完成后再试！"},
        {"compact", "", "0\t另一个打开的软件正在处理案例数据"},
        {"importdb", root + "src.db", "0\t另一个打开的软件正在处理案例数据"},
        {"importtxt", root + "家人.txt", "0\t另一个打开的软件正在处理案例数据"},
        {"backup", "bk2/", "0\t另一个打开的软件正在处理案例数据"},
        // A start goes on with the data as they are and leaves the other's work alone.
        {"open", "", "1\t另一个打开的软件正在处理案例数据，这里显示的可能是处理之前的案例"},
    };
    std::vector<std::unique_ptr<store_files::DataLock>> locks;
    std::vector<Driver> drivers;
    for (const Row& row : rows) {
        const std::string home = root + row.op + "/";
        fs::copy(live, home, fs::copy_options::recursive);
        fs::create_directory(home + "bk2");
        locks.push_back(std::make_unique<store_files::DataLock>(home + "dat/Terav.lock"));
        ASSERT_TRUE(locks.back()->Acquire(0));
        drivers.push_back(startDriver(home, row.op, row.arg.empty() || row.arg[0] == '/' ? row.arg : home + row.arg));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].op);
        const std::string home = root + rows[i].op + "/";
        const DriverRun run = finishDriver(drivers[i]);
        EXPECT_EQ(run.output.rfind(rows[i].output, 0), 0u) << run.output;
        for (const std::string& f : kLeftovers) EXPECT_TRUE(fs::exists(home + f)) << f;
        expectSame(ReadState(home), before);
        // Once the other instance is done, the next start removes its leftovers.
        locks[i].reset();
        expectSame(stateAfterStart(home), before);
        for (const std::string& f : kLeftovers) EXPECT_FALSE(fs::exists(home + f)) << f;
    }
}

// The lock file made unusable: whole-store work is refused and says why, a start skips its tidying
// up and says so, and nothing of the data changes.
TEST_F(DataSafety, WholeStoreWorkWithoutTheLockIsRefused) {
    TempAppDir work;
    const std::string root = work.path();
    chmod(root.c_str(), 0755);
    const std::string live = LiveWithLeftovers(root);
    const StoreState before = ReadState(live);
    // Root opens any file: there the driver runs as an ordinary user, and the lock file is root's.
    const bool asRoot = geteuid() == 0;
    struct Lock {
        const char* what;
        std::function<void(const std::string& path)> make;
        bool otherUser;
    };
    const std::vector<Lock> locks = {
        {"a link to a file", [](const std::string& p) {
             writeBytes(p + ".target", "");
             fs::create_symlink(p + ".target", p);
         }, false},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }, false},
        {"unreadable", [](const std::string& p) {
             writeBytes(p, "");
             chmod(p.c_str(), 0);
         }, asRoot},
    };
    const std::string refused = "0\t无法锁定案例数据，这项操作没有进行，数据没有改动！";
    const std::vector<std::pair<const char*, std::string>> ops = {
        {"restore", root + "bk/"}, {"compact", ""}, {"importdb", root + "src.db"},
        {"importtxt", root + "家人.txt"}, {"backup", "bk2/"}, {"open", ""}};
    int n = 0;
    for (const Lock& lock : locks)
        for (const auto& [op, arg] : ops) {
            SCOPED_TRACE(strfmt("%s, %s", lock.what, op));
            const std::string home = root + strfmt("h%d/", n++);
            fs::copy(live, home, fs::copy_options::recursive);
            fs::create_directory(home + "bk2");
            std::vector<std::pair<std::string, std::string>> env;
            if (lock.otherUser) {
                for (auto& e : fs::recursive_directory_iterator(home)) chown(e.path().c_str(), 65534, 65534);
                chown(home.c_str(), 65534, 65534);
                env.emplace_back("DRIVER_UID", "65534");
            }
            fs::remove(home + "dat/Terav.lock");
            lock.make(home + "dat/Terav.lock");
            const DriverRun run = runDriver(home, op, arg.empty() || arg[0] == '/' ? arg : home + arg, -1, env);
            if (op == std::string("open")) {
                EXPECT_EQ(run.output.rfind("1\t无法锁定案例数据，启动时没有整理上次中断的工作", 0), 0u) << run.output;
            } else {
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_EQ(run.output.rfind(refused, 0), 0u) << run.output;
            }
            EXPECT_NE(run.output.find("Terav.lock"), std::string::npos) << run.output;
            for (const std::string& f : kLeftovers) EXPECT_TRUE(fs::exists(home + f)) << f;
            expectSame(ReadState(home), before);
            fs::remove_all(home);
        }
}

TEST_F(DataSafety, BackupWithoutRemarksAndRestoringItRebuildsTheRemarkFiles) {
    TempAppDir dir;
    ASSERT_TRUE(FillStore(dir.path(), 20, "甲", &remark_rtf::Writer()));
    for (auto& e : fs::directory_iterator(dir.path() + "Terav_f")) fs::remove(e.path());
    const StoreState before = ReadState(dir.path());
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    fs::create_directory(dir.path() + "bk");
    ASSERT_TRUE(store.Backup(dir.path() + "bk/")) << store.lastMessage;  // an empty remark folder is no failure
    EXPECT_EQ(readBytes(dir.path() + "bk/Terav_f/save.txt"), "save\r\n");
    // A second backup into the same folder overwrites the first.
    ASSERT_TRUE(store.Backup(dir.path() + "bk/"));

    TempAppDir other;
    ASSERT_TRUE(FillStore(other.path(), 5, "乙", &remark_rtf::Writer()));
    writeBytes(other.path() + "Terav_f/notes.txt", "keep");
    MRecordBase target(&remark_rtf::Writer());
    ASSERT_EQ(target.Open(other.dat("Terav.db"), false), 0);
    ASSERT_TRUE(target.Restore(dir.path() + "bk/")) << target.lastMessage;
    const StoreState after = ReadState(other.path());
    EXPECT_TRUE(after.rows == before.rows);
    EXPECT_EQ(after.remarks.size(), 20u);  // rebuilt from the remark texts; the old store's files are gone
    expectRemarkFiles(other.path(), after);
    EXPECT_EQ(readBytes(other.path() + "Terav_f/notes.txt"), "keep");
    EXPECT_EQ(target.LastId(), 20);
}

TEST_F(DataSafety, HostileStemOfAnImportedCaseGetsAFreshOne) {
    TempAppDir dir;
    ASSERT_TRUE(FillStore(dir.path(), 3, "甲", &remark_rtf::Writer()));
    const std::string path = dir.path() + "foreign.db";
    sql(path,
        "create table case_data(id integer primary key,name char(20),sex integer,className char(20),dateY integer,"
        "dateNum char(30),dateStyle char(5),addrInd char(30),addrName varchar(150),addrNum char(40),remarkFile "
        "char(50),tag1 varchar(100),tag2 varchar(100),remarkText text);"
        "create table case_extra(PlatformId,verCode,primaryId,className,baseType);"
        "insert into case_extra values (0,1000,2,'外来','birthData');"
        "insert into case_data values (1,'外人',1,'外来',1970,'1 2 3 4','0 0','99 -4','某地','1 2 8','../x','0',' ','甲');"
        "insert into case_data values (2,'外人二',1,'外来',1971,'1 2 3 4','0 0','0 0','某地','1 2 8','../../y','0',' ','乙');");
    // A stem too long for a file name, which alone used to refuse the whole import.
    const std::string longStem = [] {
        std::string t;
        for (int i = 0; i < 90; ++i) t += "长";
        return t;
    }();
    sql(path, "insert into case_data values (3,'外人三',1,'外来',1972,'1 2 3 4','0 0','0 0','某地','1 2 8','" + longStem +
                  "','0',' ','丙');");
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    ASSERT_EQ(store.ImportDatabase(path, {}), 3) << store.lastMessage;
    TRecordData third;
    ASSERT_TRUE(store.LoadRecord(6, &third));
    EXPECT_EQ(third.remarkFile, "外人三_197201020304");
    EXPECT_TRUE(fs::exists(dir.path() + "Terav_f/外人三_197201020304.rtf"));

    // Nor does it refuse a restore: the case keeps its stem and gets its file when it is saved.
    sql(dir.dat("Terav.db"), "update case_data set remarkFile='" + longStem + "' where id = 6;");
    fs::create_directory(dir.path() + "bk");
    ASSERT_TRUE(store.Backup(dir.path() + "bk/")) << store.lastMessage;
    TempAppDir other;
    MRecordBase restoring(&remark_rtf::Writer());
    ASSERT_EQ(restoring.Open(other.dat("Terav.db"), false), 0);
    EXPECT_TRUE(restoring.Restore(dir.path() + "bk/")) << restoring.lastMessage;
    EXPECT_EQ(ReadState(other.path()).rows.size(), 6u);
    setenv("TERAV_HOME", dir.path().c_str(), 1);
    TRecordData r;
    ASSERT_TRUE(store.LoadRecord(4, &r));
    EXPECT_EQ(r.remarkFile, "外人_197001020304");
    EXPECT_EQ(r.iProv, 34);  // a province outside the table is the unknown place
    EXPECT_EQ(r.iCity, 0);
    EXPECT_FALSE(fs::exists(dir.path() + "x.rtf"));
    EXPECT_FALSE(fs::exists(fs::path(dir.path()).parent_path().parent_path() / "y.rtf"));
    EXPECT_TRUE(fs::exists(dir.path() + "Terav_f/外人_197001020304.rtf"));
    std::vector<std::string> categories;
    store.ReadCategories(categories);
    EXPECT_EQ(categories.back(), "外来");
}

// ---- Round trips of 10,000 cases ----

TEST_F(DataSafety, RoundTripsOfTenThousandCasesKeepEveryRowAndFile) {
    TempAppDir source;
    ASSERT_TRUE(FillStore(source.path(), 10000, "甲", &remark_rtf::Writer()));
    const StoreState original = ReadState(source.path());
    ASSERT_EQ(original.rows.size(), 10000u);
    ASSERT_EQ(original.remarks.size(), 10000u);
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(source.dat("Terav.db"), false), 0);
    fs::create_directory(source.path() + "bk");
    ASSERT_TRUE(store.Backup(source.path() + "bk/")) << store.lastMessage;
    ASSERT_EQ(store.ExportDatabase(source.path() + "all.db", {}, true, {}), 10000);

    TempAppDir restored;
    MRecordBase r(&remark_rtf::Writer());
    ASSERT_EQ(r.Open(restored.dat("Terav.db"), false), 0);
    ASSERT_TRUE(r.Restore(source.path() + "bk/")) << r.lastMessage;
    expectSame(ReadState(restored.path()), original);

    TempAppDir imported;
    MRecordBase i(&remark_rtf::Writer());
    ASSERT_EQ(i.Open(imported.dat("Terav.db"), false), 0);
    std::vector<std::string> progress;
    ASSERT_EQ(i.ImportDatabase(source.path() + "all.db", [&](const std::string& t) { progress.push_back(t); }), 10000);
    expectSame(ReadState(imported.path()), original);
    EXPECT_EQ(progress.front(), "导入进度：0％");
    EXPECT_EQ(progress.back(), "导入进度：100％");
    EXPECT_EQ(progress.size(), 11u);
}

// ---- kill -9 at random moments ----

struct KillCase {
    const char* op;
    // The folder to copy for each trial and the operation's argument (paths in it end in '/').
    std::string folder, arg;
    // Checks the state after the next start against the state before.
    std::function<void(const std::string& home, const StoreState& before)> check;
};

TEST_F(DataSafety, KilledAtRandomMomentsNothingIsLost) {
    TempAppDir work;
    const std::string root = work.path();
    // Templates: a store with gaps in its ids, a backup of another store, an export of a third, and a legacy file.
    const std::string live = root + "live/";
    ASSERT_TRUE(FillStore(live, 1500, "甲", &remark_rtf::Writer()));
    sql(live + "dat/Terav.db", "delete from case_data where id % 3 = 0;");
    ASSERT_NO_FATAL_FAILURE(FillBackupAndExport(root + "other/", 1200, "乙", root));
    const StoreState backupState = [&] {
        const std::string probe = root + "probe/";
        fs::copy(live, probe, fs::copy_options::recursive);
        setenv("TERAV_HOME", probe.c_str(), 1);
        MRecordBase s(&remark_rtf::Writer());
        s.Open(probe + "dat/Terav.db", false);
        EXPECT_TRUE(s.Restore(root + "bk/"));
        return ReadState(probe);
    }();
    const std::string legacy = root + "legacy/";
    {
        fs::create_directories(legacy + "dat");
        fs::create_directories(legacy + "Terav_f");
        std::string bytes;
        for (int i = 0; i < 800; ++i) {
            const std::string name = i % 10 == 0 ? strfmt("旧 %d", i) : strfmt("旧%d", i);  // some names need cleaning
            const std::string stem = strfmt("旧%d_198005170830", i);
            bytes += legacyRecord(name, i % 2 ? "家人" : "旧类", 1900 + i % 100, i % 7 == 3, stem);
            writeBytes(legacy + "Terav_f/" + stem + ".rtf", remark_rtf::Writer().ToRtf(strfmt("旧评语 '%d'", i)));
        }
        writeBytes(legacy + "dat/Terav.dat", bytes);
    }
    const size_t liveLegacy = 800 - 800 / 7 - (800 % 7 > 3 ? 1 : 0);
    {
        std::string lines;
        for (int i = 0; i < 2000; ++i) lines += strfmt("生%d %s 1980-5-17-8:%d\r\n", i, i % 2 ? "男" : "女", i % 60);
        writeBytes(root + "家人.txt", lines);
    }

    auto unchanged = [](const std::string& home, const StoreState& before) {
        expectSame(stateAfterStart(home), before);
        EXPECT_FALSE(fs::exists(home + "dat/Terav_back.db"));
    };
    const std::vector<KillCase> cases = {
        {"backup", live, "bk/", unchanged},
        {"restore", live, root + "bk/",
         [&](const std::string& home, const StoreState& before) {
             const StoreState now = stateAfterStart(home);
             EXPECT_EQ(now.integrity, "ok");
             const bool old = now.rows == before.rows && now.remarks == before.remarks;
             const bool restored = now.rows == backupState.rows && now.remarks == backupState.remarks;
             EXPECT_TRUE(old || restored) << now.rows.size() << " cases, " << now.remarks.size() << " remarks";
             EXPECT_FALSE(fs::exists(home + "dat/Terav_restore.db.part"));
         }},
        {"compact", live, "", unchanged},
        {"importdb", live, root + "src.db",
         [](const std::string& home, const StoreState& before) {
             const StoreState now = stateAfterStart(home);
             EXPECT_EQ(now.integrity, "ok");
             EXPECT_TRUE(now.rows.size() == before.rows.size() || now.rows.size() == before.rows.size() + 1200)
                 << now.rows.size();
             EXPECT_TRUE(std::includes(now.rows.begin(), now.rows.end(), before.rows.begin(), before.rows.end()));
             for (const auto& [name, bytes] : before.remarks) EXPECT_EQ(now.remarks.at(name), bytes);
             expectRemarkFiles(home, now);
         }},
        {"importtxt", live, root + "家人.txt",
         [](const std::string& home, const StoreState& before) {
             const StoreState now = stateAfterStart(home);
             EXPECT_EQ(now.integrity, "ok");
             EXPECT_TRUE(now.rows.size() == before.rows.size() || now.rows.size() == before.rows.size() + 2000)
                 << now.rows.size();
             for (const auto& [name, bytes] : before.remarks) EXPECT_EQ(now.remarks.at(name), bytes);
             expectRemarkFiles(home, now);  // no new case without its file
         }},
        {"open", legacy, "",
         [&](const std::string& home, const StoreState&) {
             const StoreState now = stateAfterStart(home);
             EXPECT_EQ(now.integrity, "ok");
             EXPECT_EQ(now.rows.size(), liveLegacy);  // every live record once, none twice
             EXPECT_FALSE(fs::exists(home + "dat/Terav.dat"));
             expectRemarkFiles(home, now);
         }},
    };
    std::mt19937 random(20261214);
    int trial = 0;
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.op);
        // A full run first: how long the operation takes, and that it succeeds.
        const std::string calibrate = root + strfmt("t%d/", trial++);
        fs::copy(c.folder, calibrate, fs::copy_options::recursive);
        const StoreState before = ReadState(calibrate);
        const std::string argOf = c.arg.empty() || c.arg[0] == '/' ? c.arg : calibrate + c.arg;
        if (c.op == std::string("backup")) fs::create_directories(argOf);
        const auto start = std::chrono::steady_clock::now();
        const DriverRun full = runDriver(calibrate, c.op, argOf);
        const long micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(full.exitCode, 0) << full.output;
        for (int k = 0; k < 10; ++k) {
            const std::string home = root + strfmt("t%d/", trial++);
            fs::copy(c.folder, home, fs::copy_options::recursive);
            const std::string arg = c.arg.empty() || c.arg[0] == '/' ? c.arg : home + c.arg;
            if (c.op == std::string("backup")) fs::create_directories(arg);
            const long delay = std::uniform_int_distribution<long>(0, micros)(random);
            runDriver(home, c.op, arg, delay);
            SCOPED_TRACE(strfmt("killed after %ld of %ld µs", delay, micros));
            c.check(home, before);
            fs::remove_all(home);
        }
        fs::remove_all(calibrate);
    }
}

// ---- Deletes and searches killed at any moment: the kept remark texts' file and the case rows ----

// A word of case i's remark (column and file) that no other case's holds.
std::string uniqueWord(int i) { return strfmt("唯一X%dY", i); }

// Stores cases 1..n of category 甲 in the folder at home, each remark (column and file) with its own
// word.
void AddChurnCases(MRecordBase& s, const std::string& home, int n) {
    std::vector<TRecordData> records;
    for (int i = 1; i <= n; ++i) {
        TRecordData r = MakeCase(i, "甲");
        r.remarkFile = strfmt("甲%d_x", i);
        r.remarkText = "评语 " + uniqueWord(i);
        writeBytes(home + "Terav_f/" + r.remarkFile + ".rtf", r.remarkText);
        records.push_back(r);
    }
    ASSERT_EQ(s.AddRecords(records), n);
}

// What a folder the churn of the driver worked on holds after a start and a search, wherever it was
// killed: the kept texts hold no row of a case that is gone (each delete dropped its row in the same
// commit, so not even before the search), no file under dat/ holds a deleted case's words, every live
// case's words are found by a search, both databases are whole, and no file is left to tidy up.
void ExpectChurnLeftNoWords(const std::string& home, int cases) {
    setenv("TERAV_HOME", home.c_str(), 1);
    const ClockAt clock;
    MRecordBase store;
    ASSERT_EQ(store.Open(home + "dat/Terav.db", true), 0) << store.lastMessage;
    std::map<int, std::string> live;  // id to stem
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.DbPath().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select id, remarkFile from case_data;", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            live[sqlite3_column_int(st, 0)] = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    const std::string kept = home + "dat/Terav_f.db";
    if (fs::exists(kept)) {
        std::set<std::string> stems;
        for (const auto& [id, stem] : live) stems.insert(stem);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(kept.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select stem from remark_text;", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                const std::string stem = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                EXPECT_TRUE(stems.count(stem)) << "a kept row of a deleted case: " << stem;
            }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    for (int i = 1; i <= cases; ++i) {
        const std::vector<std::string> words = {uniqueWord(i), "新词" + std::to_string(i) + "末"};
        if (live.count(i)) {
            const std::string file = readBytes(home + "Terav_f/" + live[i] + ".rtf");
            for (const std::string& word : words) {
                if (file.find(word) == std::string::npos) continue;
                std::vector<int> ids;
                EXPECT_TRUE(store.FuzzySearch({word}, ids)) << store.lastMessage;
                EXPECT_EQ(ids, std::vector<int>{i}) << word;
            }
        }
    }
    for (int i = 1; i <= cases; ++i) {
        if (live.count(i)) continue;
        for (const std::string& word : {uniqueWord(i), "新词" + std::to_string(i) + "末"})
            EXPECT_EQ(datFilesHolding(home, word), std::vector<std::string>{}) << "case " << i << " was deleted";
    }
    EXPECT_EQ(integrityOf(store.DbPath()), "ok");
    if (fs::exists(kept)) {
        EXPECT_EQ(integrityOf(kept), "ok");
    }
    // SQLite's own files aside (a journal killed before its first flush, which SQLite passes over and
    // replaces at the next write, a super-journal, which names journals, and the kept file's WAL and
    // its shared memory, whose words the search above looked for), only the store's.
    for (const auto& e : fs::directory_iterator(home + "dat")) {
        const std::string name = e.path().filename().string();
        if (name.size() > 8 && name.compare(name.size() - 8, 8, "-journal") == 0) {
            EXPECT_EQ(readBytes(e.path().string()).substr(0, 1), std::string(fs::file_size(e.path()) ? 1 : 0, '\0'))
                << name << " would be rolled back";
            continue;
        }
        EXPECT_TRUE(name == "Terav.db" || name == "Terav_f.db" || name == "Terav.lock" || name == "Terav.turn" ||
                    name.rfind("Terav.db-mj", 0) == 0 ||
                    name == "Terav_f.db-wal" || name == "Terav_f.db-shm")
            << name;
    }
}

TEST_F(DataSafety, DeletesAndSearchesKilledAtAnyMomentLeaveNoDeletedCasesWords) {
    TempAppDir work;
    const std::string root = work.path();
    constexpr int kCases = 30;
    // Two folders: one where no search kept a remark text yet, one where a search did.
    const std::string bare = root + "bare/", kept = root + "kept/";
    {
        fs::create_directories(bare + "dat");
        fs::create_directories(bare + "Terav_f");
        setenv("TERAV_HOME", bare.c_str(), 1);
        MRecordBase s;
        ASSERT_EQ(s.Open(bare + "dat/Terav.db", false), 0);
        ASSERT_NO_FATAL_FAILURE(AddChurnCases(s, bare, kCases));
    }
    fs::copy(bare, kept, fs::copy_options::recursive);
    {
        setenv("TERAV_HOME", kept.c_str(), 1);
        const ClockAt clock;
        MRecordBase s;
        ASSERT_EQ(s.Open(kept + "dat/Terav.db", false), 0);
        std::vector<int> ids;
        ASSERT_TRUE(s.FuzzySearch({"唯一"}, ids));
        ASSERT_EQ(ids.size(), static_cast<size_t>(kCases));
        ASSERT_TRUE(fs::exists(kept + "dat/Terav_f.db"));
    }
    // How many steps that change a database file the work takes from each folder, run whole.
    long steps[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const std::string home = root + strfmt("whole%d/", k);
        fs::copy(k ? kept : bare, home, fs::copy_options::recursive);
        const DriverRun run = runDriver(home, "churn", "", -1, {{"DRIVER_STEPS_FILE", home + "steps"}});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        steps[k] = std::atol(readBytes(home + "steps").c_str());
        ASSERT_GT(steps[k], 20);
        fs::remove(home + "steps");
        ASSERT_NO_FATAL_FAILURE(ExpectChurnLeftNoWords(home, kCases));
        fs::remove_all(home);
    }
    // The process killed before a step drawn at random: every state a kill can leave the files in.
    std::mt19937 random(20261215);
    for (int round = 0; round < 50; ++round) {
        const int k = round % 2;
        const long at = std::uniform_int_distribution<long>(1, steps[k])(random);
        SCOPED_TRACE(strfmt("round %d, %s, killed before step %ld of %ld", round, k ? "texts kept" : "none kept", at,
                            steps[k]));
        const std::string home = root + strfmt("r%d/", round);
        fs::copy(k ? kept : bare, home, fs::copy_options::recursive);
        const DriverRun run = runDriver(home, "churn", "", -1, {{"DRIVER_KILL_AT_STEP", std::to_string(at)}});
        EXPECT_FALSE(run.finished) << run.output;
        ASSERT_NO_FATAL_FAILURE(ExpectChurnLeftNoWords(home, kCases));
        fs::remove_all(home);
    }
}

// A copy of the kept texts' WAL into the file that a reader held up (a delete's drop among it), made
// by the next start: killed before each of its steps, it leaves both files whole, the following start
// makes it, and then no file under dat/ holds the deleted case's words. (The program quit while the
// reader read and another instance wrote, so the kept file could not go with it.)
TEST_F(DataSafety, AnOwedCopyOfTheKeptTextsKilledAtEachStepIsMadeByTheNextStart) {
    TempAppDir work;
    const std::string root = work.path();
    constexpr int kCases = 30, kDeleted = 7;
    const std::string owed = root + "owed/";
    fs::create_directories(owed + "dat");
    fs::create_directories(owed + "Terav_f");
    setenv("TERAV_HOME", owed.c_str(), 1);
    sqlite3* reader = nullptr;
    sqlite3* writer = nullptr;
    {
        const ClockAt clock;
        MRecordBase s;
        ASSERT_EQ(s.Open(owed + "dat/Terav.db", false), 0);
        ASSERT_NO_FATAL_FAILURE(AddChurnCases(s, owed, kCases));
        std::vector<int> ids;
        ASSERT_TRUE(s.FuzzySearch({"唯一"}, ids));
        ASSERT_EQ(ids.size(), static_cast<size_t>(kCases));
        // Another program reads the kept file while the case is deleted, and the program quits first.
        ASSERT_EQ(sqlite3_open((owed + "dat/Terav_f.db").c_str(), &reader), SQLITE_OK);
        sqlite3_db_config(reader, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(reader, "begin; select count(*) from remark_text;", nullptr, nullptr, nullptr), SQLITE_OK);
        TRecordData r;
        ASSERT_TRUE(s.LoadRecord(kDeleted, &r));
        ASSERT_TRUE(s.DeleteRecord(kDeleted)) << s.lastMessage;
        fs::remove(owed + "Terav_f/" + r.remarkFile + ".rtf");
        ASSERT_EQ(sqlite3_open((owed + "dat/Terav.db").c_str(), &writer), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(writer, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_exec(writer, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    sqlite3_exec(reader, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    ASSERT_EQ(datFilesHolding(owed, uniqueWord(kDeleted)), std::vector<std::string>{"Terav_f.db"}) << "the copy is owed";
    // The steps that change a database file of a start that makes it.
    long steps = 0;
    {
        const std::string home = root + "whole/";
        fs::copy(owed, home, fs::copy_options::recursive);
        const DriverRun run = runDriver(home, "open", "", -1, {{"DRIVER_STEPS_FILE", home + "steps"}});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        steps = std::atol(readBytes(home + "steps").c_str());
        ASSERT_GT(steps, 2);
        EXPECT_EQ(datFilesHolding(home, uniqueWord(kDeleted)), std::vector<std::string>{});
        fs::remove_all(home);
    }
    for (long at = 1; at <= steps; ++at) {
        SCOPED_TRACE(strfmt("killed before step %ld of %ld", at, steps));
        const std::string home = root + strfmt("k%ld/", at);
        fs::copy(owed, home, fs::copy_options::recursive);
        const DriverRun run = runDriver(home, "open", "", -1, {{"DRIVER_KILL_AT_STEP", std::to_string(at)}});
        EXPECT_FALSE(run.finished) << run.output;
        ASSERT_NO_FATAL_FAILURE(ExpectChurnLeftNoWords(home, kCases));
        fs::remove_all(home);
    }
}

// What this guards against: a delete dropped the case's kept text in a commit of the kept file that
// went to its WAL unflushed, and then committed the case's own delete, flushed: a power cut after
// that left the case gone with its text kept (in a row and in the file's pages) until the next
// search. Here the power is cut before each step of a delete that changes a database file (every
// file put back to its last flush, what was written since undone): one case from the tree, and a
// category's cases in one transaction. After the next start no file under dat/ holds the words of a
// case that is gone.
TEST_F(DataSafety, APowerCutAtEachStepOfADeleteLeavesNoDeletedCasesWords) {
    TempAppDir work;
    const std::string root = work.path();
    constexpr int kCases = 6;
    const std::string kept = root + "kept/";
    fs::create_directories(kept + "dat");
    fs::create_directories(kept + "Terav_f");
    setenv("TERAV_HOME", kept.c_str(), 1);
    {
        const ClockAt clock;
        MRecordBase s;
        ASSERT_EQ(s.Open(kept + "dat/Terav.db", false), 0);
        ASSERT_NO_FATAL_FAILURE(AddChurnCases(s, kept, kCases));
        std::vector<int> ids;
        ASSERT_TRUE(s.FuzzySearch({"唯一"}, ids));
        ASSERT_EQ(ids.size(), static_cast<size_t>(kCases));
    }
    ASSERT_FALSE(datFilesHolding(kept, uniqueWord(2)).empty()) << "a search kept the texts";
    const struct {
        const char* what;
        const char* ids;
    } ways[] = {{"one case from the tree", "2"}, {"a category's cases in one transaction", "3,4,5"}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        // The steps of the delete, run whole.
        long steps = 0;
        {
            const std::string home = root + "whole/";
            fs::copy(kept, home, fs::copy_options::recursive);
            const DriverRun run = runDriver(home, "delete", way.ids, -1, {{"DRIVER_STEPS_FILE", home + "steps"}});
            ASSERT_EQ(run.exitCode, 0) << run.output;
            steps = std::atol(readBytes(home + "steps").c_str());
            ASSERT_GT(steps, 4);
            fs::remove(home + "steps");
            ASSERT_NO_FATAL_FAILURE(ExpectChurnLeftNoWords(home, kCases));
            fs::remove_all(home);
        }
        for (long at = 1; at <= steps; ++at) {
            SCOPED_TRACE(strfmt("power cut before step %ld of %ld", at, steps));
            const std::string home = root + strfmt("cut%ld/", at);
            fs::copy(kept, home, fs::copy_options::recursive);
            const DriverRun run = runDriver(home, "delete", way.ids, -1, {{"DRIVER_CUT_POWER_AT_STEP", std::to_string(at)}});
            EXPECT_FALSE(run.finished) << run.output;
            ASSERT_NO_FATAL_FAILURE(ExpectChurnLeftNoWords(home, kCases));
            fs::remove_all(home);
        }
    }
}

// ---- What the operations do ----

TEST_F(DataSafety, CompactionRenumbersAndKeepsRemarkFileNames) {
    TempAppDir dir;
    ASSERT_TRUE(FillStore(dir.path(), 9, "甲", &remark_rtf::Writer()));
    sql(dir.dat("Terav.db"), "delete from case_data where id not in (1, 4, 9);");
    const StoreState before = ReadState(dir.path());
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    // A work file a dead compaction left is no obstacle.
    writeBytes(dir.dat("Terav_back.db"), "stale");
    std::vector<std::string> progress;
    EXPECT_EQ(store.Compact([&](const std::string& t) { progress.push_back(t); }), 3);
    EXPECT_EQ(progress.back(), "整理进度：100％");
    const StoreState after = ReadState(dir.path());
    expectSame(after, before);
    EXPECT_EQ(after.lastId, 3);
    TRecordData r;
    ASSERT_TRUE(store.LoadRecord(2, &r));
    EXPECT_EQ(r.name, "甲3");
    EXPECT_FALSE(fs::exists(dir.dat("Terav_back.db")));
    std::vector<std::string> categories;
    store.ReadCategories(categories);
    EXPECT_EQ(categories, (std::vector<std::string>{"家人", "历史人物"}));  // only those its cases use
}

// A compaction whose last step, the rename of the new file over the live one, fails says so in the store's
// own words with the system's reason under them, and leaves the live file and the cases as they were.
TEST_F(DataSafety, CompactionWhoseRenameFailsSaysWhyAndKeepsTheData) {
    TempAppDir dir;
    ASSERT_TRUE(FillStore(dir.path(), 3, "甲", &remark_rtf::Writer()));
    sql(dir.dat("Terav.db"), "delete from case_data where id = 2;");
    const StoreState before = ReadState(dir.path());
    const std::string live = dir.dat("Terav.db"), work = dir.dat("Terav_back.db");
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(live, false), 0);
    // The work file goes away once it is flushed, so the rename has nothing to move.
    store_files::SetFileFlush([&](int fd) {
        struct stat flushed, made;
        if (fstat(fd, &flushed) == 0 && stat(work.c_str(), &made) == 0 && flushed.st_ino == made.st_ino)
            fs::remove(work);
        return fsync(fd) == 0;
    });
    EXPECT_EQ(store.Compact({}), 0);
    store_files::SetFileFlush({});
    EXPECT_EQ(store.lastMessage, "无法更改文件名！\n文件或文件夹不存在：" + live);
    expectSame(ReadState(dir.path()), before);
    TRecordData r;
    EXPECT_TRUE(store.LoadRecord(3, &r));
    EXPECT_FALSE(fs::exists(work));
}

// Rows are copied with their values as stored, whatever wrote them: a file with its columns in
// another order and no remark column, a name too long for the record, texts in GBK, NULLs and a sex
// that is no number. Each case reads back as it read before; the categories are those the cases
// read as, in the order of their first case, with ASCII case ignored.
TEST_F(DataSafety, CompactionKeepsForeignValuesAsStored) {
    TempAppDir dir;
    const std::string db = dir.dat("Terav.db");
    sql(db, "create table case_data(name char(20),id integer primary key,className char(20),sex integer,dateY integer,"
            "dateNum char(30),dateStyle char(5),addrInd char(30),addrName varchar(150),addrNum char(40),"
            "remarkFile char(50),tag1 varchar(100),tag2 varchar(100));"
            "create table case_extra(PlatformId,verCode,primaryId,className,baseType);"
            "insert into case_extra values (0,1000,20,'家人','birthData');"
            "insert into case_data values ('一二三四五六七八九十甲乙丙丁戊',3,'','abc',1990,'5 1 8 30','1 0','3 5 2',"
            "NULL,'116.4 39.9 8','a','257',' ');"
            "insert into case_data values (cast(X'D5C5C8FD' as text),7,'it名人',0,-5,'12 31 23 59','0 0','40',"
            "'福州','x','b',NULL,NULL);"
            "insert into case_data values ('王五',20,'IT名人',1,2000,'','','','','','',1,'');");
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(db, false), 0);
    auto rawRows = [&] {
        std::vector<std::string> rows;
        sqlite3* h = nullptr;
        sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h,
                           "select quote(name),quote(className),quote(sex),quote(dateY),quote(dateNum),quote(addrInd),"
                           "quote(addrName),quote(addrNum),quote(tag1),quote(tag2) from case_data order by id;",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int k = 0; k < 10; ++k) row += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, k))) + "|";
            rows.push_back(row);
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        return rows;
    };
    const std::vector<std::string> before = rawRows();
    std::vector<TRecordData> loaded;
    for (int id : {3, 7, 20}) {
        TRecordData r;
        ASSERT_TRUE(store.LoadRecord(id, &r)) << id;
        loaded.push_back(r);
    }

    ASSERT_EQ(store.Compact({}), 3) << store.lastMessage;
    EXPECT_EQ(rawRows(), before);
    // A record as the texts it writes, all its fields but the id.
    auto columns = [](TRecordData r) {
        r.id = 0;
        std::vector<std::string> out;
        for (const TSqlValue& v : MRecordBase::BuildValues(r)) out.push_back(v.isText ? v.text : std::to_string(v.number));
        return out;
    };
    for (int id = 1; id <= 3; ++id) {
        TRecordData r;
        ASSERT_TRUE(store.LoadRecord(id, &r));
        EXPECT_EQ(columns(r), columns(loaded[static_cast<size_t>(id - 1)])) << id;
    }
    std::vector<std::string> categories;
    store.ReadCategories(categories);
    EXPECT_EQ(categories, (std::vector<std::string>{"临时保存", "it名人"}));
    EXPECT_EQ(ReadState(dir.path()).lastId, 3);
}

TEST_F(DataSafety, DatabaseImportAndExport) {
    TempAppDir dir;
    ASSERT_TRUE(FillStore(dir.path(), 10, "甲", &remark_rtf::Writer()));
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);

    TempAppDir other;
    ASSERT_TRUE(FillStore(other.path(), 12, "乙", &remark_rtf::Writer()));
    MRecordBase source(&remark_rtf::Writer());
    ASSERT_EQ(source.Open(other.dat("Terav.db"), false), 0);
    // Only the chosen categories; the file's list is the categories met, in order.
    EXPECT_EQ(source.ExportDatabase(other.path() + "some.db", {"亲戚朋友", "it名人"}, false, {}), 5);
    MRecordBase exported(&remark_rtf::Writer());
    ASSERT_EQ(exported.Open(other.path() + "some.db", false), 0);
    std::vector<std::string> list;
    exported.ReadCategories(list);
    EXPECT_EQ(list, (std::vector<std::string>{"亲戚朋友", "IT名人"}));
    EXPECT_EQ(source.ExportDatabase(other.path() + "none.db", {"军事家"}, false, {}), 0);
    EXPECT_FALSE(fs::exists(other.path() + "none.db"));

    // A case whose stem already has a file here gets a fresh stem, and its file is written.
    writeBytes(dir.path() + "Terav_f/" + [&] {
        TRecordData r;
        source.LoadRecord(1, &r);
        return r.remarkFile;
    }() + ".rtf", "mine");
    ASSERT_EQ(source.ExportDatabase(other.path() + "three.db", {"家人", "亲戚朋友"}, false, {}), 6);
    EXPECT_EQ(store.ImportDatabase(other.path() + "three.db", {}), 6);
    TRecordData r;
    ASSERT_TRUE(store.LoadRecord(11, &r));
    EXPECT_EQ(r.name, "乙0");
    EXPECT_EQ(r.remarkFile, "乙0_190001010000_0");
    EXPECT_TRUE(fs::exists(dir.path() + "Terav_f/乙0_190001010000_0.rtf"));
    EXPECT_EQ(readBytes(dir.path() + "Terav_f/乙0_190001010000.rtf"), "mine");
    EXPECT_EQ(store.LastId(), 16);

    // The kind is compared letter for letter.
    sql(other.path() + "three.db", "update case_extra set baseType='BirthData';");
    EXPECT_EQ(store.ImportDatabase(other.path() + "three.db", {}), 0);
    EXPECT_EQ(store.lastMessage, "不是相同的数据库类型，无法导入！");
}

TEST_F(DataSafety, LegacyFileConversion) {
    struct Row {
        const char* what;
        std::vector<std::string> records;
        size_t extraBytes;
        int result;
        size_t cases;
    };
    const std::vector<Row> rows = {
        {"three records, the second deleted",
         {legacyRecord("李明", "家人", 1980, false, "李明_198005170830"), legacyRecord("王五", "家人", 1981, true, "w"),
          legacyRecord("李 明", "旧类", 1982, false, "李 明_198205170830")},
         0, 1, 2},
        {"an empty file", {}, 0, 0, 0},
        {"305 bytes: two records", {legacyRecord("甲", "家人", 1990, false, "a"), legacyRecord("乙", "家人", 1991, false, "b")}, 1, 1, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempAppDir dir;
        std::string bytes;
        for (const auto& r : row.records) bytes += r;
        bytes += std::string(row.extraBytes, '\0');
        writeBytes(dir.dat("Terav.dat"), bytes);
        writeBytes(dir.path() + "Terav_f/李 明_198205170830.rtf", remark_rtf::Writer().ToRtf("他的'评语'"));
        writeBytes(dir.dat("zdinit.ini"), "[classes]\r\n1=旧\r\n[window]\r\nleft=1\r\n");
        MRecordBase store(&remark_rtf::Writer());
        EXPECT_EQ(store.Open(dir.dat("Terav.db"), true), row.result) << store.lastMessage;
        EXPECT_EQ(ReadState(dir.path()).rows.size(), row.cases);
        EXPECT_FALSE(fs::exists(dir.dat("Terav.dat")));
        EXPECT_FALSE(IniFile(dir.dat("zdinit.ini")).SectionExists("classes"));
        std::vector<std::string> list;
        store.ReadCategories(list);
        EXPECT_EQ(list.size(), row.cases == 0 ? 15u : 16u - (row.records.size() == 2 ? 1u : 0u));
        if (row.result == 1) {
            EXPECT_EQ(store.lastMessage, strfmt("已经把旧版数据库转换到新版，共转换 %zu 个案例！", row.cases));
        }
        if (row.records.size() == 3) {
            TRecordData r;
            ASSERT_TRUE(store.LoadRecord(2, &r));
            EXPECT_EQ(r.name, "李明");
            EXPECT_EQ(r.remarkFile, "李明_198205170830");
            EXPECT_EQ(r.remarkText, "他的评语");
            EXPECT_EQ(r.iPanShi, 1);
            EXPECT_EQ(r.iPanStyle, 1);
            EXPECT_TRUE(fs::exists(dir.path() + "Terav_f/李明_198205170830.rtf"));
            EXPECT_FALSE(fs::exists(dir.path() + "Terav_f/李 明_198205170830.rtf"));
            ASSERT_TRUE(store.LoadRecord(1, &r));
            EXPECT_EQ(r.remarkText, "输入自己的评语：");  // no remark file
            EXPECT_EQ(r.remarkFile, "李明_198005170830");
        }
    }
}

TEST_F(DataSafety, LegacyFileStaysWhenTheCasesCannotBeStored) {
    TempAppDir dir;
    writeBytes(dir.dat("Terav.dat"), legacyRecord("李明", "家人", 1980, false, "s"));
    {
        MRecordBase store(&remark_rtf::Writer());
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    }
    // A unique name the legacy case repeats stands for a failing write (a full disk, a locked file).
    sql(dir.dat("Terav.db"), "create unique index refuse on case_data(name);"
                             "insert into case_data(id, name) values (1, '李明');");
    // Every start that tries again and fails says so again.
    for (int start = 0; start < 2; ++start) {
        MRecordBase store(&remark_rtf::Writer());
        EXPECT_EQ(store.Open(dir.dat("Terav.db"), true), 1);
        EXPECT_NE(store.lastMessage.find("旧版文件已保留"), std::string::npos);
        EXPECT_TRUE(fs::exists(dir.dat("Terav.dat")));
        EXPECT_EQ(ReadState(dir.path()).rows.size(), 1u);
    }
}

// A pipe where the conversion reads a file is no file to read: the start goes on.
TEST_F(DataSafety, PipesInTheLegacyFilesDoNotHoldUpTheStart) {
    {
        SCOPED_TRACE("a remark file");
        TempAppDir dir;
        writeBytes(dir.dat("Terav.dat"), legacyRecord("甲", "家人", 1980, false, "a") + legacyRecord("乙", "家人", 1981, false, "b"));
        writeBytes(dir.path() + "Terav_f/b.rtf", remark_rtf::Writer().ToRtf("乙的评语"));
        ASSERT_EQ(mkfifo((dir.path() + "Terav_f/a.rtf").c_str(), 0644), 0);
        const DriverRun run = runDriverWithin(dir.path(), "open", "", std::chrono::seconds(60));
        ASSERT_TRUE(run.finished) << "the start hung";
        EXPECT_EQ(run.output, "1\t已经把旧版数据库转换到新版，共转换 2 个案例！\n");
        MRecordBase store(&remark_rtf::Writer());
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
        TRecordData r;
        ASSERT_TRUE(store.LoadRecord(1, &r));
        EXPECT_EQ(r.remarkText, "输入自己的评语：");
        ASSERT_TRUE(store.LoadRecord(2, &r));
        EXPECT_EQ(r.remarkText, "乙的评语");
    }
    {
        SCOPED_TRACE("the legacy file");
        TempAppDir dir;
        ASSERT_EQ(mkfifo(dir.dat("Terav.dat").c_str(), 0644), 0);
        const DriverRun run = runDriverWithin(dir.path(), "open", "", std::chrono::seconds(60));
        ASSERT_TRUE(run.finished) << "the start hung";
        EXPECT_EQ(run.output.rfind("1\t无法读取旧版数据库文件：", 0), 0u) << run.output;
        struct stat st {};
        EXPECT_TRUE(lstat(dir.dat("Terav.dat").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));  // left for the user
    }
}

// A legacy file past the bound of every file the program loads (a sparse one of 100 GB here) is
// refused at once, at every start, and each start says so; a pipe as the database's journal, which
// SQLite would open and wait on for ever, is refused before the store is opened, and the start says
// why. Both are left for the user.
TEST_F(DataSafety, HugeLegacyFilesAndPipesAsTheJournalAreRefusedAndSaySo) {
    {
        SCOPED_TRACE("a sparse legacy file");
        TempAppDir dir;
        ASSERT_TRUE(FillStore(dir.path(), 3, "甲"));
        const StoreState before = ReadState(dir.path());
        writeBytes(dir.dat("Terav.dat"), legacyRecord("甲", "家人", 1980, false, "a"));
        ASSERT_EQ(truncate(dir.dat("Terav.dat").c_str(), 100LL << 30), 0);
        for (int start = 0; start < 2; ++start) {
            const DriverRun run = runDriverWithin(dir.path(), "open", "", std::chrono::seconds(60));
            ASSERT_TRUE(run.finished) << "the start hung";
            EXPECT_EQ(run.output, "1\t旧版数据库文件过大（不能超过 32 MB），没有转换，文件已保留：" + dir.dat("Terav.dat") + "\n");
        }
        EXPECT_EQ(fs::file_size(dir.dat("Terav.dat")), 100ULL << 30);
        expectSame(ReadState(dir.path()), before);
    }
    {
        SCOPED_TRACE("a pipe as the journal");
        TempAppDir dir;
        ASSERT_TRUE(FillStore(dir.path(), 3, "甲"));
        const StoreState before = ReadState(dir.path());
        const std::string journal = dir.dat("Terav.db-journal");
        ASSERT_EQ(mkfifo(journal.c_str(), 0644), 0);
        const DriverRun run = runDriverWithin(dir.path(), "open", "", std::chrono::seconds(60));
        ASSERT_TRUE(run.finished) << "the start hung";
        EXPECT_EQ(run.output, "-1\t无法创建或者打开数据库！\n数据库日志文件 " + journal +
                                  " 不是普通文件，无法打开数据库，请把它移走后再试！\n");
        struct stat st {};
        EXPECT_TRUE(lstat(journal.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
        // A store that opened before the pipe came opens no connection on the file while it is there.
        MRecordBase store;
        fs::remove(journal);
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
        store.CloseConnection();
        ASSERT_EQ(mkfifo(journal.c_str(), 0644), 0);
        TRecordData r;
        EXPECT_FALSE(store.LoadRecord(1, &r));
        EXPECT_NE(store.lastMessage.find("不是普通文件"), std::string::npos) << store.lastMessage;
        fs::remove(journal);
        expectSame(ReadState(dir.path()), before);
    }
}

// ---- Birthday text files ----

TEST_F(DataSafety, BirthdayLinesImport) {
    struct Line {
        const char* text;
        bool added;
        const char* name = nullptr;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0;
        bool male = false;
        int prov = 0;
        const char* place = nullptr;
    };
    const std::vector<Line> lines = {
        {"李明 男 1980-5-17-8:30 北京市朝阳区", true, "李明", 1980, 5, 17, 8, 30, true, 1, "北京市朝阳区"},
        {"李红 女 1980-5-17-8:30", true, "李红", 1980, 5, 17, 8, 30, false, 34, "未知地"},
        {"李白 男 x-5-17-8:y", true, "李白", 1900, 5, 17, 8, 30, true, 34, "未知地"},
        {"李黑 男 1980-5-17-8:30 北京市海淀", true, "李黑", 1980, 5, 17, 8, 30, true, 34, "未知地"},
        {"短 男 1-1", false},
        {"一二三四五六七八九十一 男 1980-5-17-8:30", false},
        {"李明 男 -99-3-1-12:0", false},
        {"李明男1980-5-17-8:30", false},
    };
    TempAppDir dir;
    writeBytes(dir.dat("address.ini"), text::utf8ToGbk("[北京市]\r\n东城区=116:25*39:55\r\n朝阳区=116:26*39:55\r\n"));
    std::string file = "\xEF\xBB\xBF";
    for (const Line& l : lines) file += std::string(l.text) + "\r\n";
    writeBytes(dir.path() + "家人.txt", file);
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    EXPECT_EQ(store.ImportBirthdayFile(dir.path() + "家人.txt"), 4);
    EXPECT_EQ(readBytes(dir.path() + "家人.txt"), file);  // never rewritten, mark and all
    int id = 0;
    for (const Line& l : lines) {
        if (!l.added) continue;
        SCOPED_TRACE(l.text);
        TRecordData r;
        ASSERT_TRUE(store.LoadRecord(++id, &r));
        EXPECT_EQ(r.name, l.name);
        EXPECT_EQ(r.className, "家人");
        EXPECT_EQ(std::vector<int>(r.date, r.date + 5), (std::vector<int>{l.year, l.month, l.day, l.hour, l.minute}));
        EXPECT_EQ(r.bMale != 0, l.male);
        EXPECT_EQ(r.bLunar, 0);
        EXPECT_EQ(r.iProv, l.prov);
        EXPECT_EQ(r.addrName, l.place);
        if (l.prov == 1) {
            EXPECT_EQ(r.iCity, 1);
            EXPECT_FLOAT_EQ(r.fLong, 116.0f + 26.0f / 60.0f);
        }
        EXPECT_TRUE(fs::exists(store.RemarkFilePath(r.remarkFile)));
    }
    // A category name longer than 20 GBK bytes imports nothing.
    writeBytes(dir.path() + "一二三四五六七八九十一.txt", "李明 男 1980-5-17-8:30\r\n");
    EXPECT_EQ(store.ImportBirthdayFile(dir.path() + "一二三四五六七八九十一.txt"), 0);
    // Three bytes of a mark alone stay in the text and make no line.
    writeBytes(dir.path() + "空.txt", "\xEF\xBB\xBF");
    EXPECT_EQ(store.ImportBirthdayFile(dir.path() + "空.txt"), 0);
}

// Equal lines take the suffixes in turn, a file already there is passed over, and a second import of
// the same file goes on where the files end (its first stem taken in the batch, the rest under it).
TEST_F(DataSafety, EqualBirthdayLinesTakeStemsInTurn) {
    TempAppDir dir;
    std::string file;
    for (int i = 0; i < 4; ++i) file += "李明 男 1980-5-17-8:30\r\n";
    writeBytes(dir.path() + "家人.txt", file);
    writeBytes(dir.path() + "Terav_f/李明_198005170830_1.rtf", "mine");
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    ASSERT_EQ(store.ImportBirthdayFile(dir.path() + "家人.txt"), 4);
    ASSERT_EQ(store.ImportBirthdayFile(dir.path() + "家人.txt"), 4);
    const std::string plain = "李明_198005170830";
    const std::vector<std::string> want = {plain,        plain + "_0",   plain + "_2",   plain + "_3",
                                           plain + "_4", plain + "_4_0", plain + "_4_1", plain + "_4_2"};
    for (int id = 1; id <= 8; ++id) {
        TRecordData r;
        ASSERT_TRUE(store.LoadRecord(id, &r));
        EXPECT_EQ(r.remarkFile, want[id - 1]) << id;
        EXPECT_TRUE(fs::exists(store.RemarkFilePath(r.remarkFile))) << id;
    }
    EXPECT_EQ(readBytes(dir.path() + "Terav_f/李明_198005170830_1.rtf"), "mine");
}

TEST_F(DataSafety, BirthdayFilesExport) {
    TempAppDir dir;
    MRecordBase store(&remark_rtf::Writer());
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    std::vector<TRecordData> records(4);
    records[0].name = "甲";
    records[0].className = "IT名人";
    records[0].iProv = 1;
    records[0].addrName = "北京市朝阳区";
    records[0].date[0] = 1980, records[0].date[1] = 5, records[0].date[2] = 17, records[0].date[3] = 8, records[0].date[4] = 30;
    records[1] = records[0];
    records[1].name = "乙";
    records[1].className = "it名人";
    records[1].bMale = 0;
    records[1].iProv = 34;
    records[1].date[0] = -99;
    // Lunar 2020, leap fourth month, first day: 2020-5-23 in the Gregorian calendar.
    records[2] = records[0];
    records[2].name = "丙";
    records[2].className = "../家人";
    records[2].bLunar = 1;
    records[2].bLeap = 1;
    records[2].date[0] = 2020, records[2].date[1] = 4, records[2].date[2] = 1;
    records[3] = records[0];
    records[3].className = "军事家";
    ASSERT_EQ(store.AddRecords(records), 4);
    const std::string out = dir.path() + "out/";
    EXPECT_EQ(store.ExportBirthdayFiles(out, {"IT名人", "../家人"}, false), 3);
    EXPECT_EQ(readBytes(out + "IT名人.txt"), "甲 男 1980-5-17-8:30 北京市朝阳区\r\n乙 女 -99-5-17-8:30\r\n");
    EXPECT_EQ(readBytes(out + "..家人.txt"), "丙 男 2020-5-23-8:30 北京市朝阳区\r\n");
    EXPECT_FALSE(fs::exists(out + "军事家.txt"));
    EXPECT_EQ(store.ExportBirthdayFiles(out, {}, true), 4);
    EXPECT_TRUE(fs::exists(out + "军事家.txt"));
}

}  // namespace
