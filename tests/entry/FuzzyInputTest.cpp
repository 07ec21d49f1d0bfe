// The free-text birth-data parser: accepted and refused texts with the record and summary they give, texts
// copied from the web, and hostile input. The clock is fixed in 2026; places come from the shipped
// dat/address.ini (湖南省 lists 长沙市 first).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "entry/FuzzyInput.h"
#include "entry/PlaceFiles.h"
#include "platform/IniFile.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "tests/support/TempAppDir.h"

namespace {

constexpr int N = MFuzzyInput::NotFound;

class FuzzyInputTest : public ::testing::Test {
protected:
    void SetUp() override { setAppClock(std::make_shared<FixedClock>(LocalTime{2026, 5, 1, 9, 0})); }
    void TearDown() override { setAppClock(nullptr); }
    TempAppDir dir{true};
    MFuzzyInput parser;
};

struct Expect {
    const char* input;
    int date[5];
    int lunar;
    int male;
    const char* name;
    const char* summary;  // nullptr: not checked
};

}  // namespace

TEST_F(FuzzyInputTest, Texts) {
    const Expect cases[] = {
        {"1985年5月3日8时30分 ", {1985, 5, 3, 8, 30}, 0, 1, "", "1985年 5月 3日 8时 30分 (公历)\r\n\r\n"},
        {"无名 女 1918年，农历五月初三日寅时 ", {1918, 5, 3, 4, N}, 1, 0, "无名",
         "姓名：无名，女\r\n\r\n1918年 5月 3日 4时 (农历)\r\n\r\n"},
        {"无名 男 民国39年10月10日戌时 ", {1950, 10, 10, 20, N}, 0, 1, "无名", nullptr},
        {"民国39年10月10日戌时 ", {1950, 10, 10, 20, N}, 0, 1, "民国", nullptr},
        {"1985.5.3 8:30 ", {1985, 5, 3, 8, 30}, 0, 1, "", nullptr},
        {" 1985.5.3 8:30 ", {1985, 5, 3, 8, 30}, 0, 1, "", nullptr},
        {"1985-05-03 ", {1985, 5, 3, N, N}, 0, 1, "", nullptr},
        {"2022年1月1日 ", {2022, 1, 1, N, N}, 0, 1, "", "2022年 1月 1日 (公历)\r\n\r\n"},
        {"1985-5-3", {1985, 5, N, N, N}, 0, 1, "3", nullptr},  // no blank after the day: it becomes the name
        {"甲子年 ", {1984, N, N, N, N}, 1, 1, "", nullptr},
        {"丙午年 ", {2026, N, N, N, N}, 1, 1, "", nullptr},
        {"丁未年 ", {1967, N, N, N, N}, 1, 1, "", nullptr},
        {"癸亥年 ", {1983, N, N, N, N}, 1, 1, "", nullptr},
        {"一九八五年 ", {1985, N, N, N, N}, 1, 1, "", nullptr},
        {"二〇〇一年 ", {2001, N, N, N, N}, 1, 1, "", nullptr},
        {"三十九年 ", {N, N, N, N, N}, 0, 1, "三十九年", nullptr},  // 十 is no digit: no year, and the word stays
        {"１９８５年 ", {1985, N, N, N, N}, 0, 1, "", nullptr},
        {"民国100年 ", {2011, N, N, N, N}, 0, 1, "民国", nullptr},
        {"民国301年 ", {301, N, N, N, N}, 0, 1, "民国", nullptr},
        {"0年 ", {N, N, N, N, N}, 0, 1, "0年", nullptr},
        {"10000年 ", {N, N, N, N, N}, 0, 1, "10000年", nullptr},
        {"-500年 ", {-500, N, N, N, N}, 0, 1, "", nullptr},
        {"腊月初八日 ", {N, 12, 8, N, N}, 1, 1, "", nullptr},
        {"腊月初八", {N, 12, N, N, N}, 1, 1, "初八", nullptr},
        {"张三 男 1990年3月5日下午3点 ", {1990, 3, 5, 15, N}, 0, 1, "张三", nullptr},
        {"无名 1985年 女", {1985, N, N, N, N}, 0, 0, "无名", nullptr},
        {"无名 女士 1985年 ", {1985, N, N, N, N}, 0, 0, "无名", nullptr},
        {"无名 坤造 1985年 ", {1985, N, N, N, N}, 0, 0, "无名", nullptr},
        {"无名 1985年 ", {1985, N, N, N, N}, 0, 1, "无名", nullptr},
        {"女 1985年 ", {1985, N, N, N, N}, 0, 0, "", nullptr},  // a sex word alone is no name
        {"公历 农历 1985年 ", {1985, N, N, N, N}, 0, 1, "农历", nullptr},
        {"农历1985年 ", {1985, N, N, N, N}, 1, 1, "", nullptr},
        {"随便写点什么吧", {N, N, N, N, N}, 0, 1, "随便写点什么吧", "姓名：随便写点什么吧，男\r\n\r\n"},
        {"，。 ", {N, N, N, N, N}, 0, 1, "", ""},
        {"", {N, N, N, N, N}, 0, 1, "", ""},
        // Copied from web pages and notes.
        {"王秀英，女，汉族，农历1962年腊月廿三日申时出生于湖南省长沙市 ", {1962, 12, 23, 16, N}, 1, 0, "王秀英", nullptr},
        {"陈志远（1975年10月8日下午3点20分），男", {1975, 10, 8, 15, 20}, 0, 1, "陈志远", nullptr},
        {"刘某 乾造 丙午年 三月 初九日 子时 ", {2026, 3, 9, 0, N}, 1, 1, "刘某", nullptr},
        {"出生：１９９０年１２月３１日２３时５９分 ", {1990, 12, 31, 23, 59}, 0, 1, "出生", nullptr},
        {"姓名:李四\n性别:女\n出生日期:1988年8月8日\n出生时间:8点\n", {1988, 8, 8, 8, N}, 0, 0, "姓名", nullptr},
        // Each failed item is retried longer from the blank: the third holds 乙丑.
        {" 甲b年子c年乙丑d年 ", {1985, N, N, N, N}, 1, 1, "", nullptr},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string summary = parser.Parse(c.input);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], c.date[i]) << "field " << i;
        EXPECT_EQ(parser.info.bLunar, c.lunar);
        EXPECT_EQ(parser.info.bLeap, 0);
        EXPECT_EQ(parser.info.bMale, c.male);
        EXPECT_EQ(parser.info.name, c.name);
        if (c.summary) {
            EXPECT_EQ(summary, c.summary);
        }
    }
}

