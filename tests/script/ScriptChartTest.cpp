// Chart-query script functions on the worked chart (2000-08-16 04:00, female), handed over as a run
// command does; then calls a hostile script might make.
#include "script/ScriptApi.h"
#include "tests/script/ScriptTestSupport.h"

namespace {

class ChartFunctionsTest : public ScriptRunTest {
protected:
    void SetUp() override {
        TMlInfo w;
        w.name = "张三";
        w.addrName = "北京市";
        w.date[0] = 2000;
        w.date[1] = 8;
        w.date[2] = 16;
        w.date[3] = 4;
        w.bMale = 0;
        ASSERT_TRUE(engine.Cast(&w)) << engine.lastError;
        HandCastToMachine(machine, engine);
    }
    // An expression's value: tables joined by blanks behind their key 0, everything else by tostring.
    std::string value(const std::string& expr) {
        return body("local v = " + expr +
                    " if type(v) == 'table' then 输出(v[0] .. ':' .. table.concat(v, ' ')) else 输出(tostring(v)) end");
    }
    MTeravEx engine;
};

}  // namespace

TEST_F(ChartFunctionsTest, WorkedChart) {
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"五行局()", "木三局"},
        {"命主星()", "破军"},
        {"身主星()", "文昌"},
        {"子年斗君()", "申"},
        {"十二宫坐支('命宫')", "午"},
        {"十二宫坐支('命宫', '午')", "true"},
        {"十二宫坐支('命宫', '子')", "false"},
        {"十二宫坐支('命宫', '子', 1)", "午"},  // three arguments: the value
        {"十二宫坐支('身宫')", "戌"},
        {"十二宫坐支('身')", "戌"},  // no palace name: the body palace
        {"十二宫干支('命宫')", "壬午"},
        {"十二宫干支('父母')", "癸未"},
        {"十二宫星('命宫')", "-1:紫微 文曲 天福 凤阁 蜚廉"},
        {"十二宫星('夫妻')", "-1:七杀 火星 右弼 封诰"},
        {"十二宫年星('命宫')", "-1:青龙 灾煞 丧门"},
        {"十二宫四化('子女', '禄')", "true"},
        {"十二宫四化('子女', '权')", "false"},
        {"十二宫四化('财帛', '权')", "true"},
        {"十二宫四化('仆役', '忌')", "true"},
        {"十二宫四化('仆役', 'X')", "false"},  // counts as 禄
        {"十二宫自化('命宫', '权')", "true"},
        {"十二宫自化('命宫', '禄')", "false"},
        {"十二宫自化('仆役', '科')", "false"},  // from the opposite palace
        {"十二宫自化('身宫', '忌')", "true"},   // 官禄 holds the body
        {"十二宫自化('X', '忌')", "true"},
        {"星落宫('紫微')", "命宫"},
        {"星落宫('紫微', '命宫')", "true"},
        {"星落宫('廉贞', '身宫')", "true"},
        {"星落宫('紫微', '身宫')", "false"},
        {"星落宫('紫微', '命宫', 1)", "命宫"},
        {"星落宫('天刑')", "false"},
        {"星落宫('天刑', '子女')", "false"},
        {"星落宫('X')", "false"},
        {"星落支('天姚')", "未"},
        {"星落支('紫微', '午')", "true"},
        {"星落支('紫微', 'X')", "false"},
        {"星四化('太阳')", "禄"},
        {"星四化('太阳', '禄')", "true"},
        {"星四化('太阳', 'X')", "true"},
        {"星四化('太阴', '忌')", "true"},
        {"星四化('紫微')", ""},
        {"星四化('紫微', '禄')", "false"},
        {"星地势('紫微')", "庙"},
        {"星地势('紫微', '庙')", "true"},
        {"星地势('紫微', '陷')", "false"},
        {"四柱(0) .. 四柱(1) .. 四柱(2) .. 四柱(3)", "庚辰甲申丙午庚寅"},
        {"公历(-1)", "-1:2000 8 16 4 0"},
        {"农历(-1)", "-1:2000 7 17 4 0 0"},
        {"出生年()", "2000"},
        {"姓名() .. 出生地()", "张三北京市"},
        {"性别('女')", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.expr), std::string(c.value) + "\r\n") << c.expr;

    // An empty palace gives a table with key 0 alone; marks of flow layers do not count as natal.
    scriptChart.palaces[0].starCount = 0;
    scriptChart.palaces[3].marks[0] = TSiHuaMark{4 * 2 + 1 + 1, 5, 0, 0};  // a year-layer 权
    scriptChart.palaces[3].marks[1] = TSiHuaMark{};
    EXPECT_EQ(value("十二宫星('命宫')"), "-1:\r\n");
    EXPECT_EQ(value("十二宫四化('子女', '权')"), "false\r\n");
}

