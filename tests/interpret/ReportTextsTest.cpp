#include <gtest/gtest.h>

#include <set>

#include "interpret/ReportTexts.h"
#include "platform/Text.h"

namespace {

const char* const kStems[] = {"癸", "甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬"};
const char* const kAnimals[] = {"猪", "鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "犬"};

// A small resource in the stored layout, with the traps of exact key matching.
const char kInfo[] =
    "[1]\r\n"
    "一号第一行\r\n"
    "\r\n"
    "一号第三行\r\n"
    "[end]\r\n"
    "\r\n"
    "[10]\r\n"
    "十号\r\n"
    "[end]\r\n"
    "[30]\r\n"
    "[end]\r\n"
    "[1-6] \r\n"
    "带空格的键\r\n"
    "[end]\r\n"
    "[Ab]\r\n"
    "大小写\r\n"
    "[end]\r\n"
    "[1]\r\n"
    "重复的键\r\n"
    "[end]\r\n"
    "[last]\r\n"
    "没有结尾行\r\n"
    "末行";

}  // namespace

TEST(ReportTexts, InfoSectionMatchesKeysExactly) {
    struct Case {
        const char* key;
        const char* body;
    } cases[] = {
        {"[1]", "一号第一行\r\n\r\n一号第三行\r\n"},  // first section wins, empty line kept
        {"[10]", "十号\r\n"},
        {"[30]", ""},                           // present but empty
        {"[1-6]", ""},                          // the stored key has a trailing blank
        {"[1-6] ", "带空格的键\r\n"},
        {"[ab]", ""},                           // case counts
        {"[Ab]", "大小写\r\n"},
        {"[last]", "没有结尾行\r\n末行\r\n"},    // runs to the end of the text
        {"[99]", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(InfoSection(kInfo, c.key), c.body);
    }
    // Line breaks written as "\n" read the same.
    EXPECT_EQ(InfoSection("[2]\nA\n\nB\n[end]\n", "[2]"), "A\r\n\r\nB\r\n");
}

TEST(ReportTexts, ResourcesByNameWithoutCase) {
    EXPECT_FALSE(TextResource("numbered").empty());
    EXPECT_EQ(TextResource("NUMBERED").data(), TextResource("numbered").data());
    EXPECT_TRUE(TextResource("nothing").empty());
    std::string text = "stale";
    LoadInfoText("nothing", "[1]", &text);
    EXPECT_EQ(text, "");
}

TEST(ReportTexts, MingxianLinesAreTrimmedAndCounted) {
    // Blank, one-byte and control-only lines never count; the key line is found trimmed.
    std::vector<std::string> lines = {
        "[Other]", "别的一", "[end]",
        "  [TaiYang] \t",
        "凡甲年生人，第一行。 ",
        "",
        "x",
        " \t ",
        "\t凡乙",
        "乙",
        "====",
        "[end]",
        "凡丙年生人，不属于本段。",
    };
    struct Case {
        int n;
        const char* line;
    } cases[] = {
        {1, "凡甲年生人，第一行。"},
        {2, "凡乙"},  // short texts are the caller's to drop
        {3, "乙"},    // one character is two bytes and counts
        {4, "===="},
        {5, ""},      // "[end]" stops the count
        {0, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ReadMingxianLine(lines, "TaiYang", c.n), c.line);
    }
    EXPECT_EQ(ReadMingxianLine(lines, "Other", 1), "别的一");
    EXPECT_EQ(ReadMingxianLine(lines, "TaiYin", 1), "");
    EXPECT_EQ(ReadMingxianLine(lines, "taiyang", 1), "");
}

TEST(ReportTexts, NumberedTextsOfTheNatalReport) {
    EXPECT_EQ(NumberedText(159), "雇家之犬。一生好行善，初年平平，末年兴旺。");
    EXPECT_EQ(NumberedText(99), "");
    EXPECT_EQ(NumberedText(1030), "");

    auto ids = NumberedTextIds();
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size()) << "duplicate id";

    for (int c = 0; c < 60; ++c) {
        std::string t = NumberedText(text_ids::BirthYear + c);
        SCOPED_TRACE(c);
        EXPECT_GE(text::charCount(t), 21);
        EXPECT_LE(text::charCount(t), 65);
        // The image names the year's animal.
        EXPECT_NE(t.substr(0, 12).find(kAnimals[c % 12]), std::string::npos) << t;
        // Full-width text only: every character is a two-byte GBK character.
        EXPECT_EQ(text::gbkLength(t), 2 * text::charCount(t)) << t;
    }
    for (int s = 0; s < 10; ++s) {
        std::string t = NumberedText(text_ids::YearStem + s);
        SCOPED_TRACE(s);
        EXPECT_EQ(t.rfind(std::string(kStems[s]) + "年生人", 0), 0u) << t;
        EXPECT_GE(text::charCount(t), 95);
        EXPECT_LE(text::charCount(t), 161);
        EXPECT_EQ(text::gbkLength(t), 2 * text::charCount(t)) << t;
    }
}