TEST_F(FuzzyInputTest, Places) {
    parser.Parse("湖南省长沙市 ");
    EXPECT_EQ(parser.info.iProv, 17);
    EXPECT_EQ(parser.info.iCity, 0);
    EXPECT_EQ(parser.info.addrName, "湖南省长沙市");
    const std::string summary = parser.Parse("湖南长沙 1985年 ");
    EXPECT_EQ(parser.info.iProv, 17);
    EXPECT_EQ(parser.info.iCity, 0);
    EXPECT_EQ(parser.info.addrName, "湖南长沙");
    EXPECT_EQ(summary, "1985年 (公历)\r\n\r\n地名：湖南长沙\r\n\r\n");
    parser.Parse("1985年 ");
    EXPECT_EQ(parser.info.iProv, N);
    EXPECT_EQ(parser.info.iCity, N);
    EXPECT_EQ(parser.info.addrName, "");
    parser.Parse("北京 ");  // a province without a city named
    EXPECT_EQ(parser.info.iProv, 1);
    EXPECT_EQ(parser.info.iCity, N);

    // A place added to the file is known at the next parse.
    IniFile ini(places::AddressIniPath());
    const int cities = static_cast<int>(places::ReadPlaceKeys(ini, 17).size());
    ASSERT_TRUE(ini.WriteString("湖南省", "桃花源", "111:28*28:54"));
    parser.Parse("湖南桃花源 ");
    EXPECT_EQ(parser.info.iProv, 17);
    EXPECT_EQ(parser.info.iCity, cities);
}

