/*
 * Runs Lua scripts through the ScriptRunTest fixture and checks what they write and how they fail.
 * The cases cover source files in UTF-8, GBK and UTF-8 with a byte-order mark, strings that
 * scripts see as GBK bytes, and the Lua character-class table. They also cover the per-file
 * header, failure messages, globals across Reset, C++ exceptions turned into script errors, the
 * copies the machine keeps of its data, the interrupt check and the refusal of os.exit.
 */
#include <cctype>
#include <climits>
#include <stdexcept>

#include <lua.hpp>

#include "platform/Text.h"
#include "script/ScriptApi.h"
#include "tests/script/ScriptTestSupport.h"

// Declared here so the test reads the character-class table that is actually linked in, not a copy
// of its own.
extern const unsigned char luai_ctype_[UCHAR_MAX + 2];

using LuaMachineTest = ScriptRunTest;

// If our character-class table is ever lost at link time, Chinese names stop being identifiers and
// every one of these fails to load.
TEST_F(LuaMachineTest, ChineseNamesInGbkAndUtf8Files) {
    const std::string code = "local 乗乕丂 = 7 输出(乗乕丂)";
    // The GBK form puts ASCII bytes inside multibyte characters, so a lexer that read byte by byte
    // would see an escape, a bracket and an at sign in the middle of a name.
    const std::string gbk = text::utf8ToGbk(code);
    // 乗乕丂 are GBK characters whose second bytes are '\', '[' and '@'.
    ASSERT_NE(gbk.find("\x81\x5C\x81\x5B\x81\x40"), std::string::npos);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"utf-8", code},
        {"gbk", gbk},
        {"utf-8 with mark", "\xEF\xBB\xBF" + code},
    };
    // Each encoding must load, run and write 7 after the header for 乗.lua, so the GBK source, the
    // mark and the raw UTF-8 all reach the same names.
    for (const Case& c : cases) {
        EXPECT_TRUE(runBytes(c.bytes, "乗.lua")) << c.what << ": " << output();
        EXPECT_EQ(output(), headerOf("乗.lua") + "7\r\n") << c.what;
    }
    EXPECT_EQ(body("local 变量 = 1 输出(变量 + 1)"), "2\r\n");
}

// Scripts written for GBK cut and measure Chinese text by GBK bytes, whatever the file's encoding.
TEST_F(LuaMachineTest, ScriptsSeeGbkBytes) {
    struct Case {
        const char* code;
        const char* written;
    } cases[] = {
        {"输出数字(string.len('命宫')) 输出数字(#'命宫')", "4 4 "},
        {"输出(string.sub('命宫', 1, 2))", "命\r\n"},
        {"输出(string.byte('命', 1))", "195\r\n"},  // 命 = C3 FC
        {"输出('乗n' .. '乗\\n')", "乗n乗\n\r\n"},  // a second byte '\' is no escape
        {"输出([[乗]] .. \"[乕]\")", "乗[乕]\r\n"},
        {"乗乕 = {} 乗乕.丂 = '丂' 输出(乗乕.丂)", "丂\r\n"},
        {"-- 注释 乗\n输出('x')", "x\r\n"},
        {"输出(姓名 and 'y')", "y\r\n"},
    };
    // 命宫 is six bytes in the UTF-8 source but string.len gives 4, two GBK bytes per character, and
    // string.byte gives the GBK lead byte.
    for (const Case& c : cases) EXPECT_EQ(body(c.code), c.written) << c.code;
    // The same text from a GBK file.
    EXPECT_TRUE(runBytes(text::utf8ToGbk("输出(string.len('乗乕丂'))")));
    // Three characters at two GBK bytes each give 6, the same as from a UTF-8 file.
    EXPECT_EQ(output(), headerOf("t.lua") + "6\r\n");
    // Messages name the script's own names.
    EXPECT_EQ(failure("乗()"), "t.lua:1: attempt to call a nil value (global '乗')");
}

