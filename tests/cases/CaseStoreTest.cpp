#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "cases/CaseStore.h"
#include "cases/SqlCause.h"
#include "cases/SqlDb.h"
#include "cases/StoreFiles.h"
#include "cases/StoreWait.h"
#include "cases/WriteTurn.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "tests/cases/PassedTime.h"
#include "tests/support/TempAppDir.h"

namespace fs = std::filesystem;

namespace {

// A store message's first line, what it says failed; the lines after it say why.
std::string headOf(const std::string& message) { return message.substr(0, message.find('\n')); }

// Direct access to the file, as another program would have it.
class RawDb {
public:
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }
    void exec(const std::string& sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
    }
    // First column of the first row as text ("<none>" without a row, "<null>" for NULL).
    std::string value(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return "<error>";
        std::string out = "<none>";
        if (sqlite3_step(st) == SQLITE_ROW) {
            auto t = sqlite3_column_text(st, 0);
            out = t ? reinterpret_cast<const char*>(t) : "<null>";
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

TRecordData sampleCase() {
    TRecordData r;
    r.name = "王小明";
    r.className = "家人";
    r.date[0] = 1980;
    r.date[1] = 4;
    r.date[2] = 17;
    r.date[3] = 8;
    r.date[4] = 30;
    r.bLunar = 1;
    r.bLeap = 1;
    r.bMale = 0;
    r.iProv = 3;
    r.iCity = 5;
    r.index[0] = 2;
    r.index[1] = 7;
    r.addrName = "北京市海淀区";
    r.fLong = 116.4f;
    r.fLat = 39.9f;
    r.iPanShi = 2;
    r.iPanStyle = 1;
    r.remarkFile = "王小明_198004170830";
    r.remarkText = "性格开朗，It's fine.\n第二行";
    return r;
}

void expectSameCase(const TRecordData& a, const TRecordData& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.className, b.className);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(a.date[k], b.date[k]) << k;
    EXPECT_EQ(a.bLunar, b.bLunar);
    EXPECT_EQ(a.bLeap, b.bLeap);
    EXPECT_EQ(a.bMale, b.bMale);
    EXPECT_EQ(a.iProv, b.iProv);
    EXPECT_EQ(a.iCity, b.iCity);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(a.index[k], b.index[k]) << k;
    EXPECT_EQ(a.addrName, b.addrName);
    EXPECT_EQ(a.fLong, b.fLong);
    EXPECT_EQ(a.fLat, b.fLat);
    EXPECT_EQ(a.iPanShi, b.iPanShi);
    EXPECT_EQ(a.iPanStyle, b.iPanStyle);
    EXPECT_EQ(a.remarkFile, b.remarkFile);
    EXPECT_EQ(a.remarkText, b.remarkText);
}

// The busy timeout shortened while it lives, so a test of a lock held past the wait holds it briefly.
struct ShortWaits {
    explicit ShortWaits(int ms) { sqldb::SetBusyTimeout(ms); }
    ~ShortWaits() { sqldb::SetBusyTimeout(0); }
};

// Another instance's hold on the write turn of the store's folder: the turn taken through an open of
// the file of its own, as another process takes it.
class TurnHeld {
public:
    explicit TurnHeld(const std::string& turnPath) : turn_(turnPath, true) {
        store_wait::Wait wait;
        EXPECT_TRUE(turn_.Take(wait).Done());
        EXPECT_TRUE(turn_.Held());
    }
    void LetGo() { turn_.Give(); }

private:
    write_turn::Turn turn_;
};

// Opens a latch the first time a connection of the process begins to wait for another's lock.
struct StoreWaits {
    StoreWaits() { sqldb::SetWaitObserver([this] { Open(); }); }
    ~StoreWaits() { sqldb::SetWaitObserver({}); }
    // Also after the store's call, so a store that never waited fails the test instead of hanging it.
    void Open() { std::call_once(once, [this] { started.count_down(); }); }
    std::latch started{1};
    std::once_flag once;
};

// Another instance holds the turn and lets it go once a write waits for it: the update of case 1 to r,
// done, and whether it waited.
bool updateWaitingForTheTurn(MRecordBase& store, const TRecordData& r, const std::string& turnPath) {
    TurnHeld turn(turnPath);
    StoreWaits waits;
    std::thread letGo([&] {
        waits.started.wait();
        turn.LetGo();
    });
    EXPECT_TRUE(store.UpdateRecord(1, &r)) << store.lastMessage;
    const bool waited = waits.started.try_wait();
    waits.Open();
    letGo.join();
    return waited;
}

struct StoreFixture : ::testing::Test {
    TempAppDir dir;
    std::string path = dir.dat("Terav.db");
    MRecordBase store;

    // A database beside the store's holding one case of that name, to move over the store's path.
    std::string otherFile(const std::string& name) {
        const std::string other = dir.dat("other.db");
        MRecordBase second;
        EXPECT_EQ(second.Open(other, false), 0);
        TRecordData o = sampleCase();
        o.name = name;
        EXPECT_EQ(second.AddRecord(&o), 1);
        return other;
    }
};

}  // namespace

// The store's kept connection and its write path, for the tests that make SQLite fail under them.
struct StoreInternals {
    static sqlite3* Handle(MRecordBase& store) { return store.Conn().Handle(); }
    // An update of case 1's name alone, with first as the step run under the write lock.
    static TWriteResult WriteName(MRecordBase& store, const std::string& name, const std::function<bool()>& first) {
        return store.WriteOne(store.Conn(), "update case_data set name=? where id=1;", {TSqlValue::Text(name)},
                              {"无法修改案例！", "案例没有修改！"}, nullptr, first);
    }
};

namespace {

// Interrupts the next statement on the connection that writes (an insert, update or delete), once, as
// it starts: SQLite gives it up and, inside a transaction, rolls the whole transaction back by itself.
class InterruptNextWrite {
public:
    explicit InterruptNextWrite(sqlite3* db) : db_(db) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &InterruptNextWrite::Started, this);
    }
    ~InterruptNextWrite() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }

private:
    static int Started(unsigned, void* self, void* stmt, void*) {
        auto* me = static_cast<InterruptNextWrite*>(self);
        if (!me->done_ && !sqlite3_stmt_readonly(static_cast<sqlite3_stmt*>(stmt))) {
            me->done_ = true;
            sqlite3_interrupt(me->db_);
        }
        return 0;
    }
    sqlite3* db_;
    bool done_ = false;
};

}  // namespace

// ---- The file ----

TEST_F(StoreFixture, NewFileHasTheFixedLayout) {
    ASSERT_EQ(store.Open(path, false), 0);
    EXPECT_EQ(store.LastId(), 0);
    RawDb raw(path);
    EXPECT_EQ(raw.value("select sql from sqlite_master where name='case_data'"),
              "CREATE TABLE case_data(id integer primary key,name char(20),sex integer,className char(20),"
              "dateY integer,dateNum char(30),dateStyle char(5),addrInd char(30),addrName varchar(150),"
              "addrNum char(40),remarkFile char(50),tag1 varchar(100),tag2 varchar(100),remarkText text)");
    EXPECT_EQ(raw.value("select sql from sqlite_master where name='case_extra'"),
              "CREATE TABLE case_extra(PlatformId,verCode,primaryId,className,baseType)");
    EXPECT_EQ(raw.value("select count(*) from case_extra"), "1");
    // Values and storage classes of the one row (no column affinity: the bound type is what is stored).
    EXPECT_EQ(raw.value("select PlatformId||typeof(PlatformId)||verCode||typeof(verCode)||primaryId||"
                        "typeof(primaryId)||typeof(className)||baseType||typeof(baseType) from case_extra"),
              "0integer1000integer0integertextbirthDatatext");
    EXPECT_EQ(raw.value("select className from case_extra"),
              "家人 亲戚朋友 富商巨贾 政界名人 社会名流 影视明星 命理学者 IT名人 宗教人士 历史人物 军事家 "
              "文学家 科学家 刑事犯罪 临时保存");

    std::vector<std::string> cats{"old"};
    ASSERT_TRUE(store.ReadCategories(cats));
    EXPECT_EQ(cats, MRecordBase::DefaultCategories());

    TRecordData r = sampleCase();
    EXPECT_EQ(store.AddRecord(&r), 1);
}

TEST_F(StoreFixture, CaseRoundTripAndStoredTexts) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    r.index[2] = -1;
    r.index[3] = 4;  // lost: only the entries before the first -1 are written
    ASSERT_EQ(store.AddRecord(&r), 1);
    EXPECT_EQ(r.id, 1);
    EXPECT_EQ(store.LastId(), 1);

    RawDb raw(path);
    EXPECT_EQ(raw.value("select typeof(id)||typeof(sex)||typeof(dateY)||typeof(tag1)||typeof(dateNum) "
                        "from case_data"),
              "integerintegerintegertexttext");
    EXPECT_EQ(raw.value("select sex||'|'||dateY||'|'||dateNum||'|'||dateStyle||'|'||addrInd||'|'||addrNum||'|'||"
                        "tag1||'|'||tag2||'|' from case_data"),
              "0|1980|4 17 8 30|1 1|3 5 2 7|116.400002 39.900002 8|258| |");
    EXPECT_EQ(raw.value("select primaryId from case_extra"), "1");

    TRecordData back;
    back.name = "leftover";
    ASSERT_TRUE(store.LoadRecord(1, &back));
    TRecordData expected = r;
    expected.index[3] = -1;
    expectSameCase(back, expected);

    // Update rewrites every column from the record but never the id.
    TRecordData changed = sampleCase();
    changed.id = 99;
    changed.name = "李四";
    changed.bLunar = 0;
    changed.bLeap = 0;
    changed.bMale = 1;
    changed.index[0] = -1;
    changed.fLong = 120.0f;
    changed.fLat = 30.0f;
    changed.iPanShi = 0;
    changed.iPanStyle = 0;
    ASSERT_TRUE(store.UpdateRecord(1, &changed));
    EXPECT_EQ(raw.value("select addrInd||'|'||addrNum||'|'||tag1 from case_data where id=1"),
              "3 5|120.000000 30.000000 8|0");
    ASSERT_TRUE(store.LoadRecord(1, &back));
    changed.id = 1;
    changed.index[1] = -1;  // after the first -1 nothing was written
    expectSameCase(back, changed);
    EXPECT_TRUE(store.UpdateRecord(42, &changed));  // no such row: nothing changes, still true
    EXPECT_EQ(raw.value("select count(*) from case_data"), "1");

    // Delete; loading the gone id leaves record and message alone.
    ASSERT_TRUE(store.DeleteRecord(1));
    EXPECT_TRUE(store.DeleteRecord(1));
    store.lastMessage = "before";
    TRecordData untouched = sampleCase();
    EXPECT_FALSE(store.LoadRecord(1, &untouched));
    expectSameCase(untouched, sampleCase());
    EXPECT_EQ(store.lastMessage, "before");
}

