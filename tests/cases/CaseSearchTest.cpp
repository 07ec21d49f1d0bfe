// The condition search and the keyword search of the store, over a small set of cases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "cases/CaseSearch.h"
#include "cases/CaseStore.h"
#include "tests/cases/FileTimeClock.h"
#include "tests/support/TempAppDir.h"

namespace {

// Writes new bytes of the same count over a file and gives it back its access and modification times.
void RewriteKeepingSizeAndTimes(const TempAppDir& dir, const std::string& rel, const std::string& bytes) {
    const std::string file = dir.path() + rel;
    struct stat before;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    dir.writeFile(rel, bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

struct Person {
    const char* name;
    bool male;
    int year, month, day, hour;
    const char* className;
    const char* place;
    int prov;
    const char* remark;  // written as the remark file's text when not null
    bool lunar = false;
};

// Ids 1..9; id 4 is deleted after it was stored.
const Person kPeople[] = {
    {"ABC", true, 1990, 5, 1, 8, "家人", "北京市海淀区", 3, "性格开朗，喜欢读书"},
    {"xABC", false, 1990, 12, 11, 23, "同学", "福州", 0, nullptr},
    {"张三", true, 1985, 2, 21, 0, "同事", "厦门", 0, "男生"},
    {"删掉", true, 1990, 1, 1, 1, "家人", "", 34, nullptr},
    {"李四", false, 0, 3, 31, 7, "名人", "男山镇", 34, "张三的朋友"},
    {"王五", true, -120, 11, 2, 22, "家人", "", 34, nullptr, true},
    {"张", false, 1990, 2, 12, 12, "张家", "", 34, nullptr},
    {"赵六", false, 2000, 6, 6, 6, "同学", "", 34, "1990"},
    {"abc", true, 1979, 8, 8, 8, "家人", "", 34, nullptr},
};

class CaseSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
        for (const Person& p : kPeople) {
            TRecordData r;
            r.name = p.name;
            r.bMale = p.male;
            r.date[0] = static_cast<int16_t>(p.year);
            r.date[1] = static_cast<int16_t>(p.month);
            r.date[2] = static_cast<int16_t>(p.day);
            r.date[3] = static_cast<int16_t>(p.hour);
            r.bLunar = p.lunar;
            r.className = p.className;
            r.addrName = p.place;
            r.iProv = static_cast<int16_t>(p.prov);
            r.remarkFile = std::string(p.name) + "_file";
            // The database column alone never counts as the remark.
            r.remarkText = "数据库里的评语";
            ASSERT_GT(store.AddRecord(&r), 0);
            if (p.remark) dir.writeFile("Terav_f/" + r.remarkFile + ".rtf", p.remark);
        }
        ASSERT_TRUE(store.DeleteRecord(4));
    }
    std::vector<int> search(const TSearchCondition& c) {
        std::vector<int> ids{99};
        store.Search(c, ids);
        return ids;
    }
    std::vector<int> fuzzy(std::vector<std::string> words) {
        std::vector<int> ids{99};
        store.FuzzySearch(words, ids);
        return ids;
    }
    TempAppDir dir;
    MRecordBase store;
};

using Ids = std::vector<int>;

TEST_F(CaseSearchTest, ConditionSearch) {
    auto cond = [](auto set) {
        TSearchCondition c;
        set(c);
        return c;
    };
    struct Row {
        const char* what;
        TSearchCondition c;
        Ids expected;
    };
    const Row rows[] = {
        {"nothing switched on finds all but the deleted", TSearchCondition{}, {1, 2, 3, 5, 6, 7, 8, 9}},
        {"equal name ignores ASCII case", cond([](auto& c) { c.nameMode = 2; c.name = "abc"; }), {1, 9}},
        {"contained name is case-sensitive", cond([](auto& c) { c.nameMode = 1; c.name = "abc"; }), {9}},
        {"contained name", cond([](auto& c) { c.nameMode = 1; c.name = "ABC"; }), {1, 2}},
        {"a mode of 0 ignores the kept name", cond([](auto& c) { c.nameMode = 0; c.name = "张"; }),
         {1, 2, 3, 5, 6, 7, 8, 9}},
        {"equal category", cond([](auto& c) { c.classMode = 2; c.className = "同学"; }), {2, 8}},
        {"contained category", cond([](auto& c) { c.classMode = 1; c.className = "家"; }), {1, 6, 7, 9}},
        {"women", cond([](auto& c) { c.bSex = 1; c.bMale = 0; }), {2, 5, 7, 8}},
        {"years are the stored ones, both ends included",
         cond([](auto& c) { c.bYear = 1; c.yearFrom = -120; c.yearTo = 1985; }), {3, 5, 6, 9}},
        {"province", cond([](auto& c) { c.iProv = 0; }), {2, 3}},
        {"remark file text only", cond([](auto& c) { c.bRemark = 1; c.remark = "评语"; }), {}},
        {"remark file", cond([](auto& c) { c.bRemark = 1; c.remark = "张三"; }), {5}},
        {"all tests together", cond([](auto& c) {
             c.nameMode = 1; c.name = "张"; c.bSex = 1; c.bMale = 1; c.bYear = 1; c.yearFrom = 1980;
             c.yearTo = 1990; c.bRemark = 1; c.remark = "男";
         }), {3}},
    };
    for (const Row& r : rows) EXPECT_EQ(search(r.c), r.expected) << r.what;
}

// A remark file read by one search and changed afterwards is read again by the next.
TEST_F(CaseSearchTest, ChangedRemarkFileIsReadAgain) {
    TSearchCondition c;
    c.bRemark = 1;
    c.remark = "张三";
    EXPECT_EQ(search(c), Ids{5});
    dir.writeFile("Terav_f/李四_file.rtf", "别的评语");
    EXPECT_EQ(search(c), Ids{});
    EXPECT_EQ(fuzzy({"别的"}), Ids{5});
    std::filesystem::remove(dir.path() + "Terav_f/李四_file.rtf");
    EXPECT_EQ(fuzzy({"别的"}), Ids{});
}

// Kept texts stand only while the watch on the remark folder vouches for them: a rewrite that keeps
// the file's size and time, a file that appears, and a folder swapped for another are all seen.
TEST_F(CaseSearchTest, RemarkChangesThatKeepSizeAndTimeAreSeen) {
    EXPECT_EQ(fuzzy({"张三的朋友"}), Ids{5});
    ASSERT_NO_FATAL_FAILURE(RewriteKeepingSizeAndTimes(dir, "Terav_f/李四_file.rtf", "王五的朋友"));
    EXPECT_EQ(fuzzy({"张三的朋友"}), Ids{});
    EXPECT_EQ(fuzzy({"王五的朋友"}), Ids{5});

    EXPECT_EQ(fuzzy({"新写的"}), Ids{});
    dir.writeFile("Terav_f/xABC_file.rtf", "新写的评语");
    EXPECT_EQ(fuzzy({"新写的"}), Ids{2});

    std::filesystem::rename(dir.path() + "Terav_f", dir.path() + "old_f");
    std::filesystem::create_directory(dir.path() + "Terav_f");
    dir.writeFile("Terav_f/赵六_file.rtf", "新写的");
    EXPECT_EQ(fuzzy({"新写的"}), Ids{8});
    EXPECT_EQ(fuzzy({"王五的朋友"}), Ids{});
}

// What one run learned about the remark files answers the next run's searches without reading a file,
// as long as the file is unchanged; the answer is always the file's text, whatever the column holds.
TEST_F(CaseSearchTest, RemarkTextsKeptBetweenRuns) {
    ClockAt clock;
    auto sql = [&](const char* statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.dat("Terav.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
        sqlite3_close(db);
    };
    // Case 1's column holds its file's text, as the program saves them (CR LF in the column).
    dir.writeFile("Terav_f/ABC_file.rtf", "{\\rtf1\\ansicpg936 \\'d0\\'d4\\'b8\\'f1\\'bf\\'aa\\'c0\\'ca\\par "
                                          "\\'cf\\'b2\\'bb\\'b6\\'b6\\'c1\\'ca\\'e9\\par}");
    sql("update case_data set remarkText='性格开朗\r\n喜欢读书' where id=1;");
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::pair<std::string, Ids>> searches;
        unsigned long long filesRead;
    };
    const Step steps[] = {
        {"the first run reads the four files", [] {}, {{"喜欢", {1}}, {"朋友", {5}}, {"男生", {3}}}, 4},
        {"the next run reads none", [] {}, {{"喜欢", {1}}, {"朋友", {5}}, {"男生", {3}}}, 0},
        // The kept text is the file's own, whatever the column says.
        {"a column changed apart from its file", [&] { sql("update case_data set remarkText='换了' where id=1;"); },
         {{"换了", {}}, {"喜欢", {1}}}, 0},
        {"a file rewritten with its size and times kept",
         [&] { RewriteKeepingSizeAndTimes(dir, "Terav_f/李四_file.rtf", "王五的朋友"); },
         {{"张三的朋友", {}}, {"王五的朋友", {5}}}, 1},
        {"a file removed", [&] { std::filesystem::remove(dir.path() + "Terav_f/张三_file.rtf"); }, {{"男生", {}}}, 0},
        {"a damaged kept file is passed over", [&] { dir.writeFile("dat/Terav_f.db", "SQLite format 3 damaged"); },
         {{"喜欢", {1}}, {"王五的朋友", {5}}}, 3},
        {"two cases name one file, one column is its text",
         [&] {
             sql("update case_data set remarkFile='ABC_file', remarkText='别的' where id=9;");
             sql("update case_data set remarkText='性格开朗\r\n喜欢读书' where id=1;");
         },
         {{"喜欢", {1, 9}}, {"别的", {}}}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        MRecordBase run;  // a new run of the program
        ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
        for (const auto& [word, expected] : step.searches) {
            TSearchCondition c;
            c.bRemark = 1;
            c.remark = word;
            std::vector<int> ids;
            run.Search(c, ids);
            EXPECT_EQ(ids, expected) << word;
            run.FuzzySearch({word}, ids);
            EXPECT_EQ(ids, expected) << word;
        }
        EXPECT_EQ(run.RemarkFilesRead(), step.filesRead);
    }

    // Files changed within the file system's clock tick before they were read are read again.
    dir.writeFile("Terav_f/赵六_file.rtf", "1991");
    struct stat written;
    ASSERT_EQ(::stat((dir.path() + "Terav_f/赵六_file.rtf").c_str(), &written), 0);
    const ClockAt justAfter(static_cast<int64_t>(written.st_ctim.tv_sec) * 1'000'000'000LL + written.st_ctim.tv_nsec +
                            1'000'000'000LL);
    for (int k = 0; k < 2; ++k) {
        MRecordBase run;
        ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
        std::vector<int> ids;
        run.FuzzySearch({"1991"}, ids);
        EXPECT_EQ(ids, Ids{8});
        EXPECT_EQ(run.RemarkFilesRead(), 1u) << "run " << k;
    }
}

// The searched fields are read from each row as a full load reads them, also from rows another
// program wrote: texts in GBK, numbers as texts, NULLs, malformed and out-of-range values.
TEST_F(CaseSearchTest, SearchedFieldsMatchTheFullLoad) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.dat("Terav.db").c_str(), &db), SQLITE_OK);
    const char* const rows[] = {
        "(20, cast(X'D5C5C8FD' as text), '1', NULL, '1990', '5  12 3', '1', '-3 2', NULL, '', NULL)",
        // 200 characters of place, cut to 300 GBK bytes.
        "(21, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 2, '', 'abc', '', '0', '40', replace(hex(zeroblob(200)), '00', '北'), "
        "'', 'x')",
        "(22, '王五', NULL, '家人', 5000000000, ' 7 8', NULL, NULL, '福州', '', ' ')",
        "(23, 'éééééé', 'abc', cast(X'BCD2C8CB' as text), 3000000000, '12 31 23 59', '0 0', '3 7 1 2', '', '', 'y')",
        "(24, NULL, 1.5, '同学', -2, '2 3', '', 'x', '', '', '')",
    };
    for (const char* row : rows) {
        const std::string sql = std::string("insert into case_data(id,name,sex,className,dateY,dateNum,dateStyle,"
                                            "addrInd,addrName,addrNum,remarkFile) values ") + row + ";";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << row;
    }
    ASSERT_EQ(sqlite3_exec(db, "update case_extra set primaryId=24;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);

    // Twice: read from the file, then from what the first pass kept.
    for (int pass = 0; pass < 2; ++pass) {
        // Compared once the read is over: the store is not used while it reads.
        std::vector<TRecordData> read;
        ASSERT_TRUE(store.ReadSearchedRecords([&](const TRecordData& got) {
            read.push_back(got);
            return true;
        }));
        EXPECT_EQ(read.size(), 13u);
        for (const TRecordData& got : read) {
            TRecordData full;
            EXPECT_TRUE(store.LoadRecord(got.id, &full)) << got.id;
            const std::string where = "pass " + std::to_string(pass) + " id " + std::to_string(got.id);
            EXPECT_EQ(got.name, full.name) << where;
            EXPECT_EQ(got.bMale, full.bMale) << where;
            EXPECT_EQ(got.className, full.className) << where;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(got.date[k], full.date[k]) << where << " date " << k;
            EXPECT_EQ(got.iProv, full.iProv) << where;
            EXPECT_EQ(got.addrName, full.addrName) << where;
            EXPECT_EQ(got.remarkFile, full.remarkFile) << where;
        }
    }
    EXPECT_EQ(fuzzy({"张三", "1990"}), Ids{20});  // the GBK name, read as UTF-8
}

// Another program's file whose case columns have no declared type keeps numbers typed as names,
// categories, places and stems as integers: the searches read them as the full load does, as text.
TEST(CaseSearchUntyped, DigitsStoredAsIntegersAreSearchedAsText) {
    TempAppDir dir;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.dat("Terav.db").c_str(), &db), SQLITE_OK);
    const char* const tables =
        "create table case_data(id integer primary key,name,sex,className,dateY,dateNum,dateStyle,addrInd,addrName,"
        "addrNum,remarkFile,tag1,tag2,remarkText);"
        "create table case_extra(PlatformId,verCode,primaryId,className,baseType);"
        "insert into case_extra values (0,1000,1,'家人','birthData');"
        "insert into case_data values (1,12345,1,777,1990,'5 1 8 0','0 0',3,8888,'116.4 39.9 8',4242,0,' ',5555);";
    ASSERT_EQ(sqlite3_exec(db, tables, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    dir.writeFile("Terav_f/4242.rtf", "文件里的字");
    MRecordBase store;
    ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
    TRecordData full;
    ASSERT_TRUE(store.LoadRecord(1, &full));
    ASSERT_EQ(full.name, "12345");
    ASSERT_EQ(full.iProv, 3);
    std::vector<TRecordData> read;
    ASSERT_TRUE(store.ReadSearchedRecords([&](const TRecordData& got) {
        read.push_back(got);
        return true;
    }, true));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, full.name);
    EXPECT_EQ(read[0].className, full.className);
    EXPECT_EQ(read[0].iProv, full.iProv);
    EXPECT_EQ(read[0].addrName, full.addrName);
    EXPECT_EQ(read[0].remarkFile, full.remarkFile);
    EXPECT_EQ(read[0].remarkText, full.remarkText);

    struct Row {
        const char* what;
        TSearchCondition condition;
    };
    TSearchCondition byName, byClass, byProvince, byRemark;
    byName.nameMode = 1;
    byName.name = "234";
    byClass.classMode = 2;
    byClass.className = "777";
    byProvince.iProv = 3;
    byRemark.bRemark = 1;
    byRemark.remark = "文件里";
    for (const Row& row : {Row{"name", byName}, Row{"category", byClass}, Row{"province", byProvince},
                           Row{"remark file named by digits", byRemark}}) {
        std::vector<int> ids;
        EXPECT_TRUE(store.Search(row.condition, ids)) << row.what;
        EXPECT_EQ(ids, std::vector<int>{1}) << row.what;
    }
    for (const char* word : {"12345", "777", "8888", "文件里的字"}) {
        std::vector<int> ids;
        EXPECT_TRUE(store.FuzzySearch({word}, ids)) << word;
        EXPECT_EQ(ids, std::vector<int>{1}) << word;
    }
}

// What one search kept is not used once the file changed: through the store, through another
// connection, or by another file put in its place.
TEST_F(CaseSearchTest, KeptRowsFollowEveryChange) {
    EXPECT_EQ(fuzzy({"李四"}), Ids{5});
    TRecordData r;
    ASSERT_TRUE(store.LoadRecord(5, &r));
    r.name = "李四四";
    ASSERT_TRUE(store.UpdateRecord(5, &r));
    EXPECT_EQ(fuzzy({"李四四"}), Ids{5});
    ASSERT_TRUE(store.DeleteRecord(5));
    EXPECT_EQ(fuzzy({"李四"}), Ids{});
    r.name = "李四";
    ASSERT_GT(store.AddRecord(&r), 0);
    EXPECT_EQ(fuzzy({"李四"}), Ids{10});

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.dat("Terav.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "update case_data set name='孙七' where id=9;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(fuzzy({"孙七"}), Ids{9});

    // A copy changed apart from the store and renamed over the live file.
    std::filesystem::copy_file(dir.dat("Terav.db"), dir.dat("copy.db"));
    ASSERT_EQ(sqlite3_open(dir.dat("copy.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "update case_data set name='周八' where id=9;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::filesystem::rename(dir.dat("copy.db"), dir.dat("Terav.db"));
    EXPECT_EQ(fuzzy({"周八"}), Ids{9});
    EXPECT_EQ(fuzzy({"孙七"}), Ids{});
}

// Enough cases for the rows to come in several blocks from the reading thread and for the remark
// files to be looked at by several threads: every case is read once and in order, a reader that
// stops early stops the read, and a file rewritten in place between runs is read again.
TEST(CaseSearchMany, RowsInBlocksAndFilesLookedAtSideBySide) {
    ClockAt clock;
    constexpr int kCases = 6000;  // more blocks than may wait between the threads
    TempAppDir dir;
    {
        MRecordBase store;
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0);
        std::vector<TRecordData> records(kCases);
        for (int i = 1; i <= kCases; ++i) {
            TRecordData& r = records[static_cast<size_t>(i - 1)];
            r.name = "名" + std::to_string(i);
            r.remarkFile = "r" + std::to_string(i);
            r.remarkText = "评语" + std::to_string(i) + "。";
            dir.writeFile("Terav_f/" + r.remarkFile + ".rtf", r.remarkText);
        }
        ASSERT_EQ(store.AddRecords(records), kCases);

        std::vector<int> ids;
        std::vector<std::string> names;
        ASSERT_TRUE(store.ReadSearchedRecords([&](const TRecordData& r) {
            ids.push_back(r.id);
            names.push_back(r.name);
            return true;
        }, true));
        ASSERT_EQ(ids.size(), static_cast<size_t>(kCases));
        for (int i = 1; i <= kCases; ++i) {
            EXPECT_EQ(ids[static_cast<size_t>(i - 1)], i);
            EXPECT_EQ(names[static_cast<size_t>(i - 1)], "名" + std::to_string(i));
        }
        int seen = 0;
        ASSERT_TRUE(store.ReadSearchedRecords([&](const TRecordData&) { return ++seen < 1500; }, true));
        EXPECT_EQ(seen, 1500);

        store.FuzzySearch({"评语2999。"}, ids);
        EXPECT_EQ(ids, Ids{2999});
        EXPECT_EQ(store.RemarkFilesRead(), static_cast<unsigned long long>(kCases));
        // Remarks tested side by side: every case found is in its place among the ids.
        for (const char first : {'1', '2'}) {
            SCOPED_TRACE(first);
            Ids expected;
            for (int i = 1; i <= kCases; ++i)
                if (std::to_string(i)[0] == first) expected.push_back(i);
            const std::string word = std::string("评语") + first;
            store.FuzzySearch({word}, ids);
            EXPECT_EQ(ids, expected);
            TSearchCondition byRemark;
            byRemark.bRemark = 1;
            byRemark.remark = word;
            store.Search(byRemark, ids);
            EXPECT_EQ(ids, expected);
        }
    }
    // Same size, same modification time.
    ASSERT_NO_FATAL_FAILURE(RewriteKeepingSizeAndTimes(dir, "Terav_f/r1234.rtf", "评语7777。"));
    MRecordBase run;
    ASSERT_EQ(run.Open(dir.dat("Terav.db"), false), 0);
    std::vector<int> ids;
    run.FuzzySearch({"评语7777。"}, ids);
    EXPECT_EQ(ids, Ids{1234});
    run.FuzzySearch({"评语1234。"}, ids);
    EXPECT_EQ(ids, Ids{});
    EXPECT_EQ(run.RemarkFilesRead(), 1u);
}

// A store of another program's making whose cases have these ids and whose extra row says the last id
// given out is storedLastId. Case k (in the order of the ids) is named 甲k or 乙k in turn, a man of the
// category 家人, and every third one's remark file holds 秘密.
void WriteStoreOfIds(const TempAppDir& dir, const std::vector<long long>& ids, long long storedLastId) {
    std::string statements =
        "create table case_data(id integer primary key,name char(20),sex integer,className char(20),dateY integer,"
        "dateNum char(30),dateStyle char(5),addrInd char(30),addrName varchar(150),addrNum char(40),remarkFile "
        "char(50),tag1 varchar(100),tag2 varchar(100),remarkText text);"
        "create table case_extra(PlatformId,verCode,primaryId,className,baseType);"
        "insert into case_extra values (0,1000," + std::to_string(storedLastId) + ",'家人','birthData');";
    for (size_t k = 0; k < ids.size(); ++k) {
        const std::string n = std::to_string(k);
        statements += "insert into case_data(id,name,sex,className,remarkFile,remarkText) values (" +
                      std::to_string(ids[k]) + ",'" + (k % 2 == 0 ? "甲" : "乙") + n + "',1,'家人','r" + n + "','栏目');";
        dir.writeFile("Terav_f/r" + n + ".rtf", (k % 3 == 0 ? "秘密" : "平常") + n);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.dat("Terav.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TSearchCondition RemarkCondition(const char* word) {
    TSearchCondition c;
    c.bRemark = 1;
    c.remark = word;
    return c;
}

// Stores whose ids reach far past their number of cases (another program's rows, or a last id stored
// so): every kind of search answers with the cases from id 1 to the last id, as the tree lists them.
// Each store is searched twice: by the store that read the remark files, and by one that starts from
// what the first kept of them.
TEST(CaseSearchIds, EveryKindOfSearchAnswersOnAnyIdTheStoreCanHold) {
    struct Row {
        const char* what;
        std::vector<long long> ids;
        long long storedLastId;
    };
    const Row rows[] = {
        {"ids reaching 2,000,000,000", {1, 2, 1999999999, 2000000000}, 2},
        {"a last id stored as 2,000,000,000", {1, 2, 3}, 2000000000},
        {"the largest id a case can have", {1, 2147483646, 2147483647}, 2147483647},
        {"ids of 0 and below beside them", {-7, -1, 0, 1, 2, 2000000000}, 0},
        {"the column's extremes", {INT64_MIN, 1, 5, INT64_MAX}, 5},
        {"a store of gaps", {3, 1000, 1000000, 300000000, 1500000000, 2000000000}, 2000000000},
    };
    ClockAt clock;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempAppDir dir;
        ASSERT_NO_FATAL_FAILURE(WriteStoreOfIds(dir, row.ids, row.storedLastId));
        // What each search finds among the cases the tree lists (ids 1 to the last id).
        Ids listed, named, secret, namedSecret, secondNamed;
        for (size_t k = 0; k < row.ids.size(); ++k) {
            if (row.ids[k] < 1 || row.ids[k] > INT_MAX) continue;
            const int id = static_cast<int>(row.ids[k]);
            listed.push_back(id);
            if (k % 2 == 0) named.push_back(id);
            if (k % 3 == 0) secret.push_back(id);
            if (k % 6 == 0) namedSecret.push_back(id);
            if (k == 1) secondNamed.push_back(id);
        }
        TSearchCondition byName, both = RemarkCondition("秘密"), sameName;
        byName.nameMode = both.nameMode = 1;
        byName.name = both.name = "甲";
        sameName.nameMode = 2;
        sameName.name = "乙1";
        for (const char* run : {"the first store", "a store starting from what it kept"}) {
            SCOPED_TRACE(run);
            MRecordBase store;
            ASSERT_EQ(store.Open(dir.dat("Terav.db"), false), 0) << store.lastMessage;
            const struct {
                const char* what;
                TSearchCondition condition;
                Ids expected;
            } conditions[] = {{"a name", byName, named},
                              {"the remark alone", RemarkCondition("秘密"), secret},
                              {"a name and the remark", both, namedSecret},
                              {"the same name", sameName, secondNamed}};
            for (const auto& c : conditions) {
                Ids ids{99};
                EXPECT_TRUE(store.Search(c.condition, ids)) << c.what << ": " << store.lastMessage;
                EXPECT_EQ(ids, c.expected) << c.what;
            }
            const struct {
                std::vector<std::string> words;
                Ids expected;
            } keywords[] = {{{"秘密"}, secret}, {{"甲", "秘密"}, namedSecret}, {{"男", "家人"}, listed}};
            for (const auto& k : keywords) {
                Ids ids{99};
                EXPECT_TRUE(store.FuzzySearch(k.words, ids)) << k.words[0] << ": " << store.lastMessage;
                EXPECT_EQ(ids, k.expected) << k.words[0];
            }
            // The read of every case 命盘查找 casts from.
            Ids read;
            EXPECT_TRUE(store.ReadRecords(TCaseIds::Oldest(), [&](const TRecordData& r) {
                read.push_back(r.id);
                return true;
            })) << store.lastMessage;
            EXPECT_EQ(read, listed);
        }
    }
}

// A search's memory follows the cases, never the largest id: in a process allowed only a little more
// address space than it has, the remark searches over a few cases whose ids reach 2,000,000,000 answer,
// from what an earlier run kept of the remark files (none read again). Where a sanitizer keeps its
// shadow in the address space the bound cannot be set.
TEST(CaseSearchIds, TheMemoryOfASearchFollowsTheCasesNotTheLargestId) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow takes the address space";
#else
    ClockAt clock;
    TempAppDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteStoreOfIds(dir, {1, 2, 2000000000}, 2000000000));
    {
        MRecordBase earlier;
        ASSERT_EQ(earlier.Open(dir.dat("Terav.db"), false), 0);
        Ids ids;
        ASSERT_TRUE(earlier.FuzzySearch({"秘密"}, ids)) << earlier.lastMessage;
        ASSERT_EQ(ids, Ids{1});
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto searchInChild = [&] {
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1) std::exit(2);
        std::fclose(statm);
        const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
        const rlimit limit{room, room};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) std::exit(3);
        MRecordBase run;
        if (run.Open(dir.dat("Terav.db"), false) != 0) std::exit(4);
        Ids byKeyword, byRemark;
        const bool answered = run.FuzzySearch({"平常"}, byKeyword) && run.Search(RemarkCondition("平常"), byRemark);
        std::fprintf(stderr, "%s; %llu remark files read\n", run.lastMessage.c_str(), run.RemarkFilesRead());
        std::exit(answered && byKeyword == Ids{2, 2000000000} && byRemark == byKeyword && run.RemarkFilesRead() == 0 ? 0 : 1);
    };
    EXPECT_EXIT(searchInChild(), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(CaseSearchTest, KeywordSearch) {
    struct Row {
        std::vector<std::string> words;
        Ids expected;
    };
    const Row rows[] = {
        // Every man of 1990, and a woman whose place holds 男 (the deleted man is not found).
        {{"男", "1990年"}, {1}},
        {{"男", "0年"}, {1, 5, 6}},
        // 1日 also matches the 11th, 21st and 31st; 2月 also December.
        {{"1日"}, {1, 2, 3, 5}},
        {{"2月"}, {2, 3, 7}},
        // Surname and full name in the name field only: the field takes one keyword.
        {{"张", "张三"}, {}},
        {{"张三", "张"}, {}},
        // The hour by its branch name only; a digit never matches the hour field.
        {{"辰"}, {1, 5, 9}},
        {{"子时"}, {2, 3}},
        {{"22"}, {}},
        // The remark is a field of its own; a case without a remark file can match in others.
        {{"赵六", "1990"}, {8}},
        {{"1990", "女"}, {2, 7, 8}},
        // A repeated keyword needs two fields.
        {{"男", "男"}, {3}},
    };
    for (const Row& r : rows) {
        std::string shown;
        for (const auto& w : r.words) shown += w + " ";
        EXPECT_EQ(fuzzy(r.words), r.expected) << shown;
    }
}

TEST(CaseSearchHelpers, DoubleHourAndKeywords) {
    const std::pair<int, int> hours[] = {{23, 1}, {0, 1}, {1, 2}, {2, 2}, {7, 5}, {8, 5}, {21, 0}, {22, 0}};
    for (auto [h, branch] : hours) EXPECT_EQ(case_search::DoubleHourBranch(h), branch) << h;

    std::vector<std::string> words{"old"};
    SplitKeywords("  张  1990 ", words);
    EXPECT_EQ(words, (std::vector<std::string>{"张", "1990"}));
    SplitKeywords("张　三 ", words);  // the full-width blank is an ordinary character
    EXPECT_EQ(words, (std::vector<std::string>{"张　三"}));
    SplitKeywords("   ", words);
    EXPECT_TRUE(words.empty());
}

TEST(CaseSearchFields, RecordToFields) {
    TRecordData r;
    r.name = "甲";
    r.bMale = 0;
    r.addrName = "福州";
    r.className = "家人";
    r.date[0] = -5;
    r.date[1] = 12;
    r.date[2] = 1;
    r.date[3] = 23;
    std::vector<std::string> f{"x"};
    MRecordBase::RecordToFields(r, f);
    EXPECT_EQ(f, (std::vector<std::string>{"甲", "女", "福州", "家人", "-5年", "12月", "1日", "子时"}));
}

}  // namespace
