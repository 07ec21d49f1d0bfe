/*
 * Tests the basic functions scripts call: output, numbers and line breaks, byte-exact text
 * comparison, input boxes through a fake dialog and random numbers. The name-to-code lookups and
 * the ten-god codes are called directly. The lookups take GBK bytes, as scripts hand names over.
 */
#include <memory>

#include "platform/Clock.h"
#include "platform/Text.h"
#include "script/ScriptApi.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/FakeUiDialogs.h"

using namespace scriptapi;
using BasicFunctionsTest = ScriptRunTest;

// 输出数字 writes an integer and a space. Non-integral numbers, unparsable strings and non-numbers
// give 0. 4294967297 (2^32 + 1) gives 1 and 2^31 gives -2147483648, so large values wrap.
TEST_F(BasicFunctionsTest, OutputFunctions) {
    struct Case {
        const char* code;
        const char* written;
    } cases[] = {
        {"输出()", "\r\n"},
        {"输出(nil)", "\r\n"},
        {"输出('')", "\r\n"},
        {"输出(12)", "12\r\n"},
        {"输出(1.5)", "1.5\r\n"},
        {"连接输出('a') 连接输出('b') 连接输出()", "ab"},
        {"输出数字(3.0)", "3 "},
        {"输出数字(3.5)", "0 "},
        {"输出数字('12')", "12 "},
        {"输出数字(' 12 ')", "12 "},
        {"输出数字('0x10')", "16 "},
        {"输出数字('1e2')", "100 "},
        {"输出数字('12abc')", "0 "},
        {"输出数字(nil) 输出数字(true) 输出数字({}) 输出数字()", "0 0 0 0 "},
        {"输出数字(4294967297)", "1 "},
        {"输出数字(2^31)", "-2147483648 "},
        {"输出数字(2^63)", "0 "},
        {"输出数字(-1)", "-1 "},
        {"换行(31) 换行(0) 换行(-2) 换行(62) 换行(-32)", ""},
        {"换行(32)", "\r\n"},
        {"换行(63)", "\r\n"},
        {"换行(2)", "\r\n\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(body(c.code), c.written) << c.code;

    std::string thirty;
    for (int i = 0; i < 30; ++i) thirty += "\r\n";
    // Thirty line breaks are built in a loop rather than written out in a case.
    EXPECT_EQ(body("换行(30)"), thirty);
}

// Equal only byte for byte: a trailing space or a change of letter case differs. A number equals
// its text, nil equals the empty string, and no arguments count as equal.
TEST_F(BasicFunctionsTest, TextComparisonIsByteExact) {
    struct Case {
        const char* args;
        const char* result;
    } cases[] = {
        {"'命宫', '命宫'", "true"}, {"'命宫', '命宫 '", "false"}, {"", "true"},
        {"1, '1'", "true"},         {"nil, ''", "true"},          {"'a', 'A'", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(body(std::string("输出(tostring(文字比较(") + c.args + ")))"), std::string(c.result) + "\r\n")
            << c.args;
    EXPECT_EQ(failure("文字比较('a', {})"), "t.lua:1: bad argument #2 to '文字比较' (string expected, got table)");
}

TEST_F(BasicFunctionsTest, InputBoxes) {
    auto fake = std::make_shared<FakeUiDialogs>();
    // The fake records each dialog and answers from inputAnswers, where nullopt stands for no
    // answer.
    setDialogs(fake);
    std::string hundredHan;
    for (int i = 0; i < 101; ++i) hundredHan += "命";

    struct Case {
        const char* fn;
        std::optional<std::string> typed;
        std::string result;
    } cases[] = {
        {"输入", std::nullopt, "[]"},
        {"输入", "", "[ ]"},
        {"输入", "天机", "[天机]"},
        {"输入", std::string(201, 'x'), "[" + std::string(200, 'x') + "]"},
        {"输入", hundredHan, "[" + hundredHan.substr(0, 300) + "]"},  // 100 characters = 200 GBK bytes
        {"输入数字", "12", "[12]"},
        {"输入数字", " -3 ", "[-3]"},
        {"输入数字", "1.5", "[0]"},
        {"输入数字", "abc", "[0]"},
        {"输入数字", "", "[0]"},
        {"输入数字", "99999999999", "[0]"},
        {"输入数字", std::nullopt, "[0]"},
    };
    // Empty input gives a single space. Text is cut to 200 GBK bytes: 201 x become 200, and 101
    // Han characters become 100, that is 300 UTF-8 bytes. Numbers that are not plain decimal, or
    // that overflow, give 0.
    for (const Case& c : cases) {
        fake->calls.clear();
        fake->inputAnswers = {c.typed};
        EXPECT_EQ(body(std::string("输出('[' .. ") + c.fn + "('你的问题') .. ']')"), c.result + "\r\n") << c.fn;
        // Each call opens exactly one dialog, with a fixed caption and the prompt padded by 13
        // spaces.
        ASSERT_EQ(fake->calls.size(), 1u);
        EXPECT_EQ(fake->calls[0].caption, "Orvane周易软件");
        EXPECT_EQ(fake->calls[0].text, "你的问题" + std::string(13, ' '));
    }
    setDialogs(nullptr);
}

TEST_F(BasicFunctionsTest, RandomNumbersFollowTheRuntimeGenerator) {
    // Seeding the application's generator makes the first two values fixed. The loop then checks
    // that 20000 draws are integers from 0 to 9999999.
    appRandom().seed(1);
    EXPECT_EQ(body("输出数字(随机数()) 输出数字(随机数())"), "4289383 6930886 ");
    EXPECT_EQ(body("for i = 1, 20000 do local r = 随机数() "
                   "if r < 0 or r > 9999999 or math.type(r) ~= 'integer' then 输出(r) end end"),
              "");
}

// Scripts hand their names over as GBK bytes.
TEST(ScriptLookups, NamesToCodes) {
    // Lookups take GBK bytes, so each UTF-8 name is converted first.
    auto gbk = [](const char* utf8) { return text::utf8ToGbk(utf8); };
    EXPECT_EQ(PalaceRoleOf(gbk("命宫"), 5), 0);
    EXPECT_EQ(PalaceRoleOf(gbk("父母"), 5), 11);
    // The second argument is what 身宫 returns; 身 and the empty name give 12 instead.
    EXPECT_EQ(PalaceRoleOf(gbk("身宫"), 5), 5);
    EXPECT_EQ(PalaceRoleOf(gbk("身"), 5), 12);
    EXPECT_EQ(PalaceRoleOf(gbk(""), 5), 12);
    EXPECT_EQ(HuaIndexOf(gbk("忌")), 3);
    EXPECT_EQ(HuaIndexOf(gbk("X")), 0);
    EXPECT_EQ(StarIdOf(gbk("紫微")), 1);
    EXPECT_EQ(StarIdOf(gbk("天刑")), 58);
    EXPECT_EQ(StarIdOf(gbk("咸池")), 64);
    // Empty and unknown star names give 65, one past 咸池 at 64.
    EXPECT_EQ(StarIdOf(gbk("")), 65);
    EXPECT_EQ(StarIdOf(gbk("X")), 65);
    EXPECT_EQ(BranchCodeOf(gbk("亥")), 0);
    EXPECT_EQ(BranchCodeOf(gbk("戌")), 11);
    EXPECT_EQ(BranchCodeOf(gbk("X")), 12);
    EXPECT_EQ(BrightnessCodeOf(gbk("庙")), 1);
    EXPECT_EQ(BrightnessCodeOf(gbk("陷")), 5);
    EXPECT_EQ(BrightnessCodeOf(gbk("")), 6);
    EXPECT_EQ(LayerIndexOf(gbk("年")), 2);
    EXPECT_EQ(LayerIndexOf(gbk("X")), 3);
    // NameAt wraps the index, so -1 reads 壬 and 13 reads 子.
    EXPECT_STREQ(NameAt(StemNames, -1), "壬");
    EXPECT_STREQ(NameAt(BranchNames, 13), "子");
}

TEST(ScriptLookups, TenGods) {
    struct Case {
        const char* day;
        const char* stem;
        int god;
    } cases[] = {
        {"甲", "丙", 2}, {"甲", "辛", 7}, {"甲", "癸", 9}, {"甲", "甲", 0}, {"乙", "甲", 1}, {"乙", "丙", 3},
        {"乙", "庚", 7}, {"乙", "丁", 2}, {"乙", "戊", 5}, {"乙", "己", 4}, {"癸", "甲", 3}, {"癸", "壬", 1},
        {"癸", "庚", 9}, {"癸", "辛", 8}, {"癸", "癸", 0}, {"丙", "壬", 6}, {"丁", "壬", 7},
    };
    auto code = [](const char* name) {
        for (int i = 0; i < 10; ++i)
            if (std::string(StemNames[i]) == name) return i;
        return -1;
    };
    // TenGodCode takes the stem first and the day stem second; each name is turned into its index
    // in StemNames.
    for (const Case& c : cases) EXPECT_EQ(TenGodCode(code(c.stem), code(c.day)), c.god) << c.day << c.stem;
    // 11 reduces to 1, the same as the day stem, so the code is 0 as for 甲 against 甲.
    EXPECT_EQ(TenGodCode(11, 1), 0);  // codes are taken mod 10
}