// Each part-of-day word names a stretch of the day, as people use it: 凌晨 0-6, 早上 4-10, 上午 5-12, 中午
// 11-14, 下午 12-24, 傍晚 16-20, 晚上 17-28, 夜里 19-29, 半夜 21-29, 午夜 23-25 (24 and on: the small hours
// of the next day). An hour h of 1..12 before it reads as whichever of h, h + 12 and h + 24 (12 counting as
// 0) the stretch holds; an hour it cannot hold is read as written, as are 13..23; 0 is 0 or the next
// midnight, and noon after 中午 and 下午 (下午0:30 is how a clock counting 0 to 11 writes 12:30). Each row
// gives the reading of 0点 .. 12点 from the stretches by hand; each is checked on an ordinary day, a month's
// and a year's last day, with and without the year, Gregorian and lunar (1990's lunar 四月 has 29 days,
// its 腊月 30). Where the next day cannot be counted (12月31日 and a lunar 28th or later without the
// year), a reading of the next day leaves the clock time unread.
TEST_F(FuzzyInputTest, HalfDayWordsReadTheHourInTheirStretch) {
    struct Row {
        std::vector<const char*> words;
        int hours[13];  // 0点 .. 12点
    };
    const Row rows[] = {
        {{"凌晨"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}},
        {{"早上", "早晨", "清晨"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"上午"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"中午"}, {12, 13, 14, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"下午", "午后"}, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 12}},
        {{"傍晚", "黄昏"}, {0, 1, 2, 3, 16, 17, 18, 19, 20, 9, 10, 11, 12}},
        {{"晚上", "晚间"}, {24, 25, 26, 27, 28, 17, 18, 19, 20, 21, 22, 23, 24}},
        {{"夜里", "夜间", "深夜"}, {24, 25, 26, 27, 28, 29, 6, 19, 20, 21, 22, 23, 24}},
        {{"半夜"}, {24, 25, 26, 27, 28, 29, 6, 7, 8, 21, 22, 23, 24}},
        {{"午夜"}, {24, 25, 2, 3, 4, 5, 6, 7, 8, 9, 10, 23, 24}},
    };
    struct Day {
        const char* written;
        int date[3];
        int lunar;
        int next[3];  // the day after it, year 0 where the text does not tell it
    };
    const Day days[] = {
        {"1990年6月15日", {1990, 6, 15}, 0, {1990, 6, 16}},
        {"1990年6月30日", {1990, 6, 30}, 0, {1990, 7, 1}},
        {"1990年12月31日", {1990, 12, 31}, 0, {1991, 1, 1}},
        {"6月15日", {N, 6, 15}, 0, {N, 6, 16}},
        {"6月30日", {N, 6, 30}, 0, {N, 7, 1}},
        {"12月31日", {N, 12, 31}, 0, {0, 0, 0}},
        {"农历1990年四月十五日", {1990, 4, 15}, 1, {1990, 4, 16}},
        {"农历1990年四月廿九日", {1990, 4, 29}, 1, {1990, 5, 1}},
        {"农历1990年腊月三十日", {1990, 12, 30}, 1, {1991, 1, 1}},
        {"四月十五日", {N, 4, 15}, 1, {N, 4, 16}},
        {"四月廿九日", {N, 4, 29}, 1, {0, 0, 0}},
        {"腊月三十日", {N, 12, 30}, 1, {0, 0, 0}},
    };
    for (const Row& r : rows)
        for (const char* word : r.words)
            for (int h = 0; h <= 23; ++h)
                for (const Day& d : days) {
                    const std::string input = std::string(d.written) + word + std::to_string(h) + "点30分 ";
                    SCOPED_TRACE(input);
                    parser.Parse(input);
                    const int reading = h <= 12 ? r.hours[h] : h;
                    int want[5] = {d.date[0], d.date[1], d.date[2], reading, 30};
                    if (reading >= 24 && d.next[0] == 0) {
                        want[3] = want[4] = N;
                    } else if (reading >= 24) {
                        want[0] = d.next[0], want[1] = d.next[1], want[2] = d.next[2], want[3] = reading - 24;
                    }
                    for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], want[i]) << "field " << i;
                    EXPECT_EQ(parser.info.bLunar, d.lunar);
                    EXPECT_EQ(parser.info.bLeap, 0);
                    EXPECT_EQ(parser.info.name, "");  // the word goes with the time
                }

    struct Text {
        const char* input;
        int date[5];
        const char* name;
    };
    const Text texts[] = {
        // The word may stand apart, and is no name.
        {"王小明 男 1990年6月15日 下午 2:30 北京 ", {1990, 6, 15, 14, 30}, "王小明"},
        {"1990年6月15日下午2点 王小明 ", {1990, 6, 15, 14, N}, "王小明"},
        {"1990年6月15日 晚上 1:30 ", {1990, 6, 16, 1, 30}, ""},
        {"1990年6月15日下午8:00 ", {1990, 6, 15, 20, 0}, ""},  // as a phone writes 20:00
        // No word: as written.
        {"1990年6月15日2点30分 ", {1990, 6, 15, 2, 30}, ""},
        {"1990年6月15日 14:30 ", {1990, 6, 15, 14, 30}, ""},
        {"1990年6月15日12点 ", {1990, 6, 15, 12, N}, ""},
        {"1990年6月15日0点 ", {1990, 6, 15, 0, N}, ""},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.input);
        parser.Parse(t.input);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], t.date[i]) << "field " << i;
        EXPECT_EQ(parser.info.name, t.name);
    }
    EXPECT_EQ(parser.Parse("王小明 男 1990年6月15日 下午8点30分 北京 "),
              "姓名：王小明，男\r\n\r\n1990年 6月 15日 20时 30分 (公历)\r\n\r\n地名：北京\r\n\r\n");
}

