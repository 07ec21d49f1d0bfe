// Calendar and person script functions run through the Lua machine.
#include "script/ScriptApi.h"
#include "tests/script/ScriptTestSupport.h"

using CalendarFunctionsTest = ScriptRunTest;

namespace {

// A script expression's value as text: tables as "[0]:v1 v2 …", everything else by tostring.
const char* ShowHelper =
    "function 显示(v) if type(v) == 'table' then local s = '[0]=' .. tostring(v[0]) .. ':' "
    "for i = 1, #v do s = s .. (i > 1 and ' ' or '') .. tostring(v[i]) end return s end "
    "return tostring(v) end\n";

}  // namespace

TEST_F(CalendarFunctionsTest, NamesOfCodesAndBirthData) {
    TMlInfo person;
    person.name = "张三";
    person.addrName = "北京市";
    person.bMale = 0;
    person.bLeap = 1;
    TChartData chart;
    chart.termYear = 2023;
    TYiDate solar{2023, 4, 25, 8, 30}, lunar{2023, 2, 6, 8, 30};
    machine.SetData(&person, &chart, &solar, &lunar);

    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"天干(1)", "甲"},   {"天干(10)", "癸"},   {"天干(11)", "甲"},       {"天干(-1)", "壬"},
        {"地支(0)", "亥"},   {"地支(13)", "子"},   {"地支(-1)", "戌"},       {"五行(5)", "水"},
        {"六亲(10)", "比肩"}, {"十二运星(12)", "长生"}, {"天干('3')", "丙"},   {"天干({})", "癸"},
        {"公历(5)", "2023"},  {"公历(13)", "8"},     {"公历(-2)", "8"},        {"公历(4294967295)", "[0]=-1:2023 4 25 8 30"},
        {"公历(-1)", "[0]=-1:2023 4 25 8 30"},       {"农历(-1)", "[0]=-1:2023 2 6 8 30 1"},
        {"农历(2)", "6"},    {"农历闰月()", "true"}, {"性别('女')", "true"},  {"性别('男')", "false"},
        {"性别('女 ')", "false"}, {"性别()", "false"}, {"姓名()", "张三"},      {"出生地()", "北京市"},
        {"出生年()", "2023"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(body(std::string(ShowHelper) + "输出(显示(" + c.expr + "))"), std::string(c.value) + "\r\n") << c.expr;
}

TEST_F(CalendarFunctionsTest, CalendarServices) {
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        // 节 and 中气 of a month branch; the 丑 month belongs to the next calendar year.
        {"节气时间(2024, 3, 1)", "[0]=-1:2024 2 19 "},      // 雨水
        {"节气时间(2024, 2, 0)", "[0]=-1:2025 1 5 "},       // 小寒
        {"节气时间(2024, 2, 1)", "[0]=-1:2025 1 20 "},      // 大寒
        {"节气时间(2024, 12, 0)", "[0]=-1:2024 11 7 "},     // 立冬
        {"节气时间(2024, 0, 0)", "[0]=-1:2024 11 7 "},
        {"节气时间(2024, -11)", "[0]=-1:2024 12 6 "},       // 大雪, code -11 read as 子
        {"公转农({2024, 2, 10, 8, 30}, 5)", "[0]=-1:2024 1 1 8 30 0"},
        {"公转农({2023, 3, 22, 0, 0}, 5)", "[0]=-1:2023 2 1 0 0 1"},  // first day of the leap 2nd month
        {"公转农({2024, 2, 10, 8, 30}, 3)", "[0]=-1:2024 1 1 0 0 0"},
        // Four pillars: before 立春 the old year and the 丑 month; at 23:00 the next day and its 子 hour.
        {"算四柱({2000, 1, 1, 12, 0}, 5)", "[0]=-1:16 13 55 55"},
        {"算四柱({2024, 2, 4, 16, 0}, 5)", "[0]=-1:40 2 35 57"},
        {"算四柱({2024, 2, 4, 17, 0}, 5)", "[0]=-1:41 3 35 58"},
        {"算四柱({2024, 2, 4, 23, 30}, 5)", "[0]=-1:41 3 36 1"},
        {"算四柱({2024, 1, 10, 12, 0}, 5.9)", "[0]=-1:40 2 " /* 丑 month of a 癸 year: 乙丑 */},
        {"算四柱({2024, 12, 10, 12, 0}, 5)", "[0]=-1:41 13 "},  // 甲 year, 子 month: 丙子
    };
    for (const Case& c : cases) {
        const std::string got = body(std::string(ShowHelper) + "输出(显示(" + c.expr + "))");
        EXPECT_EQ(got.substr(0, std::string(c.value).size()), c.value) << c.expr << " gave " << got;
    }
    // 立春 2024 fell on 4 February at 16:27 Beijing time.
    EXPECT_EQ(body(std::string(ShowHelper) + "输出(显示(节气时间(2024, 3, 0)))").substr(0, 20),
              "[0]=-1:2024 2 4 16 2");

    // The Julian day counts the second as 1; with three parts the time is 00:00.
    EXPECT_EQ(body("输出(string.format('%.8f', 儒略日({2000, 1, 1, 12, 0}, 5)))"), "2451545.00001157\r\n");
    EXPECT_EQ(body("输出(string.format('%.8f', 儒略日({2000, 1, 1, 12, 0}, 3)))"), "2451544.50001157\r\n");
    EXPECT_EQ(body("输出(math.type(儒略日({2000, 1, 1}, 3)))"), "float\r\n");

    // The clock: five parts of the local time.
    EXPECT_EQ(body("local t = 现时() 输出(#t .. ' ' .. t[0] .. ' ' .. tostring(t[1] >= 2024 and t[2] <= 12))"),
              "5 -1 true\r\n");
}