TEST_F(StoreFixture, IdsAreNeverGivenTwice) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(store.AddRecord(&r), i);
    ASSERT_TRUE(store.DeleteRecord(2));
    ASSERT_TRUE(store.DeleteRecord(3));
    EXPECT_EQ(store.AddRecord(&r), 4);

    // Reopening keeps the last id, not the highest row.
    ASSERT_TRUE(store.DeleteRecord(4));
    MRecordBase again;
    ASSERT_EQ(again.Open(path, false), 0);
    EXPECT_EQ(again.LastId(), 4);
    EXPECT_EQ(again.AddRecord(&r), 5);

    // A store opened earlier on the same file does not hand out an id another store already used.
    EXPECT_EQ(store.AddRecord(&r), 6);
}

TEST_F(StoreFixture, OpenTakesTheHighestRowWhenTheStoredLastIdIsBehind) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    for (int i = 0; i < 3; ++i) store.AddRecord(&r);
    RawDb(path).exec("update case_extra set primaryId=1");  // an add interrupted in an older version

    MRecordBase again;
    ASSERT_EQ(again.Open(path, false), 0);
    EXPECT_EQ(again.LastId(), 3);
    EXPECT_EQ(again.AddRecord(&r), 4);
}

TEST_F(StoreFixture, AddIsOneTransaction) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    ASSERT_EQ(store.AddRecord(&r), 1);
    RawDb raw(path);
    // An index whose expression fails (json of a text that is none) stands for a failing write: the
    // store runs no trigger of the file.
    raw.exec("create index no_id on case_extra(json(className)) where primaryId > 1");
    EXPECT_EQ(store.AddRecord(&r), -1);
    EXPECT_EQ(store.lastMessage, "无法更新主键id！\nmalformed JSON");
    EXPECT_EQ(raw.value("select count(*) from case_data"), "1");  // the row went back out with the id
    EXPECT_EQ(store.LastId(), 1);

    raw.exec("drop index no_id");
    raw.exec("create index no_row on case_data(json(name)) where id > 1");
    EXPECT_EQ(store.AddRecord(&r), -1);
    EXPECT_EQ(store.lastMessage, "无法保存案例！\nmalformed JSON");
    raw.exec("drop index no_row");
    EXPECT_EQ(store.AddRecord(&r), 2);
}

TEST_F(StoreFixture, ForeignLayoutReadsByNameAndWritesIntoTheRightColumns) {
    // Another program's file: other column order, one more column, NULLs, no case_extra.
    {
        RawDb raw(path);
        raw.exec("create table case_data(remarkText text, extra integer, id integer primary key, tag1, name, sex,"
                 "className, dateY, dateNum, dateStyle, addrInd, addrName, addrNum, remarkFile, tag2)");
        raw.exec("insert into case_data(id, name, sex, className, dateY, dateNum, dateStyle, addrInd, tag1, extra) "
                 "values (7, '张三', 1, NULL, 1975, '12 1 23 59', '0 0', '34 0', 7, 5)");
    }
    ASSERT_EQ(store.Open(path, false), 0);
    EXPECT_EQ(store.LastId(), 7);  // the new case_extra records the cases already there
    EXPECT_EQ(RawDb(path).value("select primaryId from case_extra"), "7");

    TRecordData r;
    ASSERT_TRUE(store.LoadRecord(7, &r));
    EXPECT_EQ(r.name, "张三");
    EXPECT_EQ(r.className, "临时保存");
    EXPECT_EQ(r.remarkText, "输入自己的评语：");
    EXPECT_EQ(r.remarkFile, " ");
    EXPECT_EQ(r.date[0], 1975);
    EXPECT_EQ(r.date[4], 59);
    EXPECT_EQ(r.iProv, 34);
    EXPECT_EQ(r.iPanShi, 1);
    EXPECT_EQ(r.iPanStyle, 0);
    EXPECT_FLOAT_EQ(r.fLong, 120.0f);

    TRecordData added = sampleCase();
    ASSERT_EQ(store.AddRecord(&added), 8);
    RawDb raw(path);
    EXPECT_EQ(raw.value("select name||'|'||remarkText||'|'||tag1||'|'||addrInd from case_data where id=8"),
              "王小明|" + added.remarkText + "|258|3 5 2 7");
    ASSERT_TRUE(store.LoadRecord(8, &r));
    expectSameCase(r, added);
}

TEST_F(StoreFixture, OpenAddsAMissingCaseTable) {
    {
        RawDb raw(path);
        raw.exec("create table case_extra(PlatformId,verCode,primaryId,className,baseType)");
        raw.exec("insert into case_extra values (0, 1000, 12, 'A B', 'birthData')");
    }
    ASSERT_EQ(store.Open(path, false), 0);
    EXPECT_EQ(store.LastId(), 12);
    TRecordData r = sampleCase();
    EXPECT_EQ(store.AddRecord(&r), 13);
    std::vector<std::string> cats;
    ASSERT_TRUE(store.ReadCategories(cats));
    EXPECT_EQ(cats, (std::vector<std::string>{"A", "B"}));
}

TEST_F(StoreFixture, QuotesAndSqlInTextsAreJustText) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData other = sampleCase();
    ASSERT_EQ(store.AddRecord(&other), 1);

    TRecordData r = sampleCase();
    r.name = "x'); drop table case_data; --";
    r.className = "a\" or \"1\"=\"1";
    r.addrName = "'; update case_data set name='pwned' --";
    r.remarkText = "it's \"quoted\"; -- not a comment";
    ASSERT_EQ(store.AddRecord(&r), 2);
    r.name = "y' where 1=1; --";
    ASSERT_TRUE(store.UpdateRecord(2, &r));

    TRecordData back;
    ASSERT_TRUE(store.LoadRecord(2, &back));
    expectSameCase(back, r);
    ASSERT_TRUE(store.LoadRecord(1, &back));
    expectSameCase(back, other);

    std::vector<std::string> cats = {"家人", "it's", "a\"b;--"};
    ASSERT_TRUE(store.WriteCategories(cats));
    std::vector<std::string> read;
    ASSERT_TRUE(store.ReadCategories(read));
    EXPECT_EQ(read, cats);
    EXPECT_EQ(store.LastId(), 2);
}

TEST_F(StoreFixture, FilesThatCannotBeUsedFailWithTheStoreMessage) {
    TRecordData r = sampleCase();
    // Unopened store: nothing to touch, nothing crashes.
    EXPECT_EQ(store.AddRecord(&r), -1);
    EXPECT_FALSE(store.LoadRecord(1, &r));
    EXPECT_EQ(store.OpenSession(), SQLITE_CANTOPEN);
    EXPECT_FALSE(store.LoadRecordInSession(1, &r));

    EXPECT_EQ(store.Open(dir.path() + "no/such/folder/Terav.db", false), -1);
    EXPECT_EQ(store.lastMessage, "无法创建或者打开数据库！");
    EXPECT_EQ(store.LastId(), 0);
    EXPECT_EQ(store.AddRecord(&r), -1);
    EXPECT_EQ(headOf(store.lastMessage), "无法保存案例！");
    EXPECT_FALSE(store.LoadRecord(1, &r));
    EXPECT_FALSE(fs::exists(dir.path() + "no"));

    const std::string junk = "this is not a database, but the user's own file\n";
    dir.writeFile("dat/Terav.db", junk);
    store.lastMessage.clear();
    EXPECT_EQ(store.Open(path, false), -1);
    EXPECT_EQ(store.lastMessage, "这不是数据库文件");  // says what happened, in the user's words
    EXPECT_EQ(dir.readFile("dat/Terav.db"), junk);
    EXPECT_EQ(store.DeleteRecord(1).Message(), "无法删除案例！\n这不是数据库文件");
    EXPECT_EQ(store.lastMessage, "无法删除案例！\n这不是数据库文件");

    // A file without the last id cannot hand out ids.
    fs::remove(path);
    {
        RawDb raw(path);
        raw.exec("create table case_extra(PlatformId,verCode,primaryId,className,baseType)");
        raw.exec("insert into case_extra values (0, 1000, 'abc', '', 'birthData')");
    }
    EXPECT_EQ(store.Open(path, false), -1);
    EXPECT_EQ(store.lastMessage, "无法读取额外表的主键id！");
}