// A night hour past midnight moves the date written to the next day where the text tells which day that
// is; where it does not (no day, February's 28th or the year's last day without the year, a lunar 28th or
// later without the year, no such day, a day past the calendar, a thirteenth month), the clock time is left
// unread, never put on the day before. Lunar months as the calendar lays them out: 1990's 五月 has 30 days
// and its 闰五月 29, 2033 has a 闰十一月 of 29 days, -721's 十二月 is followed by a thirteenth month, -221's
// thirteenth month is numbered 十 (30 days) and followed by the 十月 that starts the next year, and the
// lunar 9999's 腊月廿九 is 10000-01-27.
TEST_F(FuzzyInputTest, NightHoursOnMonthEnds) {
    struct Row {
        const char* input;
        int date[5];
        int lunar, leap;
    };
    const Row rows[] = {
        {"1990年6月15日晚上12点 ", {1990, 6, 16, 0, N}, 0, 0},
        {"1990年6月30日晚上12点 ", {1990, 7, 1, 0, N}, 0, 0},
        {"1990年2月28日半夜1点30分 ", {1990, 3, 1, 1, 30}, 0, 0},
        {"1992年2月28日晚上12点 ", {1992, 2, 29, 0, N}, 0, 0},
        {"1990年12月31日夜里12点 ", {1991, 1, 1, 0, N}, 0, 0},
        {"-1年12月31日晚上12点 ", {1, 1, 1, 0, N}, 0, 0},
        {"1582年10月4日晚上12点 ", {1582, 10, 15, 0, N}, 0, 0},
        {"9999年12月31日晚上12点30分 ", {9999, 12, 31, N, N}, 0, 0},
        {"1990年2月30日晚上12点 ", {1990, 2, 30, N, N}, 0, 0},
        {"1990年 晚上12点 ", {1990, N, N, N, N}, 0, 0},
        // Without the year.
        {"6月15日晚上12点 ", {N, 6, 16, 0, N}, 0, 0},
        {"6月30日晚上12点 ", {N, 7, 1, 0, N}, 0, 0},
        {"1月31日夜里2点 ", {N, 2, 1, 2, N}, 0, 0},
        {"2月29日晚上12点 ", {N, 3, 1, 0, N}, 0, 0},
        {"2月28日晚上12点 ", {N, 2, 28, N, N}, 0, 0},
        {"12月31日晚上12点 ", {N, 12, 31, N, N}, 0, 0},
        {"6月31日晚上12点 ", {N, 6, 31, N, N}, 0, 0},
        {"27日晚上12点 ", {N, N, 28, 0, N}, 0, 0},
        {"28日晚上12点 ", {N, N, 28, N, N}, 0, 0},
        // Lunar, with the year.
        {"农历1990年五月初三日晚上12点 ", {1990, 5, 4, 0, N}, 1, 0},
        {"农历1990年五月三十日晚上12点 ", {1990, 5, 1, 0, N}, 1, 1},
        {"农历1990年闰五月廿九日晚上12点 ", {1990, 6, 1, 0, N}, 1, 0},
        {"农历1990年闰五月三十日晚上12点 ", {1990, 5, 30, N, N}, 1, 1},
        {"农历2033年闰十一月廿九日夜里1点 ", {2033, 12, 1, 1, N}, 1, 0},
        {"农历-721年十二月三十日晚上12点 ", {-721, 12, 30, N, N}, 1, 0},
        {"农历-221年十月三十日晚上12点 ", {-221, 10, 30, N, N}, 1, 0},
        {"农历9999年腊月廿九日晚上12点 ", {9999, 12, 29, N, N}, 1, 0},
        // Lunar, without the year.
        {"五月廿七日晚上12点 ", {N, 5, 28, 0, N}, 1, 0},
        {"五月廿八日晚上12点 ", {N, 5, 28, N, N}, 1, 0},
        {"闰五月三十日晚上12点 ", {N, 5, 30, N, N}, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        parser.Parse(r.input);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], r.date[i]) << "field " << i;
        EXPECT_EQ(parser.info.bLunar, r.lunar);
        EXPECT_EQ(parser.info.bLeap, r.leap);
        EXPECT_EQ(parser.info.name, "");
    }
    EXPECT_EQ(parser.Parse("农历1990年五月三十日晚上12点 "), "1990年 闰5月 1日 0时 (农历)\r\n\r\n");
    EXPECT_EQ(parser.Parse("9999年12月31日晚上12点 "), "9999年 12月 31日 (公历)\r\n\r\n");
}

