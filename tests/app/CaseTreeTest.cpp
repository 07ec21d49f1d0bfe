// Pinyin converter, surname keys, node captions and the sorted insertion of the case tree.
#include <gtest/gtest.h>

#include "app/CaseTree.h"
#include "app/Pinyin.h"
#include "platform/Text.h"

namespace {
std::string gbk(const std::string& utf8) { return text::utf8ToGbk(utf8); }
}  // namespace

// Cases from the converter's description: every character, kept or dropped, leaves one blank.
TEST(Pinyin, ToPinyin) {
    const struct {
        std::string in;
        int flags;
        std::string out;
    } rows[] = {
        {gbk("王国"), 0, "W G "},
        {gbk("王国"), 1, "Wang Guo "},
        {"A-1", 0, "A  1 "},
        {"A-1", 4, "A - 1 "},
        {"\xA3\xC1\xA3\xB3", 0, "A 3 "},  // full-width A and 3
        {"\xA3\xA1", 0, " "},             // full-width !
        {"\xA3\xA1", 4, "! "},
        {"\xA2\xD9", 0, "1 "},   // circled one
        {"\xA2\xFC", 0, "12 "},  // Roman twelve
        {"\xA6\xC2", 0, "B "},   // beta
        {"\xA6\xB7", 0, "PS "},  // Psi
        {"\xA6\xA8", 1, "TH "},  // Theta
        {"\xA1\xA1", 0, " "},    // ideographic space: no reading
        {"\xA1\xA1", 2, "? "},
        {"a\x81", 0, "a  "},     // a trailing lead byte is a single byte
        {"a\x81", 4, "a \x81 "},
        {"", 1, ""},
        {gbk("王"), -1, ""},
    };
    ImCode im;
    for (const auto& r : rows) EXPECT_EQ(im.ToPinyin(r.in, r.flags), r.out) << r.flags << " " << text::gbkToUtf8(r.in);

    // Sample rows of the table, and its size (every GBK ideograph with a Unihan reading).
    const struct {
        const char* ch;
        const char* syllable;
    } samples[] = {{"阿", "A"}, {"国", "Guo"}, {"李", "Li"}, {"王", "Wang"}, {"张", "Zhang"}, {"中", "Zhong"}, {"略", "Lve"}};
    for (const auto& s : samples) EXPECT_EQ(im.ToPinyin(gbk(s.ch), 1), std::string(s.syllable) + " ") << s.ch;
    EXPECT_EQ(pinyin_data::PinyinIndexNonZero, 20901);
}

// Surname keys: capital initial x 1000 + the rank in the surname list, by character.
TEST(CaseTree, NameKeys) {
    ImCode im;
    const struct {
        const char* name;
        int key;
    } rows[] = {{"赵一", 90001}, {"李四", 76004}, {"王五", 87008}, {"张三", 90024}, {"陈", 67010},
                {"刘", 76249},   {"尹", 89100},   {"辛", 88254},   {"帅", 83434},  {"abc", 97000},
                {"Abc", 65000},  {"杜", 68127},   {"钟", 90147}, {"", 0}};
    for (const auto& r : rows) EXPECT_EQ(case_tree::NameKey(r.name, im), r.key) << r.name;
    // A character outside the list comes first within its letter.
    EXPECT_EQ(case_tree::NameKey("赟", im) % 1000, 0);
}

TEST(CaseTree, NodeCaptions) {
    TRecordData r;
    r.name = "甲乙";
    r.date[0] = 1990, r.date[1] = 5, r.date[2] = 1, r.date[3] = 8, r.date[4] = 5;
    EXPECT_EQ(case_tree::MakeNodeCaption(r), "甲乙      公1990-05-01 08:05");
    r.name = "某某某某某";
    r.bLunar = 1;
    r.bLeap = 1;
    r.date[0] = 0;
    EXPECT_EQ(case_tree::MakeNodeCaption(r), "某某某某某  农闰-001-05-01 08:05");
}

// Ties: same time by ascending surname key, same surname key by the later birth first, equal in
// both after the ones already there.
TEST(CaseTree, SortedInsertionTies) {
    auto item = [](int id, double t, int n) {
        TCusTreeItem e;
        e.id = id;
        e.timeKey = t;
        e.nameKey = n;
        return e;
    };
    auto ids = [](const std::vector<TCusTreeItem>& l) {
        std::vector<int> out;
        for (const auto& e : l) out.push_back(e.id);
        return out;
    };
    const std::vector<TCusTreeItem> input = {item(1, 10, 500), item(2, 20, 300), item(3, 10, 100), item(4, 30, 300),
                                             item(5, 10, 500), item(6, 20, 300), item(7, 5, 900)};
    const struct {
        int sort;
        std::vector<int> order;
    } rows[] = {
        {case_tree::TimeDescending, {4, 2, 6, 3, 1, 5, 7}},
        {case_tree::TimeAscending, {7, 3, 1, 5, 2, 6, 4}},
        {case_tree::SurnameAscending, {3, 4, 2, 6, 1, 5, 7}},
        {case_tree::SurnameDescending, {7, 1, 5, 4, 2, 6, 3}},
    };
    for (const auto& r : rows) {
        std::vector<TCusTreeItem> list;
        for (const auto& e : input) case_tree::InsertTreeItemSorted(e, list, r.sort);
        EXPECT_EQ(ids(list), r.order) << "sort " << r.sort;
    }
}