// Each call fails with a Lua error that names the function and the argument, and the next script runs.
TEST_F(ChartFunctionsTest, HostileCallsFailCleanly) {
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"儒略日()", "bad argument #2 to '儒略日' (number expected, got no value)"},
        {"儒略日(5, 5)", "bad argument #1 to '儒略日' (table expected, got number)"},
        {"公转农('2000', 5)", "bad argument #1 to '公转农' (table expected, got string)"},
        {"算四柱({2000, 1, 1}, 'x')", "bad argument #2 to '算四柱' (number expected, got string)"},
        {"算四柱(nil, 5)", "bad argument #1 to '算四柱' (table expected, got nil)"},
        {"节气时间(40000, 3)", "bad argument #1 to '节气时间' (year out of range)"},
        {"节气时间(-40000, 3)", "bad argument #1 to '节气时间' (year out of range)"},
        {"节气时间(32767, 2)", "bad argument #1 to '节气时间' (year out of range)"},  // 丑 of the next year
        {"十二宫坐支({})", "bad argument #1 to '十二宫坐支' (string expected, got table)"},
        {"十二宫坐支('命宫', true)", "bad argument #2 to '十二宫坐支' (string expected, got boolean)"},
        {"星落宫('紫微', print)", "bad argument #2 to '星落宫' (string expected, got function)"},
        {"十二宫星(十二宫星)", "bad argument #1 to '十二宫星' (string expected, got function)"},
        {"十干四化(true)", "bad argument #1 to '十干四化' (string expected, got boolean)"},
        {"性别({})", "bad argument #1 to '性别' (string expected, got table)"},
        {"十二宫四化('命宫', {})", "bad argument #2 to '十二宫四化' (string expected, got table)"},
        {"星地势(coroutine.create(print))", "bad argument #1 to '星地势' (string expected, got thread)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure(std::string("local v = ") + c.call), std::string("t.lua:1: ") + c.message) << c.call;
        machine.Reset();
        EXPECT_EQ(body("输出(五行局())"), "木三局\r\n") << "after " << c.call;
    }
}

// Out-of-range numbers and huge texts read no memory they should not and answer something sane.
TEST_F(ChartFunctionsTest, OutOfRangeArgumentsAnswerWithoutHarm) {
    const char* calls[] = {
        "天干(2^31)", "天干(-2^31)", "地支(-2^53)", "十二运星(-13)", "六亲(math.mininteger)",
        "公历(math.maxinteger)", "农历(-7)", "四柱数(-2^31)", "四柱(-1)", "纳音(2^40)", "藏干(-1, -1)",
        "藏干数(99, 99)", "地支相冲(-2^31, 2^31 - 1)", "三合土(-1, -1, -1, -1)", "自刑(-12, -12)",
        "节气时间(2^32 + 2024, -2^31, 7)", "节气时间(32767, 3)", "节气时间(-32768, 3)",
        "儒略日({1, 2, 3}, 0/0)", "儒略日({}, -1e300)", "儒略日({1, 2, 3}, 1e300)", "儒略日({{}, 'x', true}, 3)",
        "公转农({32767, 99, 99, 99, 99}, 5)", "公转农({-32768, -99, -99, -99, -99}, 5)", "公转农({2^40, 2^40}, 2)",
        "算四柱({32767, 12, 31, 23, 59}, 5)", "算四柱({-32768, 0, 0, -25, 0}, 5)", "算四柱({2000, 1, 1, -3, 0}, 5)",
        "十二宫星(string.rep('命宫', 1000000))", "星落宫(string.rep('紫', 1000000), string.rep('x', 100000))",
        "十干四化(string.rep('庚', 1000000))", "文字比较(string.rep('a', 1000000), string.rep('a', 1000000))",
        "十二宫坐支('\\0命宫')", "星四化('太阳\\0')",
    };
    for (const char* c : calls) EXPECT_TRUE(runBytes(std::string("local v = ") + c)) << c << ": " << output();
    EXPECT_EQ(value("星落宫('太阳\\0')"), "false\r\n");
    EXPECT_EQ(value("四柱(-1)"), "庚辰\r\n");
}

// The sample script we ship uses most functions; it runs through on a real chart.
TEST_F(ChartFunctionsTest, ShippedOverviewScriptRuns) {
    ASSERT_TRUE(machine.RunFile(SHIPPED_SCRIPT_DIR "命盘概览.lua")) << output();
    const std::string out = output();
    for (const char* line : {"姓名：张三　性别：女　出生地：北京市\r\n", "四柱：庚辰(白腊金) 甲申(泉中水) 丙午(天河水) 庚寅(松柏木) \r\n",
                             "五行局：木三局　命主：破军　身主：文昌　子年斗君：申\r\n", "命宫(壬午)：紫微 文曲 天福 凤阁 蜚廉　[青龙 灾煞 丧门]　自化权\r\n",
                             "庚年四化：太阳 武曲 天同 太阴\r\n", "紫微在命宫(午)，庙，坐命\r\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}