// 闰 right before a month, a number or a name, marks it a leap month of the lunar calendar and the summary
// names it; 润, its common miswriting, marks it as well. A leap month the year lacks (1991 has no 闰五月) is
// passed on as written: the cast refuses it. 冬月 is the eleventh month and 腊月 the twelfth, plain and leap.
TEST_F(FuzzyInputTest, LeapMonthWritten) {
    struct Row {
        const char* input;
        int date[5];
        int leap;
    };
    const Row rows[] = {
        {"农历1990年闰五月廿九日 ", {1990, 5, 29, N, N}, 1},
        {"1990年闰5月29日 ", {1990, 5, 29, N, N}, 1},
        {"公历1990年闰５月29日 ", {1990, 5, 29, N, N}, 1},
        {"农历2033年闰十一月初一日 ", {2033, 11, 1, N, N}, 1},
        {"闰腊月初八日 ", {N, 12, 8, N, N}, 1},
        {"农历1991年闰五月初一日 ", {1991, 5, 1, N, N}, 1},
        {"农历1990年闰13月 ", {1990, N, N, N, N}, 0},
        {"农历1990年润五月廿九日 ", {1990, 5, 29, N, N}, 1},
        {"1990年润5月29日 ", {1990, 5, 29, N, N}, 1},
        {"润腊月初八日 ", {N, 12, 8, N, N}, 1},
        {"农历1990年润13月 ", {1990, N, N, N, N}, 0},
        {"冬月初八日 ", {N, 11, 8, N, N}, 0},
        {"腊月初八日 ", {N, 12, 8, N, N}, 0},
        {"十月初八日 ", {N, 10, 8, N, N}, 0},
        {"农历2033年冬月初一日 ", {2033, 11, 1, N, N}, 0},
        {"农历2033年闰冬月初一日 ", {2033, 11, 1, N, N}, 1},
        {"2033年润冬月初一日 ", {2033, 11, 1, N, N}, 1},
        {"闰腊月初八日 ", {N, 12, 8, N, N}, 1},
        {"农历1990年腊月三十日 ", {1990, 12, 30, N, N}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        parser.Parse(r.input);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], r.date[i]) << "field " << i;
        EXPECT_EQ(parser.info.bLunar, 1);
        EXPECT_EQ(parser.info.bLeap, r.leap);
        if (r.date[1] != N) {
            EXPECT_EQ(parser.info.name, "");
        }
    }
    EXPECT_EQ(parser.Parse("张三 农历1990年闰五月廿九日 "), "姓名：张三，男\r\n\r\n1990年 闰5月 29日 (农历)\r\n\r\n");
    EXPECT_EQ(parser.Parse("张三 农历2033年润冬月初一日 "), "姓名：张三，男\r\n\r\n2033年 闰11月 1日 (农历)\r\n\r\n");
}