// Bytes below 0x80 must carry the stock Lua classes built here from the C ctype functions, and
// every high byte must be a letter and nothing else, so GBK and UTF-8 bytes can form identifiers.
TEST(LuaCharacterClasses, AsciiAsStockAndHighBytesAsLetters) {
    for (int c = 0; c <= UCHAR_MAX; ++c) {
        unsigned char want = 0;
        if (c < 0x80) {
            if (std::isalpha(c) || c == '_') want |= 0x01;
            if (std::isdigit(c)) want |= 0x02;
            if (std::isprint(c)) want |= 0x04;
            if (std::isspace(c)) want |= 0x08;
            if (std::isxdigit(c)) want |= 0x10;
        } else {
            want = 0x01;
        }
        // Entry 0 stands before byte 0, so byte c sits at index c + 1.
        EXPECT_EQ(luai_ctype_[c + 1], want) << "byte " << c;
    }
    // The first entry, before byte 0, must have no class bits.
    EXPECT_EQ(luai_ctype_[0], 0);
}

// The cases show that return values and print write nothing; only the script's output functions
// reach the text.
TEST_F(LuaMachineTest, SuccessfulRunsShowOnlyWhatTheOutputFunctionsWrote) {
    struct Case {
        const char* code;
        const char* written;
    } cases[] = {
        {"", ""},
        {"return 1, 2", ""},
        {"print('x')", ""},
        {"输出('甲') 连接输出('乙')", "甲\r\n乙"},
    };
    for (const Case& c : cases) EXPECT_EQ(body(c.code), c.written) << c.code;

    // The header names the file without its folder.
    dir.writeFile("script/sub/命宫简析.lua", "输出('x')");
    // The script sits in a subfolder, yet the header expected below names only the file.
    EXPECT_TRUE(machine.RunFile(dir.path() + "script/sub/命宫简析.lua"));
    EXPECT_EQ(output(), headerOf("命宫简析.lua") + "x\r\n");
}

// Each case expects only the interpreter's message. The second case shows that what the first line
// wrote does not appear.
TEST_F(LuaMachineTest, FailuresReportTheInterpretersMessageAndDropTheOutput) {
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"x = = 1", "t.lua:1: unexpected symbol near '='"},
        {"输出('写了')\n输出({})", "t.lua:2: bad argument #1 to '输出' (string expected, got table)"},
        {"输出(true)", "t.lua:1: bad argument #1 to '输出' (string expected, got boolean)"},
        {"#!/usr/bin/lua\n\nerror('x')", "t.lua:3: x"},
        {"error({})", "(error object is a table value)"},
        {"error(12)", "12"},
        {"未定义()", "t.lua:1: attempt to call a nil value (global '未定义')"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.code), c.message) << c.code;

    const std::string missing = dir.path() + "script/无.lua";
    EXPECT_FALSE(machine.RunFile(missing));
    // A missing file still gives the header, followed by the message that names the full path.
    EXPECT_EQ(output(), headerOf("无.lua") + "错误信息：无法打开脚本文件 " + missing + "：文件不存在");
}

// Thirty two-byte characters make a long name that the message must shorten.
TEST_F(LuaMachineTest, LongChineseFileNamesGiveReadableMessages) {
    std::string name;
    for (int i = 0; i < 30; ++i) name += "解";
    name += ".lua";
    EXPECT_FALSE(runBytes("error('坏')", name));
    // Shortened at a character boundary: no undecodable byte at the cut.
    const std::string out = output();
    // No '?' means the cut fell between characters rather than inside one.
    EXPECT_EQ(out.find('?'), std::string::npos) << out;
    EXPECT_NE(out.find("..."), std::string::npos) << out;
    EXPECT_NE(out.find("解解.lua:1: 坏"), std::string::npos) << out;
}

// Globals stay from one run to the next, also across a failed run, until Reset clears them and
// registers the script functions again.
TEST_F(LuaMachineTest, GlobalsLiveUntilTheStateIsReset) {
    EXPECT_EQ(body("g = 5"), "");
    EXPECT_EQ(body("输出(tostring(g))"), "5\r\n");
    failure("error('stop')");
    EXPECT_EQ(body("输出(tostring(g))"), "5\r\n");  // a failure alone touches nothing
    machine.Reset();
    EXPECT_EQ(body("输出(tostring(g))"), "nil\r\n");
    EXPECT_EQ(body("输出(type(输出))"), "function\r\n");  // functions registered again
}

// Throws a C++ exception straight out of a Lua C function.
static int throwsCpp(lua_State*) { throw std::runtime_error("坏了"); }

TEST(ScriptGuard, CppExceptionsBecomeScriptErrors) {
    lua_State* L = luaL_newstate();
    // Guarded is meant to catch the exception and raise it as a Lua error.
    lua_pushcfunction(L, scriptapi::Guarded<throwsCpp>);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRRUN);
    // The message on the Lua stack is in GBK, so it is converted back before it is compared.
    EXPECT_EQ(text::gbkToUtf8(lua_tostring(L, -1)), "坏了");
    lua_close(L);
}

