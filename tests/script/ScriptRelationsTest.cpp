// Stem and branch script functions run through the Lua machine.
#include "script/ScriptApi.h"
#include "tests/script/ScriptTestSupport.h"

using RelationFunctionsTest = ScriptRunTest;

// Every test has a true case here, so a table row registered under the wrong name shows.
TEST_F(RelationFunctionsTest, RelationTests) {
    // Pairs are tried in both orders and the 三合 and 三会 rows shuffle their three. The rows also fix
    // how each function treats numbers outside 0 to 11: 地支相冲 counts 13 as 1 and 12 as 0, so (13,
    // 7) and (6, 12) hold while (0, 130), with 130 as 10, does not. By contrast, 地支六合(12, 3),
    // 寅亥合(3, 12) and 巳亥冲(6, 12) are false, and the 三合 and 三会 rows accept 12 and 0 alike.
    struct Case {
        const char* call;
        bool result;
    } cases[] = {
        {"天干相合(1, 6)", true},   {"天干相合(6, 1)", true},   {"天干相合(5, 0)", true},   {"天干相合(1, 7)", false},
        {"五合火(5, 0)", true},     {"五合火(0, 5)", true},     {"五合火(0, 1)", false},    {"五合火(3, 5)", false},
        {"五合土(1, 6)", true},     {"五合土(11, 6)", false},   {"五合金(2, 7)", true},     {"五合水(8, 3)", true},
        {"五合木(4, 9)", true},     {"地支六合(0, 3)", true},   {"地支六合(12, 3)", false}, {"地支六合(7, 8)", true},
        {"子丑合(1, 2)", true},     {"子丑合(13, 2)", false},   {"寅亥合(3, 0)", true},     {"寅亥合(3, 12)", false},
        {"卯戌合(11, 4)", true},    {"辰酉合(5, 10)", true},    {"巳申合(6, 9)", true},     {"午未合(7, 8)", true},
        {"午未合(7, 7)", false},    {"地支相害(0, 9)", true},   {"地支相害(1, 2)", false},  {"子未害(8, 1)", true},
        {"丑午害(2, 7)", true},     {"寅巳害(3, 6)", true},     {"卯辰害(4, 5)", true},     {"申亥害(9, 0)", true},
        {"酉戌害(10, 11)", true},   {"地支相冲(1, 7)", true},   {"地支相冲(13, 7)", true},  {"地支相冲(6, 12)", true},
        {"地支相冲(1, 6)", false},  {"地支相冲(0, 130)", false}, {"子午冲(7, 1)", true},    {"丑未冲(2, 8)", true},
        {"寅申冲(3, 9)", true},     {"卯酉冲(4, 10)", true},    {"辰戌冲(5, 11)", true},    {"巳亥冲(6, 0)", true},
        {"巳亥冲(6, 12)", false},   {"地支三合(9, 1, 5)", true}, {"地支三合(4, 8, 0)", true}, {"地支三合(1, 1, 5)", false},
        {"三合木(12, 4, 8)", true}, {"三合木(0, 8, 4)", true},  {"三合火(11, 3, 7)", true}, {"三合金(2, 6, 10)", true},
        {"三合水(5, 9, 1)", true},  {"三合水(5, 9)", false},    {"三合土(11, 8, 5, 2)", true}, {"三合土(2, 5, 8, 8)", false},
        {"地支三会(6, 7, 8)", true}, {"地支三会(8, 6, 7)", true}, {"地支三会(6, 6, 8)", false}, {"三会水(12, 1, 2)", true},
        {"三会水(0, 1, 2)", true},  {"三会木(3, 4, 5)", true},  {"三会火(6, 7, 8)", true},  {"三会金(9, 10, 11)", true},
        {"无礼刑(4, 1)", true},     {"无礼刑(1, 1)", false},    {"无恩刑(9, 3, 6)", true},  {"恃势刑(11, 2, 8)", true},
        {"恃势刑(11, 2, 2)", false}, {"自刑(0, 0)", true},      {"自刑(5, 5)", true},       {"自刑(7, 7)", true},
        {"自刑(10, 10)", true},     {"自刑(12, 12)", false},    {"自刑(1, 1)", false},      {"自刑(5, 7)", false},
    };
    // tostring turns the boolean into the text true or false; body checks the header and returns
    // only what follows it.
    for (const Case& c : cases)
        EXPECT_EQ(body(std::string("输出(tostring(") + c.call + "))"), std::string(c.result ? "true" : "false") + "\r\n")
            << c.call;
}