// The hour and the minute in Chinese numerals, as in 两点, 十二点, 三点十五分, and the minutes in words after
// an hour's unit: 半 (30), 一刻 (15), 三刻 (45), with every part-of-day word as its digits are read. A numeral
// ended by no unit is no time (李四 1990年6月15日: 四 is part of the name), and neither is 刻 after an hour
// of the twelve branches (午时三刻 is an old reckoning, not 12:45).
TEST_F(FuzzyInputTest, ClockTimesInChineseNumeralsAndWords) {
    const char* const numerals[13] = {"零", "一", "两", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
    const char* const words[] = {"",     "凌晨", "早上", "早晨", "清晨", "上午", "中午", "下午", "午后",
                                 "傍晚", "黄昏", "晚上", "晚间", "夜里", "夜间", "深夜", "半夜", "午夜"};
    for (const char* word : words)
        for (int h = 0; h <= 12; ++h)
            for (const char* unit : {"点", "时"}) {
                const std::string prefix = std::string("1990年6月15日") + word;
                parser.Parse(prefix + std::to_string(h) + unit + "30分 ");
                const TMlInfo digits = parser.info;
                for (const std::string& written :
                     {prefix + numerals[h] + unit + "三十分 ", prefix + numerals[h] + unit + "半 "}) {
                    SCOPED_TRACE(written);
                    parser.Parse(written);
                    for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], digits.date[i]) << "field " << i;
                    EXPECT_EQ(parser.info.name, "");
                }
            }

    struct Text {
        const char* input;
        int date[5];
        const char* name;
    };
    const Text texts[] = {
        {"1990年6月15日两点 ", {1990, 6, 15, 2, N}, ""},
        {"1990年6月15日 十点 ", {1990, 6, 15, 10, N}, ""},
        {"1990年6月15日十二点 ", {1990, 6, 15, 12, N}, ""},
        {"1990年6月15日二十三点五十九分 ", {1990, 6, 15, 23, 59}, ""},
        {"1990年6月15日三点十五分 ", {1990, 6, 15, 3, 15}, ""},
        {"1990年6月15日三点零五分 ", {1990, 6, 15, 3, 5}, ""},
        {"1990年6月15日三点一刻 ", {1990, 6, 15, 3, 15}, ""},
        {"1990年6月15日三点三刻 ", {1990, 6, 15, 3, 45}, ""},
        {"1990年6月15日下午三点一刻 ", {1990, 6, 15, 15, 15}, ""},
        {"1990年6月15日2点半 ", {1990, 6, 15, 2, 30}, ""},
        {"1990年6月15日两点半 ", {1990, 6, 15, 2, 30}, ""},
        {"1990年6月15日下午两点半 张三 ", {1990, 6, 15, 14, 30}, "张三"},
        {"1990年6月15日 下午 两点半 ", {1990, 6, 15, 14, 30}, ""},
        {"1990年6月15日晚上十二点半 ", {1990, 6, 16, 0, 30}, ""},
        {"1990年6月15日14时半 ", {1990, 6, 15, 14, 30}, ""},
        {"农历五月初三日十点 ", {N, 5, 3, 10, N}, ""},
        {"12月31日晚上十二点半 ", {N, 12, 31, N, N}, ""},
        // Out of range, or no time.
        {"1990年6月15日二十四点 ", {1990, 6, 15, N, N}, "二十四点"},
        {"1990年6月15日廿三点 ", {1990, 6, 15, N, N}, "廿三点"},
        {"1990年6月15日3点六十分 ", {1990, 6, 15, 3, N}, "六十分"},
        {"李四 1990年6月15日", {1990, 6, 15, N, N}, "李四"},
        {"1990年6月15日午时三刻 ", {1990, 6, 15, 12, N}, "三刻"},
        {"1990年6月15日 子时 ", {1990, 6, 15, 0, N}, ""},
        {"1990年6月15日3点 半 ", {1990, 6, 15, 3, N}, "半"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.input);
        parser.Parse(t.input);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], t.date[i]) << "field " << i;
        EXPECT_EQ(parser.info.name, t.name);
    }
}