// Everything is changed after the Set calls, and the script copies must still hold the values from
// the time of the call.
TEST(ScriptData, MachineKeepsCopiesOfTheCast) {
    MLuaMachine m;
    TMlInfo person;
    person.name = "张三";
    person.bLeap = 1;
    TChartData chart;
    chart.dayPillar = 2;  // 乙丑
    chart.bodyRole = 4;
    chart.bodyPalace.cycle = 41;
    chart.palaces[4].cycle = 41;
    TYiDate solar{2024, 2, 10, 8, 30}, lunar{2024, 1, 1, 8, 30};
    TChartOptions options;
    options.tg7 = 2;
    TStarInfo rows[30];
    for (int i = 0; i < 30; ++i) rows[i].starId = static_cast<uint8_t>(i + 1);

    m.SetOptions(&options);
    m.SetData(&person, &chart, &solar, &lunar);
    m.SetStarTable(rows);
    person.name = "李四";
    chart.dayPillar = 1;
    rows[0].starId = 99;

    EXPECT_EQ(scriptPerson.name, "张三");
    EXPECT_EQ(scriptPerson.bLeap, 1);
    EXPECT_EQ(scriptChart.dayPillar, 2);
    EXPECT_TRUE(scriptSolarDate == solar);
    EXPECT_TRUE(scriptLunarDate == lunar);
    EXPECT_EQ(scriptOptions.tg7, 2);
    // The star copy is shifted by one: index 0 stays 0 and rows[i] lands at index i + 1, so
    // rows[29] is entry 30.
    EXPECT_EQ(scriptStars[0].starId, 0);
    EXPECT_EQ(scriptStars[1].starId, 1);
    EXPECT_EQ(scriptStars[30].starId, 30);

    // The conventions read the copies: day stem 乙, body role 4, role 12 = the body palace.
    EXPECT_EQ(scriptapi::TenGodCode(1), 1);  // 甲 to 乙: 劫财
    EXPECT_EQ(scriptapi::PalaceRoleOf(text::utf8ToGbk("身宫")), 4);
    // PalaceRoleOf of 身 gives 12, and ScriptPalace maps role 12 to the body palace of the copied
    // chart.
    EXPECT_EQ(&scriptapi::ScriptPalace(scriptapi::PalaceRoleOf(text::utf8ToGbk("身"))), &scriptChart.bodyPalace);
    EXPECT_EQ(&scriptapi::ScriptPalace(0), &scriptChart.palaces[0]);
}

// A script that never ends is stopped by the window's check, even when it catches errors itself.
TEST_F(LuaMachineTest, InterruptCheckStopsEndlessScripts) {
    int calls = 0;
    // The check says stop from its third call on.
    machine.SetInterruptCheck([&] { return ++calls >= 3; });
    for (const char* code : {"while true do end", "while true do pcall(function() while true do end end) end",
                             "local co = coroutine.wrap(function() while true do end end) co()"}) {
        calls = 0;
        const std::string message = failure(code);
        EXPECT_NE(message.find("解释程序被手工中断了！"), std::string::npos) << message;
        EXPECT_TRUE(machine.WasInterrupted()) << code;
        // Exactly three calls show that neither pcall in the script nor a coroutine swallows the
        // stop or hides it from the check.
        EXPECT_EQ(calls, 3) << code;
    }
    // Set far below 3 so the check never fires in the next run, and that run must clear the
    // interrupted flag.
    calls = -1000000;
    EXPECT_EQ(body("输出('go on')"), "go on\r\n");
    EXPECT_FALSE(machine.WasInterrupted());
    // With no check, a long loop runs to its end.
    machine.SetInterruptCheck(nullptr);
    EXPECT_EQ(body("local n = 0 for i = 1, 100000 do n = n + 1 end 输出(n)"), "100000\r\n");
}

TEST_F(LuaMachineTest, OsExitDoesNotEndTheProgram) {
    // os.exit becomes an ordinary script error, not an interruption.
    EXPECT_EQ(failure("os.exit(1)"), "t.lua:1: 脚本不能用 os.exit 结束程序");
    EXPECT_FALSE(machine.WasInterrupted());
}