TEST_F(RelationFunctionsTest, ElementsTenGodsHiddenStemsAndPillars) {
    TChartData chart;
    chart.yearPillar = 17;   // 庚辰
    chart.monthPillar = 21;  // 甲申
    chart.dayPillar = 43;    // 丙午
    chart.hourPillar = 27;   // 庚寅
    machine.SetData(nullptr, &chart, nullptr, nullptr);
    // Out-of-range indexes must answer rather than fail: 四柱数(6) and 四柱数(-2) both give the day
    // pillar 43, 四柱(5) gives the month pillar and 四柱(-5) the year pillar, 天干五行(-1) reads 水 like 0,
    // and 藏干数(2, -1) gives 6 like 藏干数(2, 0).
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"天干五行(1)", "木"},      {"天干五行(0)", "水"},     {"天干五行数(7)", "4"},     {"天干五行(-1)", "水"},
        {"地支五行(2)", "土"},      {"地支五行数(6)", "2"},    {"地支五行(13)", "水"},     {"天干六亲(9)", "七杀"},
        {"天干六亲数(3)", "0"},     {"天干六亲(4)", "劫财"},   {"藏干数量(2)", "3"},       {"藏干数量(1)", "1"},
        {"藏干数量(-1)", "3"},      {"藏干(3, 2)", "丙"},      {"藏干数(2, 0)", "6"},      {"藏干数(2, 1)", "0"},
        {"藏干数(2, 2)", "8"},      {"藏干数(2, 3)", "6"},     {"藏干数(2, -1)", "6"},     {"藏干数(1, 1)", "0"},
        {"四柱数(1)", "21"},        {"四柱数(6)", "43"},       {"四柱数(-2)", "43"},
        {"四柱(0)", "庚辰"},        {"四柱(3)", "庚寅"},       {"四柱(-5)", "庚辰"},       {"四柱(5)", "甲申"},
        {"纳音(0)", "白腊金"},      {"纳音(2)", "天河水"},     {"纳音(-1)", "白腊金"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(body(std::string("输出(") + c.expr + ")"), std::string(c.value) + "\r\n") << c.expr;
    // With -1, 四柱数 returns all four pillars as a table whose key 0 holds -1.
    EXPECT_EQ(body("local t = 四柱数(-1) 输出(t[0] .. ':' .. table.concat(t, ' '))"), "-1:17 21 43 27\r\n");

    // 纳音 of the pairs: 甲子 乙丑 海中金, 壬戌 癸亥 大海水, 丙寅 炉中火.
    chart.yearPillar = 2;
    chart.monthPillar = 59;
    chart.dayPillar = 3;
    chart.hourPillar = 0;
    machine.SetData(nullptr, &chart, nullptr, nullptr);
    // An hour pillar of 0 is expected to give 大海水, the same as 59, and 2 and 3 land in different
    // pairs, so the lookup is checked at both ends of the cycle and across a pair boundary.
    EXPECT_EQ(body("输出(纳音(0) .. 纳音(1) .. 纳音(2) .. 纳音(3))"), "海中金大海水炉中火大海水\r\n");
}

TEST_F(RelationFunctionsTest, FourTransformationsFollowTheSchoolOptions) {
    // In these expectations tg5 changes only 戊's third star, tg7 swaps or replaces 庚's last two,
    // and tg9 changes 壬's third; tg7 values 2 and 3 give the same row.
    struct Case {
        int tg5, tg7, tg9;
        const char* stem;
        const char* stars;
    } cases[] = {
        {0, 0, 0, "庚", "太阳 武曲 天同 太阴"}, {0, 1, 0, "庚", "太阳 武曲 太阴 天同"},
        {0, 2, 0, "庚", "太阳 武曲 天府 天同"}, {0, 3, 0, "庚", "太阳 武曲 天府 天同"},
        {0, 0, 0, "壬", "天梁 紫微 左辅 武曲"}, {0, 0, 1, "壬", "天梁 紫微 天府 武曲"},
        {0, 0, 0, "戊", "贪狼 太阴 右弼 天机"}, {1, 0, 0, "戊", "贪狼 太阴 太阳 天机"},
        {0, 0, 0, "甲", "廉贞 破军 武曲 太阳"}, {0, 0, 0, "X", "   "},
        {0, 0, 0, "", "   "},
    };
    for (const Case& c : cases) {
        // A fresh TChartOptions for each row, so options not set here keep their defaults and
        // nothing carries over from the row before.
        TChartOptions o;
        o.tg5 = static_cast<uint8_t>(c.tg5);
        o.tg7 = static_cast<uint8_t>(c.tg7);
        o.tg9 = static_cast<uint8_t>(c.tg9);
        machine.SetOptions(&o);
        // t[0] is -1 and #t is 4, hence the "-14" prefix; an unknown or empty stem still yields
        // four entries, all empty, which join into three blanks.
        EXPECT_EQ(body(std::string("local t = 十干四化('") + c.stem + "') 输出(t[0] .. #t .. table.concat(t, ' '))"),
                  std::string("-14") + c.stars + "\r\n")
            << c.stem << c.tg7;
    }
}