// A sex word standing alone (男, 女, 男命, 女命, 乾造, 坤造, and 先生, 女士, 小姐) is the sex wherever it
// stands, never the name, which is the first other word: before the name, after it, before and after the
// date, joined to the date's units, on a line of its own, at the end. A name that only holds such a
// character stays a name.
TEST_F(FuzzyInputTest, SexWordStandingAloneIsNeverTheName) {
    struct Row {
        const char* input;
        int male;
        const char* name;
    };
    const Row rows[] = {
        {"1990年6月15日 14点 女", 0, ""},
        {"1990年6月15日 14点 女 ", 0, ""},
        {"女 1990年6月15日 14点 ", 0, ""},
        {"1990年6月15日14点女 ", 0, ""},
        {"女1990年6月15日14点 ", 0, ""},
        {"女 张三 1990年6月15日 ", 0, "张三"},
        {"张三 女 1990年6月15日 ", 0, "张三"},
        {"1990年6月15日 女 张三 ", 0, "张三"},
        {"1990年6月15日 张三 女", 0, "张三"},
        {"女\n张三\n1990年6月15日\n", 0, "张三"},
        {"男 1990年6月15日 ", 1, ""},
        {"男 张三 1990年6月15日 ", 1, "张三"},
        {"女命 1990年6月15日 ", 0, ""},
        {"女命 张三 1990年6月15日 ", 0, "张三"},
        {"坤造 1990年6月15日 ", 0, ""},
        {"坤造，张三，1990年6月15日 ", 0, "张三"},
        {"男命 1990年6月15日 ", 1, ""},
        {"乾造 1990年6月15日 张三 ", 1, "张三"},
        {"女士 1990年6月15日 ", 0, ""},
        {"小姐 张三 1990年6月15日 ", 0, "张三"},
        {"先生 1990年6月15日 ", 1, ""},
        {"1990年6月15日 14点 湖南长沙 女", 0, ""},
        {"张女 1990年6月15日 ", 1, "张女"},
        {"男孩 1990年6月15日 女 ", 0, "男孩"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        parser.Parse(r.input);
        EXPECT_EQ(parser.info.bMale, r.male);
        EXPECT_EQ(parser.info.name, r.name);
        EXPECT_EQ(parser.info.date[0], 1990);
    }
}

// Over two centuries of the historical tables, the last day of every lunar month, leap months written
// with 闰, followed by 晚上12点 is read as the first day of the month after it.
TEST_F(FuzzyInputTest, NightAfterEveryLunarMonthEnd) {
    std::ifstream in(std::string(TERAV_REF_DIR) + "/chinese_calendar/months.csv");  // jd,date,cn_year,month,leap,days,...
    std::string line;
    if (!in || !std::getline(in, line)) GTEST_SKIP() << "no reference tables at " << TERAV_REF_DIR;
    struct Month {
        std::string date;
        int year, month, leap, days;
    };
    std::vector<Month> months;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
        months.push_back({f[1], std::stoi(f[2]), std::stoi(f[3]), f[4] == "1" ? 1 : 0, std::stoi(f[5])});
    }
    // Two new moons fall within a minute of Beijing midnight, and the calendar puts them on the day before
    // the tables': the months around them end a day apart.
    const std::set<std::string> nearMidnight = {"2057-08-30", "2057-09-29", "2097-07-09", "2097-08-08"};
    int checked = 0;
    for (size_t i = 0; i + 1 < months.size(); ++i) {
        const Month& m = months[i];
        const Month& next = months[i + 1];
        if (m.year < 1900 || m.year > 2100 || nearMidnight.count(m.date)) continue;
        ++checked;
        const std::string input = "农历" + std::to_string(m.year) + "年" + (m.leap ? "闰" : "") +
                                  std::to_string(m.month) + "月" + std::to_string(m.days) + "日晚上12点 ";
        SCOPED_TRACE(input);
        parser.Parse(input);
        EXPECT_EQ(parser.info.date[0], next.year);
        EXPECT_EQ(parser.info.date[1], next.month);
        EXPECT_EQ(parser.info.date[2], 1);
        EXPECT_EQ(parser.info.date[3], 0);
        EXPECT_EQ(parser.info.bLeap, next.leap);
    }
    EXPECT_GT(checked, 2400);
}