TEST_F(StoreFixture, CaseTablesThatAreNoPlainTablesAreRefused) {
    // Each would make a read of a few bytes of file compute without bound.
    const std::pair<const char*, const char*> files[] = {
        {"a computed remark", "create table case_data(id integer primary key, name, remarkText as (zeroblob(300000000)))"},
        {"a view", "create table t(id integer primary key, name); create view case_data as select * from t"},
        {"a virtual table", "create virtual table case_data using fts5(id, name, remarkText)"},
        {"the extra row a view",
         "create view CASE_EXTRA as with recursive n(i) as (select 1 union all select i + 1 from n) "
         "select i as primaryId from n"},
        // Each of these makes 30 MB at every write of a row, or every row a check reads.
        {"a CHECK", "create table case_data(id integer primary key, name, check (length(printf('%.*c', 30000000, name))))"},
        {"an index on an expression",
         "create table case_data(id integer primary key, name); "
         "create index slow on case_data(length(printf('%.*c', 30000000, name)))"},
        {"a partial index",
         "create table case_data(id integer primary key, name); "
         "create index slow on case_data(name) where length(printf('%.*c', 30000000, name))"},
        {"a default that is an expression",
         "create table case_data(id integer primary key, name, extra default (length(printf('%.*c', 30000000, 'x'))))"},
    };
    TRecordData r = sampleCase();
    for (const auto& [what, schema] : files) {
        SCOPED_TRACE(what);
        fs::remove(path);
        RawDb(path).exec(schema);
        EXPECT_EQ(store.Open(path, false), -1);
        EXPECT_EQ(store.lastMessage.rfind("数据库文件的表结构不对，无法使用！\n", 0), 0u) << store.lastMessage;
        EXPECT_FALSE(store.LoadRecord(1, &r));
    }
    // What another program may well add: plain indexes, literal defaults, "check" as a quoted name
    // or inside a text.
    fs::remove(path);
    RawDb(path).exec("create table case_data(id integer primary key, name default 'check (1)', \"check\" default -1.5, "
                     "sex default (1), tag1 default x'00', tag2 default current_timestamp); "
                     "create unique index byName on case_data(name collate nocase, sex desc)");
    EXPECT_EQ(store.Open(path, false), 0) << store.lastMessage;
    // A file put at the path later is refused by the kept connection too.
    fs::remove(path);
    ASSERT_EQ(store.Open(path, false), 0);
    ASSERT_EQ(store.AddRecord(&r), 1);
    RawDb(dir.dat("h.db")).exec(files[0].second);
    fs::rename(dir.dat("h.db"), path);
    EXPECT_FALSE(store.LoadRecord(1, &r));
    EXPECT_EQ(store.lastMessage, "数据库文件的表结构不对，无法使用！\n表 case_data 有计算出来的列");
    EXPECT_EQ(store.AddRecord(&r), -1);
}

TEST_F(StoreFixture, TriggersOfTheFileDoNotRunOnTheStoresWrites) {
    ASSERT_EQ(store.Open(path, false), 0);
    // Another program's triggers that would swallow every write: the add reported an id and stored nothing.
    {
        RawDb raw(path);
        raw.exec("create trigger swallow before insert on case_data begin select raise(ignore); end");
        raw.exec("create trigger wipe after update on case_data begin delete from case_data; end");
        raw.exec("create trigger stay before update on case_extra begin select raise(ignore); end");
    }
    MRecordBase foreign;
    ASSERT_EQ(foreign.Open(path, false), 0);
    TRecordData r = sampleCase();
    ASSERT_EQ(foreign.AddRecord(&r), 1);
    r.name = "改过";
    ASSERT_TRUE(foreign.UpdateRecord(1, &r));
    TRecordData back;
    ASSERT_TRUE(foreign.LoadRecord(1, &back));
    EXPECT_EQ(back.name, "改过");
    RawDb raw(path);
    EXPECT_EQ(raw.value("select primaryId from case_extra"), "1");
    EXPECT_EQ(raw.value("select count(*) from sqlite_master where type='trigger'"), "3");  // the file keeps them
}

// What a failed SQLite call shows the user, from real failures: SQLite's common results in Chinese
// (with the system's cause where SQLite kept one), an SQL error in SQLite's own words.
TEST_F(StoreFixture, SqliteFailuresReadInChinese) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    for (int i = 0; i < 200; ++i) ASSERT_GT(store.AddRecord(&r), 0);
    store.CloseConnection();

    sqldb::Connection c;
    EXPECT_NE(c.Open(dir.path() + "no/such/folder/Terav.db", false), SQLITE_OK);
    EXPECT_EQ(c.ErrorText(), "无法打开数据库文件（文件或文件夹不存在）");
    fs::create_directories(dir.dat("folder.db"));
    EXPECT_NE(c.Open(dir.dat("folder.db"), false), SQLITE_OK);
    EXPECT_EQ(c.ErrorText(), "无法打开数据库文件（这是一个文件夹）");

    TContentValues rows;
    ASSERT_EQ(c.Open(path, false, true), SQLITE_OK);
    EXPECT_EQ(c.Exec("delete from case_data"), SQLITE_READONLY);
    EXPECT_EQ(c.ErrorText(), "数据库文件是只读的");
    EXPECT_EQ(c.Query("select * from no_such_table", {}, rows), SQLITE_ERROR);
    EXPECT_EQ(c.ErrorText(), "no such table: no_such_table");

    // A file that may not grow is full as a full disk is.
    ASSERT_EQ(c.Open(path, false), SQLITE_OK);
    TContentValues pages;
    ASSERT_EQ(c.Query("pragma page_count", {}, pages), SQLITE_OK);
    ASSERT_EQ(c.Query(("pragma max_page_count=" + pages[0].begin()->second).c_str(), {}, rows), SQLITE_OK);
    EXPECT_EQ(c.Exec("insert into case_data(name) values(?)", {TSqlValue::Text(std::string(100000, 'x'))}),
              SQLITE_FULL);
    EXPECT_EQ(c.ErrorText(), "磁盘空间不足");
    c.Close();

    // Pages of the cases overwritten: the file is damaged, not a database at all past its header.
    std::string bytes = dir.readFile("dat/Terav.db");
    ASSERT_GT(bytes.size(), 16384u);
    for (size_t k = 4096; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7);
    dir.writeFile("dat/damaged.db", bytes);
    ASSERT_EQ(c.Open(dir.dat("damaged.db"), false, true), SQLITE_OK);
    EXPECT_EQ(c.Query("select count(*) from case_data where remarkText like '%x%'", {}, rows), SQLITE_CORRUPT);
    EXPECT_EQ(c.ErrorText(), "数据库文件已经损坏");
    dir.writeFile("dat/junk.db", "this is not a database, but the user's own file\n");
    std::string why;
    EXPECT_FALSE(store_files::CheckDatabase(dir.dat("junk.db"), &why));
    EXPECT_EQ(why, "这不是数据库文件");

    // Codes no test can make on demand, told without a connection.
    EXPECT_EQ(sqldb::Cause(SQLITE_NOMEM, nullptr), "内存不足");
    EXPECT_EQ(sqldb::Cause(SQLITE_IOERR_FSYNC, nullptr), "读写数据库文件时出错");
    EXPECT_EQ(sqldb::Cause(SQLITE_TOOBIG, nullptr), "数据太大");
    EXPECT_EQ(sqldb::Cause(SQLITE_CONSTRAINT, nullptr), sqlite3_errstr(SQLITE_CONSTRAINT));
}

TEST_F(StoreFixture, ALockedFileAndTheLastIdSayWhatHappened) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData saved = sampleCase();
    ASSERT_EQ(store.AddRecord(&saved), 1);
    {
        // Another program keeps the file locked past the wait: said plainly, with how long a write
        // waited when the store knows it.
        const ShortWaits waits(200);
        RawDb other(path);
        other.exec("begin exclusive");
        MRecordBase second;
        EXPECT_EQ(second.Open(path, false), -1);
        EXPECT_EQ(second.lastMessage, "数据库文件被另一个程序占用着，它一直没有放开。请等它用完或者把它关掉，然后再试一次");
        saved.name = "等不到";
        EXPECT_FALSE(store.UpdateRecord(1, &saved));
        EXPECT_EQ(headOf(store.lastMessage), "无法修改案例！");
        const std::string why = store.lastMessage.substr(store.lastMessage.find('\n') + 1);
        EXPECT_EQ(why.rfind("数据库文件被另一个程序占用着，等了", 0), 0u) << why;
        EXPECT_NE(why.find("秒它还没有放开。请等它用完或者把它关掉，然后再试一次"), std::string::npos) << why;
        other.exec("rollback");
        EXPECT_EQ(other.value("select name from case_data where id=1"), "王小明");
    }
    RawDb(path).exec("delete from case_data");
    // The last id at the largest 32-bit id: an add is refused, nothing is stored, no negative id.
    RawDb(path).exec("update case_extra set primaryId=2147483646");
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    EXPECT_EQ(store.AddRecord(&r), 2147483647);
    EXPECT_EQ(store.AddRecord(&r), -1);
    EXPECT_EQ(store.lastMessage, "案例编号已经用到最大值，无法再保存新的案例！");
    ASSERT_EQ(store.OpenSession(), SQLITE_OK);
    EXPECT_EQ(store.AddRecordInSession(&r), -1);
    store.CloseSession();
    RawDb raw(path);
    EXPECT_EQ(raw.value("select count(*) from case_data"), "1");
    EXPECT_EQ(raw.value("select min(id) from case_data"), "2147483647");
    EXPECT_EQ(raw.value("select primaryId from case_extra"), "2147483647");
}

TEST_F(StoreFixture, WaitsForAnotherWriterInsteadOfFailing) {
    ASSERT_EQ(store.Open(path, false), 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    // The other writer lets go only once the store waits for it.
    StoreWaits waits;
    std::thread release([&] {
        waits.started.wait();
        sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    });
    TRecordData r = sampleCase();
    EXPECT_EQ(store.AddRecord(&r), 1);
    waits.Open();
    release.join();
    sqlite3_close(other);
}

// What this guards against: a write waited for the lock by trying again after pauses, so another
// instance writing back to back kept it from the write, which failed once its wait ran out. A write
// now first takes the program's turn at writing: one whose turn another instance holds waits in the
// kernel's queue and is done once the turn is let go. Kept past the wait, it is refused and says so
// plainly, having locked nothing of the case file meanwhile.
TEST_F(StoreFixture, AWriteWaitsForTheTurnAnotherInstanceHolds) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    ASSERT_EQ(store.AddRecord(&r), 1);
    r.name = "轮到了";
    EXPECT_TRUE(updateWaitingForTheTurn(store, r, dir.dat("Terav.turn")));
    {
        const ShortWaits waits(200);
        TurnHeld turn(dir.dat("Terav.turn"));
        r.name = "等不到";
        EXPECT_TRUE(store.UpdateRecord(1, &r).What() == TWriteResult::Outcome::Failed);
        EXPECT_EQ(store.lastMessage, "无法修改案例！\n另一个打开的软件正在写入案例数据，等了0.2秒它还没有写完，请稍后再试一次");
        EXPECT_EQ(store.AddRecord(&r), -1);
        RawDb other(path);
        other.exec("begin immediate; commit;");
        EXPECT_EQ(other.value("select group_concat(name) from case_data"), "轮到了");
    }
}

