// The condition search and the keyword search of the store, over a small set of cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "cases/CaseSearch.h"
#include "cases/CaseStore.h"
#include "tests/support/TempAppDir.h"

namespace {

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
        ASSERT_EQ(store.Open(dir.dat("Terav.db"), nullptr, false), 0);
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