// A line break in pasted text separates words like a blank, so no name ever holds one.
TEST_F(FuzzyInputTest, LineBreaksAndTabsSeparate) {
    parser.Parse("张三\r\n男\t1990年3月5日 ");
    EXPECT_EQ(parser.info.name, "张三");
    EXPECT_EQ(parser.info.bMale, 1);
    EXPECT_EQ(parser.info.date[0], 1990);
    parser.Parse("\n\n张明\n");
    EXPECT_EQ(parser.info.name, "张明");
}

// The first word over 20 GBK bytes is dropped and no later word takes its place.
TEST_F(FuzzyInputTest, LongFirstWordIsNoName) {
    parser.Parse("一二三四五六七八九十甲 乙 1985年 ");
    EXPECT_EQ(parser.info.name, "");
    parser.Parse("一二三四五六七八九十 乙 1985年 ");
    EXPECT_EQ(parser.info.name, "一二三四五六七八九十");
}

// Hostile texts: nothing crashes or hangs, and whatever comes back is in range.
TEST_F(FuzzyInputTest, HostileTexts) {
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    const std::string ten000(10000, '1');
    std::string mixed;
    for (int i = 0; i < 2000; ++i) mixed += "年1月 ";
    const std::string cases[] = {
        "",
        "     ",
        ten000,
        std::string(10000, ' '),
        mixed,
        "\xff\xfe\x80\xc3(年",                        // invalid UTF-8
        "99999999999999999999年99999999999999月 ",  // digits that overflow int
        "-2147483648年 -0年 --1年 ",
        "１２３４５６７８９０１２３４５６年 ",
        std::string("甲\0乙年", 7),
        "一二三四五六七八九〇一二三四五六七八九年 ",
        "\xf0\x9f\x98\x80 😀年 湖南😀长沙 ",
        "9999年12月31日" + std::string(2000 * 12, ' ') + "半夜12点 晚上 下午下午13点 ",
        // Numerals and the words after an hour, long and repeated.
        " " + repeat("两点", 5000) + " ",
        repeat("一", 10000) + "点" + repeat("半", 1000) + repeat("十", 10000) + "分 ",
        " " + repeat("下午两点半", 2000) + repeat("女 ", 2000),
    };
    for (const std::string& t : cases) {
        SCOPED_TRACE(t.substr(0, 40));
        parser.Parse(t);
        const auto& d = parser.info.date;
        EXPECT_TRUE(d[0] == N || (d[0] >= -4713 && d[0] <= 9999 && d[0] != 0));
        EXPECT_TRUE(d[1] == N || (d[1] >= 1 && d[1] <= 12));
        EXPECT_TRUE(d[2] == N || (d[2] >= 1 && d[2] <= 31));
        EXPECT_TRUE(d[3] == N || (d[3] >= 0 && d[3] <= 23));
        EXPECT_TRUE(d[4] == N || (d[4] >= 0 && d[4] <= 59));
        EXPECT_LE(text::gbkLength(parser.info.name), 20);
    }
    parser.Parse("99999999999999999999年 ");
    EXPECT_EQ(parser.info.date[0], N);
}