// A turn file that cannot be used costs no write: writes go on under SQLite's lock alone, and none
// waits on a pipe put at the name.
TEST_F(StoreFixture, WritesGoOnWhereNoTurnCanBeTaken) {
    const std::string turn = dir.dat("Terav.turn");
    const std::vector<std::pair<const char*, std::function<void()>>> rows = {
        {"a folder", [&] { fs::create_directory(turn); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(turn.c_str(), 0644), 0); }},
        {"a link", [&] { fs::create_symlink(dir.dat("elsewhere"), turn); }},
    };
    ASSERT_EQ(store.Open(path, false), 0);
    for (const auto& [what, make] : rows) {
        SCOPED_TRACE(what);
        store.CloseConnection();
        fs::remove(turn);
        make();
        TRecordData r = sampleCase();
        const int id = store.AddRecord(&r);
        ASSERT_GT(id, 0) << store.lastMessage;
        r.name = what;
        EXPECT_TRUE(store.UpdateRecord(id, &r)) << store.lastMessage;
        EXPECT_TRUE(store.DeleteRecord(id)) << store.lastMessage;
    }
}

// What this guards against: a turn file that could not be used once was given up for the life of the
// process. Each write tries it again: the first where it can be locked waits its turn.
TEST_F(StoreFixture, ATurnFileThatFailedIsTriedAgainAtTheNextWrite) {
    const std::string turn = dir.dat("Terav.turn");
    ASSERT_EQ(store.Open(path, false), 0);
    store.CloseConnection();
    fs::remove(turn);
    fs::create_directory(turn);
    TRecordData r = sampleCase();
    ASSERT_EQ(store.AddRecord(&r), 1) << store.lastMessage;
    fs::remove(turn);
    r.name = "轮到了";
    EXPECT_TRUE(updateWaitingForTheTurn(store, r, turn)) << "the write did not wait for the turn";
}

// What this guards against: the turn counted the turns had in the first bytes of whatever file had
// its name (a hard link there to a user's file was rewritten at every write), and another program's
// lock on its first byte held every write of every instance for the whole wait, then refused it. No
// byte of the file is written, and a lock no instance of the program holds costs a write no wait.
TEST_F(StoreFixture, TheTurnFileKeepsEveryByteAndAnotherProgramsLockOnItHoldsUpNoWrite) {
    ASSERT_EQ(store.Open(path, false), 0);
    const std::string turn = dir.dat("Terav.turn");
    const std::string text = "The user's own notes, every byte of them.\n";
    dir.writeFile("notes.txt", text);
    store.CloseConnection();
    fs::remove(turn);
    fs::create_hard_link(dir.path() + "notes.txt", turn);
    struct stat before {};
    ASSERT_EQ(::stat(turn.c_str(), &before), 0);
    int waits = 0;
    sqldb::SetWaitObserver([&] { ++waits; });
    auto writes = [&] {
        TRecordData r = sampleCase();
        const int id = store.AddRecord(&r);
        ASSERT_GT(id, 0) << store.lastMessage;
        r.name = "改过";
        EXPECT_TRUE(store.UpdateRecord(id, &r)) << store.lastMessage;
        EXPECT_TRUE(store.DeleteRecord(id)) << store.lastMessage;
    };
    writes();
    writes();
    std::ifstream in(dir.path() + "notes.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    struct stat after {};
    ASSERT_EQ(::stat(turn.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // Locks of another program on the file, held through all the writes. Where an instance locks: the
    // draw from 2^30 + its pid up to 2^30 + 2^22; ticket (slot, pid) at the byte 2^31 + slot * 2^22 +
    // pid, so such a lock names a process, and one that names none, like these, is no instance's.
    constexpr off_t kDraw = off_t(1) << 30, kTickets = off_t(1) << 31, kPids = off_t(1) << 22;
    const struct {
        const char* what;
        short type;
        off_t start, length;
    } locks[] = {
        {"its first byte", F_WRLCK, 0, 1},
        {"the whole file", F_WRLCK, 0, 0},
        {"the whole file, shared", F_RDLCK, 0, 0},
        {"from its fifth kilobyte on", F_WRLCK, 4096, 0},
        {"the byte 2^30", F_WRLCK, kDraw, 1},
        {"the last byte of every draw", F_WRLCK, kDraw + kPids - 1, 1},
        {"a draw's bytes, naming no process", F_WRLCK, kDraw + kPids - 2, 2},
        {"the first ticket's byte, naming no process", F_WRLCK, kTickets, 1},
        {"two bytes among the tickets", F_WRLCK, kTickets + 7 * kPids + 100, 2},
        {"the draw's and the tickets' bytes", F_WRLCK, kDraw, kTickets},
    };
    for (const auto& lock : locks) {
        SCOPED_TRACE(lock.what);
        const int fd = ::open(turn.c_str(), O_RDWR | O_CLOEXEC);
        struct flock f {};
        f.l_type = lock.type;
        f.l_whence = SEEK_SET;
        f.l_start = lock.start;
        f.l_len = lock.length;
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &f), 0);
        waits = 0;
        writes();
        EXPECT_EQ(waits, 0);
        ::close(fd);
    }
    sqldb::SetWaitObserver({});
}

// Where an instance locks the turn file: the draw from 2^30 + its pid up to 2^30 + 2^22, its mark on the
// byte 2^30 + 2^22 + pid, ticket (slot, pid) on the byte 2^31 + slot * 2^22 + pid.
constexpr off_t kDrawAt = off_t(1) << 30, kTicketsAt = off_t(1) << 31, kPidSpan = off_t(1) << 22;
enum class Shape { Ticket, Draw, MarkAndTicket };

// Takes on fd the locks of an instance's shape naming pid (only calls a forked child may make).
bool lockShaped(int fd, Shape shape, pid_t pid) {
    auto lock = [fd](short type, off_t at, off_t length) {
        struct flock f {};
        f.l_type = type;
        f.l_whence = SEEK_SET;
        f.l_start = at;
        f.l_len = length;
        return ::fcntl(fd, F_OFD_SETLK, &f) == 0;
    };
    switch (shape) {
        case Shape::Ticket: return lock(F_WRLCK, kTicketsAt + pid, 1);
        case Shape::Draw: return lock(F_WRLCK, kDrawAt + pid, kPidSpan - pid);
        case Shape::MarkAndTicket: return lock(F_RDLCK, kDrawAt + kPidSpan + pid, 1) && lock(F_WRLCK, kTicketsAt + pid, 1);
    }
    return false;
}

// A process that is no instance, alive until the object goes: with locks of the shape naming itself
// on an open of the file of its own when given one, otherwise with no open of the file at all.
class OtherProcess {
public:
    OtherProcess(const std::string& file, std::optional<Shape> shape) {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // None of the test's opens (the store's of the turn file among them) stays with it.
            ::dup2(hold[0], STDIN_FILENO);
            ::dup2(ready[1], STDOUT_FILENO);
            ::close_range(3, ~0U, 0);
            char locked = 1;
            if (shape) {
                const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
                locked = fd >= 0 && lockShaped(fd, *shape, ::getpid());
            }
            char byte;
            if (::write(STDOUT_FILENO, &locked, 1) == 1) (void)!::read(STDIN_FILENO, &byte, 1);  // until the test ends it
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char locked = 0;
        ready_ = pid_ > 0 && ::read(ready[0], &locked, 1) == 1 && locked == 1;
        ::close(ready[0]);
    }
    ~OtherProcess() {
        if (hold_ >= 0) ::close(hold_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    pid_t Pid() const { return pid_; }
    bool Ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool ready_ = false;
};

// What this guards against: a lock of an instance's shape naming a live process that is no instance
// (pid 1, the kernel's threads, the program holding the lock) held up every write for the whole wait
// and then refused it. A lock counts as an instance's only while the process it names marks itself
// an instance through an open of its own: these cost no wait.
TEST_F(StoreFixture, ALockOfAnInstancesShapeNamingNoInstanceCostsNoWait) {
    const ShortWaits shortWaits(2000);  // a write that waits fails in seconds, not minutes
    ASSERT_EQ(store.Open(path, false), 0);
    const std::string turn = dir.dat("Terav.turn");
    TRecordData r = sampleCase();
    ASSERT_EQ(store.AddRecord(&r), 1) << store.lastMessage;
    const struct {
        const char* what;
        Shape shape;
        pid_t named;  // 0: the other process
        bool itLocks;  // the other process holds the locks (naming itself), or this one does
    } rows[] = {
        {"a ticket naming pid 1", Shape::Ticket, 1, false},
        {"a ticket naming pid 2", Shape::Ticket, 2, false},
        {"a draw naming pid 1", Shape::Draw, 1, false},
        {"a ticket naming the program that holds it", Shape::Ticket, 0, true},
        {"a draw naming the program that holds it", Shape::Draw, 0, true},
        // As an instance of another pid namespace has them: its pid there names another process here.
        {"a mark and a ticket naming a process without the file open", Shape::MarkAndTicket, 0, false},
    };
    int waits = 0;
    sqldb::SetWaitObserver([&] { ++waits; });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const OtherProcess other(turn, row.itLocks ? std::optional<Shape>(row.shape) : std::nullopt);
        ASSERT_TRUE(other.Ready());
        const int fd = ::open(turn.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_TRUE(row.itLocks || lockShaped(fd, row.shape, row.named ? row.named : other.Pid()));
        waits = 0;
        r.name = row.what;
        EXPECT_TRUE(store.UpdateRecord(1, &r)) << store.lastMessage;
        const int id = store.AddRecord(&r);
        EXPECT_GT(id, 0) << store.lastMessage;
        EXPECT_TRUE(store.DeleteRecord(id)) << store.lastMessage;
        EXPECT_EQ(waits, 0);
        ::close(fd);
    }
    sqldb::SetWaitObserver({});
}

// What this guards against: a write that went on without the turn (another program's lock on the
// draw's bytes as it began) holds the file's write lock; when its commit met a reader, its wait
// joined the turn's queue behind the instance that had taken the turn meanwhile, which waited for
// that same lock: both waited out the whole wait and were refused. A wait that holds a lock of the
// file waits for SQLite's locks alone, so both writes are done once the reader ends, in the order
// they took the file.
TEST_F(StoreFixture, AWriteWithoutTheTurnNeverQueuesForItWhileItHoldsTheFile) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    ASSERT_EQ(store.AddRecord(&r), 1);
    const std::string turnPath = dir.dat("Terav.turn");
    const int foreign = ::open(turnPath.c_str(), O_RDWR | O_CLOEXEC);
    struct flock f {};
    f.l_type = F_WRLCK;
    f.l_whence = SEEK_SET;
    f.l_start = (off_t(1) << 30) + (off_t(1) << 22) - 1;  // the last byte of every draw
    f.l_len = 1;
    ASSERT_EQ(::fcntl(foreign, F_OFD_SETLK, &f), 0);
    MRecordBase::Transaction write(store);
    ASSERT_TRUE(write.Active()) << store.lastMessage;
    ::close(foreign);
    r.name = "先写的";
    ASSERT_TRUE(store.UpdateRecord(1, &r)) << store.lastMessage;

    // Another instance takes the turn now and waits for the file's write lock.
    std::latch holderWaits(1);
    std::once_flag once;
    int holderRc = -1;
    std::thread holder([&] {
        write_turn::Turn turn(turnPath, true);
        store_wait::Wait wait;
        EXPECT_TRUE(turn.Take(wait).Done());
        EXPECT_TRUE(turn.Held());
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        struct Told {
            std::latch& latch;
            std::once_flag& once;
        } told{holderWaits, once};
        sqlite3_busy_handler(
            db,
            [](void* p, int) {
                auto& t = *static_cast<Told*>(p);
                std::call_once(t.once, [&] { t.latch.count_down(); });
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return 1;
            },
            &told);
        holderRc = sqlite3_exec(db, "begin immediate; update case_data set name='后写的' where id=1; commit;", nullptr,
                                nullptr, nullptr);
        sqlite3_close(db);
        turn.Give();
    });
    holderWaits.wait();
    // A reader holds the file as the write commits, and ends once the commit waits for it.
    RawDb reader(path);
    reader.exec("begin; select count(*) from case_data;");
    StoreWaits waits;
    std::thread readerEnds([&] {
        waits.started.wait();
        reader.exec("commit;");
    });
    EXPECT_TRUE(write.Commit()) << store.lastMessage;
    waits.Open();
    readerEnds.join();
    holder.join();
    EXPECT_EQ(holderRc, SQLITE_OK);
    EXPECT_EQ(RawDb(path).value("select name from case_data where id=1"), "后写的");
}

// What this guards against: each read or write of an operation waited the whole busy timeout on its
// own, so a tree read while another program held the file took the stamp's wait and then the read's
// (20 s). However many locks an operation meets, it waits the busy timeout in all, and once that has
// run out it waits no more; outside an operation each call is one.
TEST_F(StoreFixture, AnOperationWaitsTheBusyTimeoutInAllHoweverManyLocksItMeets) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    ASSERT_EQ(store.AddRecord(&r), 1);
    RawDb other(path);
    other.exec("begin exclusive");
    PassedTime time;
    const auto whole = std::chrono::milliseconds(sqldb::kBusyTimeoutMs);
    {
        const store_wait::Operation op;
        // The tree's read: the stamp, the categories and the rows with the stamp read again.
        TStoreStamp stamp = store.Stamp();
        EXPECT_FALSE(stamp.Valid());
        std::vector<std::string> categories;
        EXPECT_FALSE(store.ReadCategories(categories));
        TRecordData read;
        EXPECT_FALSE(store.LoadRecord(1, &read, &stamp));
        EXPECT_EQ(store.lastMessage.rfind("数据库文件被另一个程序占用着，等了10秒它还没有放开。", 0), 0u) << store.lastMessage;
        r.name = "等不到";
        EXPECT_FALSE(store.UpdateRecord(1, &r));
        EXPECT_FALSE(store_wait::GivenUp());
    }
    EXPECT_EQ(time.Passed(), whole);
    time.Reset();
    EXPECT_FALSE(store.Stamp().Valid());
    EXPECT_EQ(time.Passed(), whole);
    other.exec("rollback");
    EXPECT_EQ(other.value("select name from case_data where id=1"), "王小明");
}

// Instances (here opens of the turn file of their own, as processes have) that take the turn back to
// back have it in the order they asked, however the threads are scheduled: the times each drew its
// ticket and had the turn, read under the locks, run in the same order.
TEST_F(StoreFixture, TurnsAreHadInTheOrderTheyWereAskedFor) {
    const std::string turnPath = dir.dat("Terav.turn");
    std::mutex m;
    std::vector<std::pair<int64_t, int64_t>> turns;
    write_turn::SetObserver({.drawing = {}, .taken = [&](int64_t asked, int64_t taken) {
        std::lock_guard<std::mutex> lock(m);
        turns.emplace_back(asked, taken);
    }});
    constexpr int kInstances = 8, kTurns = 200;
    std::latch start(kInstances);
    std::vector<std::thread> instances;
    std::atomic<int> held{0};
    for (int k = 0; k < kInstances; ++k)
        instances.emplace_back([&] {
            write_turn::Turn turn(turnPath, true);
            start.arrive_and_wait();
            for (int i = 0; i < kTurns; ++i) {
                store_wait::Wait wait;
                if (turn.Take(wait).Done() && turn.Held()) ++held;
                turn.Give();
            }
        });
    for (std::thread& t : instances) t.join();
    write_turn::SetObserver({});
    EXPECT_EQ(held, kInstances * kTurns);
    ASSERT_EQ(turns.size(), static_cast<size_t>(kInstances * kTurns));
    std::sort(turns.begin(), turns.end());
    for (size_t i = 1; i < turns.size(); ++i)
        ASSERT_LT(turns[i - 1].second, turns[i].second) << "turn " << i << " of the order asked came earlier";
}

// The pauser of a waiting thread that tells the test, once the thread has been woken by the lock it
// waited for, whether it waits again or its wait has ended.
class WakeWatch : public store_wait::Pauser {
public:
    enum class Seen { Nothing, WaitsAgain, Ended };
    bool Pause(int, store_wait::Clock::time_point until) override {
        std::unique_lock<std::mutex> lock(m_);
        if (wokenOnce_ && seen_ == Seen::Nothing) Tell(Seen::WaitsAgain);
        changed_.wait_until(lock, until, [this] { return woken_; });
        woken_ = false;
        return true;
    }
    void Wake() override {
        std::lock_guard<std::mutex> lock(m_);
        woken_ = wokenOnce_ = true;
        changed_.notify_all();
    }
    void Ended() {
        std::lock_guard<std::mutex> lock(m_);
        if (seen_ == Seen::Nothing) Tell(Seen::Ended);
    }
    // Waits until the thread, woken, waits again or has ended its wait, and says which came first.
    Seen AfterWake() {
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [this] { return seen_ != Seen::Nothing; });
        return seen_;
    }

private:
    void Tell(Seen seen) {
        seen_ = seen;
        changed_.notify_all();
    }
    std::mutex m_;
    std::condition_variable changed_;
    bool woken_ = false, wokenOnce_ = false;
    Seen seen_ = Seen::Nothing;
};

// A waiter that gives up (a window's 取消, a worker told to stop) ends its wait at once and keeps no
// one waiting, and the one who asked after it still waits for every turn asked before its own. What
// this guards against: a waiter let go as soon as the ticket just below its own was let go, so with A
// holding the turn, B waiting and C behind B, C had the turn while A still held it once B gave up.
TEST_F(StoreFixture, AWaiterThatGivesUpEndsAtOnceAndTheOneBehindItWaitsForTheHolder) {
    const std::string turnPath = dir.dat("Terav.turn");
    write_turn::Turn holder(turnPath, true), quitter(turnPath, true), next(turnPath, true);
    {
        store_wait::Wait wait;
        ASSERT_TRUE(holder.Take(wait).Done());
        ASSERT_TRUE(holder.Held());
    }
    // The latch of each waiter opens as it begins to wait in the kernel.
    std::latch quitterWaits(1), nextWaits(1);
    std::atomic<std::thread::id> quitterId, nextId;
    sqldb::SetWaitObserver([&] {
        if (std::this_thread::get_id() == quitterId.load()) quitterWaits.count_down();
        if (std::this_thread::get_id() == nextId.load()) nextWaits.count_down();
    });
    std::atomic<bool> stop{false};
    TWriteResult quitterGot;
    std::thread quitting([&] {
        quitterId = std::this_thread::get_id();
        const store_wait::Operation op(&stop);
        store_wait::Wait wait;
        quitterGot = quitter.Take(wait);
    });
    quitterWaits.wait();
    WakeWatch watch;
    TWriteResult nextGot = TWriteResult::Fail("not ended");
    std::thread after([&] {
        nextId = std::this_thread::get_id();
        store_wait::Pauser* before = store_wait::SetPauser(&watch);
        {
            store_wait::Wait wait;
            nextGot = next.Take(wait);
        }
        watch.Ended();
        store_wait::SetPauser(before);
    });
    nextWaits.wait();
    stop = true;
    quitting.join();
    EXPECT_TRUE(quitterGot.GivenUp());
    EXPECT_FALSE(quitter.Held());
    EXPECT_EQ(watch.AfterWake(), WakeWatch::Seen::WaitsAgain) << "the one behind had the turn while the holder held it";
    EXPECT_FALSE(next.Held());
    holder.Give();
    after.join();
    EXPECT_TRUE(nextGot.Done());
    EXPECT_TRUE(next.Held());
    sqldb::SetWaitObserver({});
}

// What this guards against: the stamp of a read made while another program held the file past the
// wait named no file, and every write by id from that read was refused as changed by another
// program. It is read again in one read with the cases: while the program still holds the file the
// read fails as a read, saying why; once it lets go, the stamp names the file and a write by id from
// the read is done. An add reads the stamp of the file it went into in its own transaction.
TEST_F(StoreFixture, AStampAnotherProgramKeptFromReadIsReadWithTheCases) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    ASSERT_EQ(store.AddRecord(&r), 1);
    const ShortWaits waits(200);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    TStoreStamp stamp = store.Stamp();
    EXPECT_FALSE(stamp.Valid());
    TRecordData read;
    EXPECT_FALSE(store.LoadRecord(1, &read, &stamp));
    EXPECT_FALSE(stamp.Valid());
    EXPECT_EQ(store.lastMessage.rfind("数据库文件被另一个程序占用着，", 0), 0u) << store.lastMessage;
    std::vector<int> seen;
    EXPECT_FALSE(store.ReadRecords({1}, [&](const TRecordData& c) { return seen.push_back(c.id), true; }, &stamp));
    EXPECT_TRUE(seen.empty());
    {
        StoreWaits letGoNow;
        std::thread letGo([&] {
            letGoNow.started.wait();
            sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
        });
        EXPECT_TRUE(store.LoadRecord(1, &read, &stamp)) << store.lastMessage;
        letGoNow.Open();
        letGo.join();
    }
    ASSERT_TRUE(stamp.Valid());
    read.name = "照样保存";
    EXPECT_TRUE(store.UpdateRecord(1, &read, stamp, TCaseIdentity::Of(r))) << store.lastMessage;

    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    TStoreStamp addedTo;
    {
        StoreWaits letGoNow;
        std::thread letGo([&] {
            letGoNow.started.wait();
            sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
        });
        TRecordData added = sampleCase();
        EXPECT_EQ(store.AddRecord(&added, &addedTo), 2) << store.lastMessage;
        letGoNow.Open();
        letGo.join();
    }
    EXPECT_TRUE(addedTo.SameFile(stamp));
    EXPECT_EQ(addedTo.lastId, 2);
    sqlite3_close(other);
}

// Another instance's compaction or restore holds the old file's write lock while it moves the new
// file over the path; a save waiting on that lock goes to the new file (SQLite refuses a write to a
// moved file, so without the look at the path it would fail).
TEST_F(StoreFixture, ASaveWaitingOnAReplacementGoesToTheNewFile) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    ASSERT_EQ(store.AddRecord(&r), 1);
    const std::string other = otherFile("另一个");
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &old), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(old, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    StoreWaits waits;
    std::thread replace([&] {
        waits.started.wait();
        fs::rename(other, path);
        sqlite3_exec(old, "rollback", nullptr, nullptr, nullptr);
    });
    r.name = "等过";
    EXPECT_EQ(store.AddRecord(&r), 2) << store.lastMessage;
    waits.Open();
    replace.join();
    sqlite3_close(old);
    RawDb raw(path);
    EXPECT_EQ(raw.value("select name from case_data where id = 2"), "等过");
}

// A save or delete by an id read earlier reaches the file the id was read from, or is refused: ids
// mean other cases once another instance compacted or restored, or another program put a file
// over the store. Other instances' ordinary writes leave the ids as they were.
TEST_F(StoreFixture, WritesByIdReachOnlyTheFileTheIdsWereReadFrom) {
    const std::string backup = dir.path() + "bk/";
    {
        MRecordBase other;
        ASSERT_EQ(other.Open(dir.dat("second.db"), false), 0);
        for (const char* name : {"乙1", "乙2", "乙3"}) {
            TRecordData o = sampleCase();
            o.name = name;
            ASSERT_GT(other.AddRecord(&o), 0);
        }
        fs::create_directory(backup);
        ASSERT_TRUE(other.Backup(backup)) << other.lastMessage;
    }
    struct Row {
        const char* what;
        std::function<void(MRecordBase& other)> act;
        bool refused;
    };
    const std::vector<Row> rows = {
        {"another instance's saves", [](MRecordBase& other) {
             TRecordData o = sampleCase();
             EXPECT_EQ(other.AddRecord(&o), 4);
             EXPECT_TRUE(other.UpdateRecord(1, &o));
             EXPECT_TRUE(other.AddCategory("新类"));
         }, false},
        {"a compaction", [](MRecordBase& other) { EXPECT_EQ(other.Compact({}), 2) << other.lastMessage; }, true},
        {"a restore", [&](MRecordBase& other) { EXPECT_TRUE(other.Restore(backup)) << other.lastMessage; }, true},
        {"a backup copied over the file in place", [&](MRecordBase&) {
             std::ifstream in(backup + "Terav.db", std::ios::binary);
             std::ofstream(path, std::ios::binary | std::ios::in | std::ios::trunc) << in.rdbuf();
         }, true},
        {"another file moved over the path", [&](MRecordBase&) { fs::rename(otherFile("另一个"), path); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(path);
        fs::remove_all(dir.path() + "Terav_f");
        MRecordBase window;  // a window of one instance, showing case 3
        ASSERT_EQ(window.Open(path, false), 0);
        for (const char* name : {"甲1", "甲2", "甲3"}) {
            TRecordData r = sampleCase();
            r.name = name;
            ASSERT_GT(window.AddRecord(&r), 0);
        }
        ASSERT_TRUE(window.DeleteRecord(2));  // a gap: a compaction gives 甲3 the id 2
        const TStoreStamp readFrom = window.Stamp();
        ASSERT_TRUE(readFrom.Valid());
        TRecordData shown;
        ASSERT_TRUE(window.LoadRecord(3, &shown));
        {
            MRecordBase other;
            ASSERT_EQ(other.Open(path, false), 0);
            row.act(other);
        }
        const std::string before = RawDb(path).value("select group_concat(id || name, ' ') from case_data");
        shown.remarkText = "改过";
        const TCaseIdentity readAs = TCaseIdentity::Of(shown);
        const TWriteResult saved = window.UpdateRecord(3, &shown, readFrom, readAs);
        EXPECT_EQ(saved.What(), row.refused ? TWriteResult::Outcome::Refused : TWriteResult::Outcome::Done);
        if (row.refused) {
            EXPECT_EQ(saved.Message(), store_stamp::kReplacedMessage);
            EXPECT_EQ(RawDb(path).value("select group_concat(id || name, ' ') from case_data"), before);
        }
        EXPECT_EQ(window.DeleteRecord(3, readFrom, readAs).What(),
                  row.refused ? TWriteResult::Outcome::Refused : TWriteResult::Outcome::Done);
        if (row.refused) {
            EXPECT_EQ(RawDb(path).value("select group_concat(id || name, ' ') from case_data"), before);
            // Ids read again from the file now at the path reach it.
            const TStoreStamp now = window.Stamp();
            EXPECT_FALSE(now.SameFile(readFrom));
            TRecordData first;
            ASSERT_TRUE(window.LoadRecord(1, &first));
            EXPECT_TRUE(window.DeleteRecord(1, now, TCaseIdentity::Of(first))) << window.lastMessage;
        }
    }
}

TEST_F(StoreFixture, SessionsServeBatches) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    ASSERT_EQ(store.OpenSession(), SQLITE_OK);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(store.AddRecordInSession(&r), i);
    ASSERT_TRUE(store.DeleteRecordInSession(2));
    r.name = "改名";
    ASSERT_TRUE(store.UpdateRecordInSession(3, &r));
    std::vector<int> found;
    TRecordData back;
    for (int id = store.LastId(); id >= 1; --id)
        if (store.LoadRecordInSession(id, &back)) found.push_back(back.id);
    EXPECT_EQ(found, (std::vector<int>{3, 1}));
    EXPECT_EQ(back.name, "王小明");
    store.CloseSession();

    EXPECT_FALSE(store.LoadRecordInSession(1, &back));  // outside a session: refused, no crash
    ASSERT_TRUE(store.LoadRecord(3, &back));
    EXPECT_EQ(back.name, "改名");
}

// ---- Categories ----

TEST_F(StoreFixture, Categories) {
    ASSERT_EQ(store.Open(path, false), 0);
    EXPECT_FALSE(store.AddCategory("it名人"));
    EXPECT_EQ(store.lastMessage, "数据库已经有这个类别！");
    ASSERT_TRUE(store.AddCategory("同学"));
    std::vector<std::string> cats;
    ASSERT_TRUE(store.ReadCategories(cats));
    ASSERT_EQ(cats.size(), 16u);
    EXPECT_EQ(cats.back(), "同学");

    // An empty name must not leave a double blank that merges the rest of the list.
    ASSERT_TRUE(store.WriteCategories({"甲", "", "乙", "丙"}));
    ASSERT_TRUE(store.ReadCategories(cats));
    EXPECT_EQ(cats, (std::vector<std::string>{"甲", "乙", "丙"}));

    // A file without the extra row: false, and the caller's list stays.
    RawDb(path).exec("delete from case_extra");
    EXPECT_FALSE(store.ReadCategories(cats));
    EXPECT_EQ(cats.size(), 3u);
    RawDb(path).exec("drop table case_extra");
    store.lastMessage.clear();
    EXPECT_FALSE(store.ReadCategories(cats));
    EXPECT_EQ(store.lastMessage, "no such table: case_extra");
    EXPECT_FALSE(store.WriteCategories(cats));
    EXPECT_EQ(store.lastMessage, "无法更新案例类别！\nno such table: case_extra");
    EXPECT_EQ(cats.size(), 3u);
}

// ---- Row texts ----

TEST(RecordRow, SplitWords) {
    struct Case {
        std::string in;
        std::vector<std::string> words;
    } cases[] = {
        {"3 5 2 7", {"3", "5", "2", "7"}},
        {"a  b c", {"a", " b c"}},
        {" a b", {" a b"}},
        {"3 5 ", {"3", "5"}},
        {"", {}},
        {"家人 IT名人", {"家人", "IT名人"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> w{"stale"};
        MRecordBase::SplitWords(c.in, w);
        EXPECT_EQ(w, c.words) << c.in;
    }
}

TEST(RecordRow, ColumnTextsReadWithDefaults) {
    // Column order: id name sex className dateY dateNum dateStyle addrInd addrName addrNum remarkFile tag1 tag2
    // remarkText.
    TRecordData r = sampleCase();
    MRecordBase::StringsToRecord(std::vector<std::string>(14), &r);
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.bMale, 1);
    EXPECT_EQ(r.className, "临时保存");
    EXPECT_EQ(r.date[0], 1900);
    for (int k = 1; k < 5; ++k) EXPECT_EQ(r.date[k], 1);
    EXPECT_EQ(r.bLunar, 0);
    EXPECT_EQ(r.bLeap, 0);
    EXPECT_EQ(r.iProv, 0);
    EXPECT_EQ(r.iCity, 0);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(r.index[k], -1);
    EXPECT_EQ(r.addrName, "");
    EXPECT_EQ(r.fLong, 120.0f);
    EXPECT_EQ(r.fLat, 30.0f);
    EXPECT_EQ(r.remarkFile, " ");
    EXPECT_EQ(r.iPanShi, 0);
    EXPECT_EQ(r.iPanStyle, 0);
    EXPECT_EQ(r.remarkText, "输入自己的评语：");

    auto read = [](std::vector<std::pair<int, std::string>> cols) {
        std::vector<std::string> v(14);
        for (auto& [i, s] : cols) v[i] = s;
        TRecordData out;
        MRecordBase::StringsToRecord(v, &out);
        return out;
    };
    EXPECT_EQ(read({{2, "x"}}).bMale, 1);   // not a number counts as 1
    EXPECT_EQ(read({{2, "0"}}).bMale, 0);
    EXPECT_EQ(read({{2, "2"}}).bMale, 0);
    r = read({{6, "x"}});
    EXPECT_EQ(r.bLunar, 1);
    EXPECT_EQ(r.bLeap, 0);  // a second word that is missing reads clear
    r = read({{6, "0 y"}});
    EXPECT_EQ(r.bLunar, 0);
    EXPECT_EQ(r.bLeap, 1);
    r = read({{5, "5 x"}});
    EXPECT_EQ(r.date[1], 5);
    EXPECT_EQ(r.date[2], 1);
    EXPECT_EQ(r.date[3], 1);
    r = read({{7, "3 5 2 7 0 9 8 6"}});
    EXPECT_EQ(r.iCity, 5);
    EXPECT_EQ(r.index[4], 8);
    r = read({{7, "12"}});
    EXPECT_EQ(r.iProv, 12);
    EXPECT_EQ(r.iCity, 0);
    r = read({{9, "abc 41.5 8"}});
    EXPECT_EQ(r.fLong, 120.0f);
    EXPECT_EQ(r.fLat, 41.5f);
    r = read({{9, "116.400002 39.900002 8"}});
    EXPECT_EQ(r.fLong, 116.4f);
    EXPECT_EQ(r.fLat, 39.9f);
    using Tag = std::tuple<const char*, int, int>;
    for (auto [tag, shi, style] : std::initializer_list<Tag>{{"258", 2, 1}, {"257", 1, 1}, {"7", 1, 0}, {"abc", 0, 0},
                                                             {"-1", 0, 1}}) {
        r = read({{11, tag}});
        EXPECT_EQ(r.iPanShi, shi) << tag;
        EXPECT_EQ(r.iPanStyle, style) << tag;
    }
    // Foreign texts: names cut on whole characters within 20 GBK bytes, years beyond int16 held at its edge.
    r = read({{1, "诸葛孔明诸葛孔明诸葛孔明"}, {4, "99999"}});
    EXPECT_EQ(r.name, "诸葛孔明诸葛孔明诸葛");
    EXPECT_EQ(r.date[0], 32767);
    r = read({{1, "ab诸葛孔明诸葛孔明诸葛"}});
    EXPECT_EQ(r.name, "ab诸葛孔明诸葛孔明诸");
    r = read({{1, text::utf8ToGbk("王五")}});
    EXPECT_EQ(r.name, "王五");
}

TEST(RecordRow, ValueTexts) {
    TRecordData r;
    r.iProv = 3;
    r.iCity = 5;
    EXPECT_EQ(MRecordBase::AddrIndText(r), "3 5");
    int idx[5] = {2, 7, -1, 4, 0};
    std::copy(idx, idx + 5, r.index);
    EXPECT_EQ(MRecordBase::AddrIndText(r), "3 5 2 7");
    EXPECT_EQ(MRecordBase::AddrNumText(r), "120.000000 30.000000 8");
    r.fLong = -116.4f;
    EXPECT_EQ(MRecordBase::AddrNumText(r), "-116.400002 30.000000 8");
}

// ---- Names and remark files ----

TEST(RecordNames, SanitizeText) {
    struct Case {
        std::string in;
        int limit;
        std::string out;
        bool changed;
    } cases[] = {
        {"李 明", 10, "李明", true},
        {"", 10, "甲", true},
        {"a:b", 10, "ab", true},
        {"   ", 10, "", true},
        {"一二三四五六七八九十壹贰", 10, "一二三四五六七八九十", true},
        {"李明", 10, "李明", false},
        {"\"*<>?\\/|:'x", 0, "x", true},
        {"𠀀𠀀𠀀𠀀𠀀𠀀", 10, "𠀀𠀀𠀀𠀀𠀀", true},  // beyond U+FFFF: two UTF-16 units each
        {"北京市", 0, "北京市", false},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(MRecordBase::SanitizeText(s, c.limit), c.changed) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST_F(StoreFixture, RemarkFileNames) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r;
    r.name = "李明";
    r.date[0] = 1980;
    r.date[1] = 5;
    r.date[2] = 17;
    r.date[3] = 8;
    r.date[4] = 30;
    std::string stem;
    EXPECT_EQ(store.MakeRemarkFileName(&r, stem), "李明_198005170830");
    EXPECT_EQ(stem, "李明_198005170830");
    dir.writeFile("Terav_f/李明_198005170830.rtf", "x");
    EXPECT_EQ(store.MakeRemarkFileName(&r, stem), "李明_198005170830_0");
    dir.writeFile("Terav_f/李明_198005170830_0.rtf", "x");
    EXPECT_EQ(store.MakeRemarkFileName(&r, stem), "李明_198005170830_1");
    EXPECT_EQ(store.RemarkFilePath(stem), dir.path() + "Terav_f/李明_198005170830_1.rtf");

    r.date[0] = -99;
    r.date[1] = 3;
    r.date[2] = 1;
    r.date[3] = 12;
    r.date[4] = 0;
    EXPECT_EQ(store.MakeRemarkFileName(&r, stem), "李明_-09903011200");
    r.name = "../a\\b";  // never cleaned: still no folder in the stem
    EXPECT_EQ(store.MakeRemarkFileName(&r, stem), "..ab_-09903011200");

    EXPECT_EQ(store.RemarkFilePath("../../etc/x"), "");
    EXPECT_EQ(store.RemarkFilePath(""), "");
}

TEST_F(StoreFixture, SanitizeRecordRenamesTheRemarkFile) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r;
    r.name = "李 明";
    r.className = "";
    r.addrName = "北京:海淀";
    r.date[0] = 1980;
    r.date[1] = 5;
    r.date[2] = 17;
    r.date[3] = 8;
    r.date[4] = 30;
    r.remarkFile = "李 明_198005170830";
    dir.writeFile("Terav_f/李 明_198005170830.rtf", "old");
    EXPECT_TRUE(store.SanitizeRecord(&r));
    EXPECT_EQ(r.name, "李明");
    EXPECT_EQ(r.className, "甲");
    EXPECT_EQ(r.addrName, "北京海淀");
    EXPECT_EQ(r.remarkFile, "李明_198005170830");
    EXPECT_FALSE(fs::exists(dir.path() + "Terav_f/李 明_198005170830.rtf"));

    // An unchanged name keeps its stem; a stem pointing out of the folder deletes nothing.
    EXPECT_FALSE(store.SanitizeRecord(&r));
    EXPECT_EQ(r.remarkFile, "李明_198005170830");
    dir.writeFile("outside.rtf", "keep");
    r.name = "王 五";
    r.remarkFile = "../outside";
    EXPECT_TRUE(store.SanitizeRecord(&r));
    EXPECT_EQ(dir.readFile("outside.rtf"), "keep");
    EXPECT_EQ(r.remarkFile, "王五_198005170830");
}

TEST_F(StoreFixture, EraseLegacyCategories) {
    ASSERT_EQ(store.Open(path, false), 0);
    IniFile ini(dir.dat("zdinit.ini"));
    ini.WriteString("classes", "0", "家人");
    ini.WriteInteger("window", "left", 5);
    store.EraseLegacyCategories();
    EXPECT_FALSE(ini.SectionExists("classes"));
    EXPECT_EQ(ini.ReadInteger("window", "left", 0), 5);
}

// ---- Bulk work and the kept connection ----

TEST_F(StoreFixture, TransactionsWriteManyCasesTogetherOrNone) {
    ASSERT_EQ(store.Open(path, false), 0);
    RawDb raw(path);
    std::vector<TRecordData> batch(3, sampleCase());
    batch[1].name = "坏";
    raw.exec("create index no_bad on case_data(json(name)) where name = '坏'");  // fails the write of that case
    EXPECT_EQ(store.AddRecords(batch), -1);
    EXPECT_EQ(headOf(store.lastMessage), "无法保存案例！");
    EXPECT_EQ(raw.value("select count(*) from case_data"), "0");
    EXPECT_EQ(raw.value("select primaryId from case_extra"), "0");
    EXPECT_EQ(store.LastId(), 0);
    raw.exec("drop index no_bad");
    ASSERT_EQ(store.AddRecords(batch), 3);
    EXPECT_EQ(batch[2].id, 3);
    EXPECT_EQ(raw.value("select primaryId from case_extra"), "3");

    TRecordData r = sampleCase();
    {
        MRecordBase::Transaction t(store);  // left without a commit: everything in it goes back
        ASSERT_TRUE(t.Active());
        EXPECT_FALSE(MRecordBase::Transaction(store).Active());  // no transaction inside another
        EXPECT_EQ(store.AddRecord(&r), 4);
        ASSERT_TRUE(store.DeleteRecord(1));
    }
    EXPECT_EQ(store.LastId(), 3);
    EXPECT_EQ(raw.value("select count(*) from case_data"), "3");
    {
        MRecordBase::Transaction t(store);
        EXPECT_EQ(store.AddRecord(&r), 4);
        ASSERT_TRUE(store.DeleteRecord(1));
        ASSERT_TRUE(t.Commit());
    }
    EXPECT_EQ(raw.value("select group_concat(id) from case_data"), "2,3,4");
    EXPECT_EQ(store.AddRecord(&r), 5);  // a single save after the batch is its own transaction again
    EXPECT_EQ(raw.value("select primaryId from case_extra"), "5");
}

// What this guards against: when SQLite rolled a transaction back by itself (a full disk, an I/O error,
// no memory; here a statement interrupted half way), the writes after it each committed on their own
// while the transaction still counted itself open, and its work ended half done though it said it failed.
// Now every later write in it is refused, its commit fails saying why, and nothing of it stays.
TEST_F(StoreFixture, ATransactionSQLiteLeftKeepsNothingOfItsWork) {
    ASSERT_EQ(store.Open(path, false), 0);
    std::vector<TRecordData> batch(10, sampleCase());
    ASSERT_EQ(store.AddRecords(batch), 10);
    RawDb raw(path);
    struct Work {
        const char* what;
        std::function<bool(int k)> write;  // the kth write of the work
    };
    TRecordData added = sampleCase();
    TRecordData moved = sampleCase();
    moved.className = "亲戚朋友";
    const std::vector<Work> works = {
        {"deletes", [&](int k) { return store.DeleteRecord(k).Done(); }},
        {"deletes by id", [&](int k) {
             TRecordData r;
             return store.LoadRecord(k, &r) && store.DeleteRecord(k, store.Stamp(), TCaseIdentity::Of(r)).Done();
         }},
        {"moves", [&](int k) { return store.UpdateRecord(k, &moved).Done(); }},
        {"adds", [&](int) { return store.AddRecord(&added) > 0; }},
    };
    const std::string rows = raw.value("select group_concat(id || name || className) from case_data");
    for (const Work& work : works) {
        SCOPED_TRACE(work.what);
        bool committed = true;
        int done = 0;
        {
            MRecordBase::Transaction t(store);
            ASSERT_TRUE(t.Active());
            for (int k = 1; k <= 10; ++k) {
                // The fifth write is given up half way.
                std::optional<InterruptNextWrite> interrupt;
                if (k == 5) interrupt.emplace(StoreInternals::Handle(store));
                if (work.write(k)) ++done;
                if (k == 5) EXPECT_TRUE(t.Left());
            }
            committed = t.Commit();
        }
        EXPECT_EQ(done, 4);
        EXPECT_FALSE(committed);
        EXPECT_EQ(store.lastMessage, "数据库已经撤销了整个事务（操作被中断）");
        EXPECT_EQ(raw.value("select group_concat(id || name || className) from case_data"), rows);
        EXPECT_EQ(raw.value("select primaryId from case_extra"), "10");
        EXPECT_EQ(store.LastId(), 10);
    }
    // The transaction is over: a write after it is a write of its own again.
    EXPECT_TRUE(store.DeleteRecord(10));
    EXPECT_EQ(raw.value("select count(*) from case_data"), "9");
}

// What this guards against: an exception from the step WriteOne runs under the write lock left its
// "begin immediate" open: the file stayed locked for every other program, and every later write of
// the store joined the dead transaction and was never committed.
TEST_F(StoreFixture, AWriteWhoseStepThrowsEndsItsTransaction) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    ASSERT_EQ(store.AddRecord(&r), 1);
    EXPECT_THROW(StoreInternals::WriteName(store, "乙", [] () -> bool { throw std::runtime_error("步骤出错"); }),
                 std::runtime_error);
    RawDb other(path);
    other.exec("begin immediate; commit;");  // no lock left held: another program writes at once
    EXPECT_EQ(other.value("select name from case_data where id=1"), r.name);
    EXPECT_TRUE(StoreInternals::WriteName(store, "丙", [] { return true; }));
    EXPECT_EQ(other.value("select name from case_data where id=1"), "丙");  // committed, seen by others
    EXPECT_EQ(StoreInternals::WriteName(store, "丁", [] { return false; }).Message(), "无法修改案例！");
    EXPECT_EQ(other.value("select name from case_data where id=1"), "丙");
    other.exec("begin immediate; commit;");
}

TEST_F(StoreFixture, ReadRecordsGivesTheRowsInTheOrderOfTheIds) {
    ASSERT_EQ(store.Open(path, false), 0);
    std::vector<TRecordData> batch(8, sampleCase());
    for (size_t i = 0; i < batch.size(); ++i) batch[i].name = "案" + std::to_string(i + 1);
    ASSERT_EQ(store.AddRecords(batch), 8);
    ASSERT_TRUE(store.DeleteRecord(3));
    ASSERT_TRUE(store.DeleteRecord(6));
    auto read = [&](const std::vector<int>& ids, size_t stopAfter = 100) {
        std::vector<int> got;
        EXPECT_TRUE(store.ReadRecords(ids, [&](const TRecordData& r) {
            TRecordData one;
            EXPECT_TRUE(store.LoadRecord(r.id, &one));
            expectSameCase(r, one);
            got.push_back(r.id);
            return got.size() < stopAfter;
        }));
        return got;
    };
    using V = std::vector<int>;
    EXPECT_EQ(read({8, 7, 6, 5, 4, 3, 2, 1}), (V{8, 7, 5, 4, 2, 1}));  // the newest, one select
    EXPECT_EQ(read({9, 8, 7}), (V{8, 7}));                               // an id past the last
    EXPECT_EQ(read({1, 2, 4, 5, 7}), (V{1, 2, 4, 5, 7}));                // ascending with gaps
    EXPECT_EQ(read({5, 1, 8, 3, 5}), (V{5, 1, 8, 5}));                   // any order, id by id
    EXPECT_EQ(read({8, 1000}), (V{8}));                                  // sparse: id by id
    EXPECT_EQ(read({8, 7, 5, 4}, 2), (V{8, 7}));                         // stopped early
    // A stopped read holds no lock: another program can write at once.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "begin exclusive; commit;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(read({}).empty());
}

// Every case, as 显示全部, the tree, the searches and the exports read them: up to the last id the
// file holds as they read, never the one this store last saw, so the cases another instance stored
// since are among them, and one another program stored without recording its id too; the newest
// that many ids down from it.
TEST_F(StoreFixture, ReadsOfEveryCaseRunToTheLastIdTheFileHoldsNow) {
    ASSERT_EQ(store.Open(path, false), 0);
    std::vector<TRecordData> batch(4, sampleCase());
    for (size_t i = 0; i < batch.size(); ++i) batch[i].name = "案" + std::to_string(i + 1);
    ASSERT_EQ(store.AddRecords(batch), 4);
    ASSERT_TRUE(store.DeleteRecord(2));
    {
        MRecordBase other;
        ASSERT_EQ(other.Open(path, false), 0);
        TRecordData r = sampleCase();
        r.name = "案5";
        ASSERT_EQ(other.AddRecord(&r), 5);
    }
    RawDb(path).exec("insert into case_data(id, name) values (6, '案6');");
    ASSERT_EQ(store.LastId(), 4);
    using V = std::vector<int>;
    auto read = [&](const TCaseIds& which, int* last = nullptr) {
        V got;
        EXPECT_TRUE(store.ReadRecords(which, [&](const TRecordData& r) {
            got.push_back(r.id);
            return true;
        }, nullptr, last)) << store.lastMessage;
        return got;
    };
    int last = 0;
    EXPECT_EQ(read(TCaseIds::Newest(), &last), (V{6, 5, 4, 3, 1}));
    EXPECT_EQ(last, 6);
    EXPECT_EQ(read(TCaseIds::Oldest()), (V{1, 3, 4, 5, 6}));
    EXPECT_EQ(read(TCaseIds::Newest(3)), (V{6, 5, 4}));
    EXPECT_EQ(store.LastId(), 6);

    RawDb(path).exec("insert into case_data(id, name) values (7, '案7');");
    V found;
    EXPECT_TRUE(store.FuzzySearch({"案"}, found)) << store.lastMessage;
    EXPECT_EQ(found, (V{1, 3, 4, 5, 6, 7}));
    TRecordData r = sampleCase();
    EXPECT_EQ(store.AddRecord(&r), 8);
}

TEST_F(StoreFixture, TheKeptConnectionFollowsTheFileAtThePath) {
    ASSERT_EQ(store.Open(path, false), 0);
    TRecordData r = sampleCase();
    ASSERT_EQ(store.AddRecord(&r), 1);

    // Another file moved over the path (a restore): the store now works on that one.
    fs::rename(otherFile("另一个"), path);
    TRecordData back;
    ASSERT_TRUE(store.LoadRecord(1, &back));
    EXPECT_EQ(back.name, "另一个");

    // Removed: operations fail and no empty file appears.
    fs::remove(path);
    EXPECT_FALSE(store.LoadRecord(1, &back));
    EXPECT_EQ(store.AddRecord(&r), -1);
    EXPECT_FALSE(fs::exists(path));
}
