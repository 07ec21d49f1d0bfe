// The free-text birth-data parser: accepted and refused texts with the record and summary they give, texts
// copied from the web, and hostile input. The clock is fixed in 2026; places come from the shipped
// dat/address.ini (湖南省 lists 长沙市 first).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <span>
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
constexpr int U = -1;  // a clock time left unread

class FuzzyInputTest : public ::testing::Test {
protected:
    void SetUp() override { setAppClock(std::make_shared<FixedClock>(LocalTime{2026, 5, 1, 9, 0})); }
    void TearDown() override { setAppClock(nullptr); }
    TempAppDir dir{true};
    MFuzzyInput parser;
};

// Days a clock time is written on: an ordinary day, a month's and a year's last day, with and without the
// year, Gregorian and lunar (1990's lunar 四月 has 29 days, its 腊月 30).
struct Day {
    const char* written;
    int date[3];
    int lunar;
    int next[3];  // the day after it, year 0 where the text does not tell it
};
const Day kDays[] = {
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

// A text as the quick-entry window passes it (a blank after it), bare, and with blanks and line breaks
// around it: blanks at its ends never change the reading.
std::vector<std::string> asWritten(const std::string& t) { return {t + " ", t, "  " + t + "\n", "\n\t" + t + "　 "}; }

// A clock time written with each day of kDays in place of "%s": the hour wanted counts from that day's
// midnight (24 and on: the next day's; U unread, N none written), and the text gives no name.
struct TimeText {
    const char* text;
    int hour, minute;
};

void expectTimes(MFuzzyInput& parser, std::initializer_list<TimeText> rows) {
    for (const TimeText& r : rows)
        for (const Day& d : kDays) {
            std::string t = r.text;
            t.replace(t.find("%s"), 2, d.written);
            int want[5] = {d.date[0], d.date[1], d.date[2], r.hour, r.minute};
            if (r.hour == U || (r.hour >= 24 && d.next[0] == 0)) {
                want[3] = want[4] = N;
            } else if (r.hour >= 24) {
                want[0] = d.next[0], want[1] = d.next[1], want[2] = d.next[2], want[3] = r.hour - 24;
            }
            for (const std::string& v : asWritten(t)) {
                SCOPED_TRACE(v);
                parser.Parse(v);
                for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], want[i]) << "field " << i;
                EXPECT_EQ(parser.info.bLunar, d.lunar);
                EXPECT_EQ(parser.info.name, "");
            }
        }
}

// A text written around a day (in place of "%s"): the hour wanted as in TimeText, the minute, the name and the
// sex it names (-1: none), read on every day given, as the window passes it and bare. dayUnit, where given,
// writes the day's 日 so.
struct ReadText {
    const char* text;
    int hour, minute;
    const char* name;
    int male;
};

void expectRead(MFuzzyInput& parser, std::initializer_list<ReadText> rows, std::span<const Day> days = kDays,
                const char* dayUnit = nullptr) {
    for (const ReadText& r : rows)
        for (const Day& d : days) {
            std::string day = d.written;
            if (dayUnit) day.replace(day.rfind("日"), std::string("日").size(), dayUnit);
            std::string t = r.text;
            t.replace(t.find("%s"), 2, day);
            int want[5] = {d.date[0], d.date[1], d.date[2], r.hour, r.minute};
            if (r.hour == U || (r.hour >= 24 && d.next[0] == 0)) {
                want[3] = want[4] = N;
            } else if (r.hour >= 24) {
                want[0] = d.next[0], want[1] = d.next[1], want[2] = d.next[2], want[3] = r.hour - 24;
            }
            for (const std::string& v : asWritten(t)) {
                SCOPED_TRACE(v);
                parser.Parse(v);
                for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], want[i]) << "field " << i;
                EXPECT_EQ(parser.info.bLunar, d.lunar);
                EXPECT_EQ(parser.info.name, r.name);
                EXPECT_EQ(parser.sexNamed, r.male >= 0);
                EXPECT_EQ(parser.info.bMale, r.male == 0 ? 0 : 1);
            }
        }
}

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
        {"民国39年10月10日戌时 ", {1950, 10, 10, 20, N}, 0, 1, "", nullptr},  // an era names no one
        {"1985.5.3 8:30 ", {1985, 5, 3, 8, 30}, 0, 1, "", nullptr},
        {" 1985.5.3 8:30 ", {1985, 5, 3, 8, 30}, 0, 1, "", nullptr},
        {"1985-05-03 ", {1985, 5, 3, N, N}, 0, 1, "", nullptr},
        {"2022年1月1日 ", {2022, 1, 1, N, N}, 0, 1, "", "2022年 1月 1日 (公历)\r\n\r\n"},
        {"1985-5-3", {1985, 5, 3, N, N}, 0, 1, "", nullptr},  // read as the window reads it, a blank after it
        {"甲子年 ", {1984, N, N, N, N}, 1, 1, "", nullptr},
        {"丙午年 ", {2026, N, N, N, N}, 1, 1, "", nullptr},
        {"丁未年 ", {1967, N, N, N, N}, 1, 1, "", nullptr},
        {"癸亥年 ", {1983, N, N, N, N}, 1, 1, "", nullptr},
        {"一九八五年 ", {1985, N, N, N, N}, 1, 1, "", nullptr},
        {"二〇〇一年 ", {2001, N, N, N, N}, 1, 1, "", nullptr},
        {"三十九年 ", {N, N, N, N, N}, 0, 1, "三十九年", nullptr},  // 十 is no digit: no year, and the word stays
        {"１９８５年 ", {1985, N, N, N, N}, 0, 1, "", nullptr},
        {"民国100年 ", {2011, N, N, N, N}, 0, 1, "", nullptr},
        {"民国301年 ", {301, N, N, N, N}, 0, 1, "", nullptr},
        {"0年 ", {N, N, N, N, N}, 0, 1, "0年", nullptr},
        {"10000年 ", {N, N, N, N, N}, 0, 1, "10000年", nullptr},
        {"-500年 ", {-500, N, N, N, N}, 0, 1, "", nullptr},
        {"腊月初八日 ", {N, 12, 8, N, N}, 1, 1, "", nullptr},
        {"腊月初八", {N, 12, 8, N, N}, 1, 1, "", nullptr},
        {"张三 男 1990年3月5日下午3点 ", {1990, 3, 5, 15, N}, 0, 1, "张三", nullptr},
        {"无名 1985年 女", {1985, N, N, N, N}, 0, 0, "无名", nullptr},
        {"无名 女士 1985年 ", {1985, N, N, N, N}, 0, 0, "无名", nullptr},
        {"无名 坤造 1985年 ", {1985, N, N, N, N}, 0, 0, "无名", nullptr},
        {"无名 1985年 ", {1985, N, N, N, N}, 0, 1, "无名", nullptr},
        {"女 1985年 ", {1985, N, N, N, N}, 0, 0, "", nullptr},  // a sex word alone is no name
        {"公历 农历 1985年 ", {1985, N, N, N, N}, 0, 1, "农历", nullptr},
        {"农历1985年 ", {1985, N, N, N, N}, 1, 1, "", nullptr},
        {"随便写点什么吧", {N, N, N, N, N}, 0, 1, "随便写点什么吧", "姓名：随便写点什么吧\r\n\r\n"},
        {"，。 ", {N, N, N, N, N}, 0, 1, "", ""},
        {"", {N, N, N, N, N}, 0, 1, "", ""},
        // Copied from web pages and notes.
        {"王秀英，女，汉族，农历1962年腊月廿三日申时出生于湖南省长沙市 ", {1962, 12, 23, 16, N}, 1, 0, "王秀英", nullptr},
        {"陈志远（1975年10月8日下午3点20分），男", {1975, 10, 8, 15, 20}, 0, 1, "陈志远", nullptr},
        {"刘某 乾造 丙午年 三月 初九日 子时 ", {2026, 3, 9, 0, N}, 1, 1, "刘某", nullptr},
        {"出生：１９９０年１２月３１日２３时５９分 ", {1990, 12, 31, 23, 59}, 0, 1, "", nullptr},
        {"姓名:李四\n性别:女\n出生日期:1988年8月8日\n出生时间:8点\n", {1988, 8, 8, 8, N}, 0, 0, "李四", nullptr},
        // Each failed item is retried longer from the separator: the third holds 乙丑.
        {"，甲b年子c年乙丑d年 ", {1985, N, N, N, N}, 1, 1, "", nullptr},
        {" 甲b年子c年乙丑d年 ", {1985, N, N, N, N}, 1, 1, "甲b年子c年", nullptr},  // a blank is taken off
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
// 11-15, 下午 12-24, 傍晚 16-23, 晚上 17-28, 夜里 18-29, 深夜 19-29, 半夜 21-29, 午夜 23-27 (24 and on: the
// small hours of the next day); 晚, 早 and 夜 right before the time are 晚上, 早上 and 夜里. An hour h of
// 1..12 before it reads as whichever of h, h + 12 and h + 24 (12 counting as 0) the stretch holds; 13..23
// are read as written; 0 is 0 or the next midnight, and noon after 中午 and 下午 (下午0:30 is how a clock
// counting 0 to 11 writes 12:30). An hour the stretch cannot hold is read as written after a word of the
// morning, and left unread (U) after a word that never means the morning. Each row gives the reading of
// 0点 .. 12点 from the stretches by hand; each is checked on an ordinary day, a month's and a year's last
// day, with and without the year, Gregorian and lunar (1990's lunar 四月 has 29 days, its 腊月 30). Where
// the next day cannot be counted (12月31日 and a lunar 28th or later without the year), a reading of the
// next day leaves the clock time unread.
TEST_F(FuzzyInputTest, HalfDayWordsReadTheHourInTheirStretch) {
    struct Row {
        std::vector<const char*> words;
        int hours[13];  // 0点 .. 12点
    };
    const Row rows[] = {
        {{"凌晨"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}},
        {{"早上", "早晨", "清晨", "早"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"上午"}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{"中午"}, {12, 13, 14, 15, U, U, U, U, U, U, U, 11, 12}},
        {{"下午", "午后"}, {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 12}},
        {{"傍晚", "黄昏"}, {U, U, U, U, 16, 17, 18, 19, 20, 21, 22, 23, U}},
        {{"晚上", "晚间", "晚"}, {24, 25, 26, 27, 28, 17, 18, 19, 20, 21, 22, 23, 24}},
        {{"夜里", "夜间", "夜"}, {24, 25, 26, 27, 28, 29, 18, 19, 20, 21, 22, 23, 24}},
        {{"深夜"}, {24, 25, 26, 27, 28, 29, U, 19, 20, 21, 22, 23, 24}},
        {{"半夜"}, {24, 25, 26, 27, 28, 29, U, U, U, 21, 22, 23, 24}},
        {{"午夜", "子夜"}, {24, 25, 26, 27, U, U, U, U, U, U, U, 23, 24}},
    };
    for (const Row& r : rows)
        for (const char* word : r.words)
            for (int h = 0; h <= 23; ++h)
                for (const Day& d : kDays) {
                    const std::string input = std::string(d.written) + word + std::to_string(h) + "点30分 ";
                    SCOPED_TRACE(input);
                    parser.Parse(input);
                    const int reading = h <= 12 ? r.hours[h] : h;
                    int want[5] = {d.date[0], d.date[1], d.date[2], reading, 30};
                    if (reading == U || (reading >= 24 && d.next[0] == 0)) {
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
    EXPECT_EQ(parser.Parse("张三 男 农历1990年闰五月廿九日 "), "姓名：张三，男\r\n\r\n1990年 闰5月 29日 (农历)\r\n\r\n");
    EXPECT_EQ(parser.Parse("张三 男 农历2033年润冬月初一日 "), "姓名：张三，男\r\n\r\n2033年 闰11月 1日 (农历)\r\n\r\n");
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
        {"1990年6月15日二十四点 ", {1990, 6, 16, 0, N}, ""},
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

// A title or a word for a girl or a boy joined to the name (王女士, 张先生, 女孩, 李四的女儿) names the sex,
// the name kept as written; standing as a word of its own it names it too. Where the name holds two, the
// last is the person's (王先生的女儿 is a girl). A chart word or a lone 男 or 女 says it outright and wins
// (王先生 坤造: Mr Wang brings a woman's chart). A text that names no sex says so: the panel keeps its own.
TEST_F(FuzzyInputTest, ASexTitleOrWordJoinedToTheNameNamesTheSex) {
    struct Row {
        const char* input;
        int male;  // -1: no sex named (the record keeps 1)
        const char* name;
    };
    const Row rows[] = {
        {"王女士 1990年6月15日 14点", 0, "王女士"},
        {"王女士 1990年6月15日 十四点", 0, "王女士"},
        {"张小姐 1990年6月15日 14点", 0, "张小姐"},
        {"1990年6月15日 王女士", 0, "王女士"},
        {"1990年6月15日王女士14点", 0, "王女士"},
        {"王女士1990年6月15日两点", 0, "王女士"},
        {"女孩 1990年6月15日 14点", 0, "女孩"},
        {"女儿 1990年6月15日 14点", 0, "女儿"},
        {"女性 1990年6月15日 14点", 0, "女性"},
        {"男孩 1990年6月15日 14点", 1, "男孩"},
        {"儿子 1990年6月15日 14点", 1, "儿子"},
        {"王太太 1990年6月15日", 0, "王太太"},
        {"李夫人 1990年6月15日", 0, "李夫人"},
        {"王先生 1990年6月15日", 1, "王先生"},
        {"李男士 1990年6月15日", 1, "李男士"},
        {"张三的女儿 1990年6月15日", 0, "张三的女儿"},
        {"王先生的女儿 1990年6月15日", 0, "王先生的女儿"},
        {"李女士的儿子 1990年6月15日", 1, "李女士的儿子"},
        {"张三 女孩 1990年6月15日", 0, "张三"},
        {"张三，儿子，1990年6月15日", 1, "张三"},
        {"太太 1990年6月15日", 0, ""},
        {"男士 1990年6月15日", 1, ""},
        {"王先生 坤造 1990年6月15日", 0, "王先生"},
        {"王女士 男 1990年6月15日", 1, "王女士"},
        {"1990年6月15日 14点 女", 0, ""},
        {"张三 1990年6月15日", -1, "张三"},
        {"张女 1990年6月15日", -1, "张女"},
        {"1990年6月15日 14点", -1, ""},
    };
    for (const Row& r : rows)
        for (const std::string& v : asWritten(r.input)) {
            SCOPED_TRACE(v);
            parser.Parse(v);
            EXPECT_EQ(parser.info.bMale, r.male == 0 ? 0 : 1);
            EXPECT_EQ(parser.sexNamed, r.male >= 0);
            EXPECT_EQ(parser.info.name, r.name);
            EXPECT_EQ(parser.info.date[0], 1990);
            EXPECT_EQ(parser.info.date[2], 15);
        }
    // The summary says the sex the text named, beside the name or on its own line, and none where it named none.
    EXPECT_EQ(parser.Parse("王女士 1990年6月15日 14点 "), "姓名：王女士，女\r\n\r\n1990年 6月 15日 14时 (公历)\r\n\r\n");
    EXPECT_EQ(parser.Parse("1990年6月15日 14点 女 "), "性别：女\r\n\r\n1990年 6月 15日 14时 (公历)\r\n\r\n");
    EXPECT_EQ(parser.Parse("1990年6月15日 男命 "), "性别：男\r\n\r\n1990年 6月 15日 (公历)\r\n\r\n");
    EXPECT_EQ(parser.Parse("张三 1990年6月15日 "), "姓名：张三\r\n\r\n1990年 6月 15日 (公历)\r\n\r\n");
    EXPECT_EQ(parser.Parse("1990年6月15日 "), "1990年 6月 15日 (公历)\r\n\r\n");
}

// A part-of-day word with no clock time says too little for the hour (下午 is 12 to 18 o'clock): the hour
// is left unread, so the panel keeps its own, and the word is never the name nor the hour 午.
TEST_F(FuzzyInputTest, APartOfDayWordWithNoClockTimeSetsNoHour) {
    expectTimes(parser, {{"%s下午", N, N}, {"%s上午", N, N}, {"%s中午", N, N}, {"%s 下午", N, N},
                         {"%s午后", N, N}, {"%s凌晨", N, N}, {"%s早上", N, N}, {"%s傍晚", N, N},
                         {"%s晚上", N, N}, {"%s夜里", N, N}, {"%s半夜", N, N}, {"%s午夜", N, N},
                         {"%s子夜", N, N}, {"下午 %s", N, N}, {"%s，下午，", N, N}});
    for (const std::string& v : asWritten("张三 1990年6月15日下午")) {
        SCOPED_TRACE(v);
        parser.Parse(v);
        EXPECT_EQ(parser.info.date[3], N);
        EXPECT_EQ(parser.info.name, "张三");
    }
    // A branch hour or a clock time elsewhere is still read, the word with it or on its own.
    expectTimes(parser, {{"%s下午 申时", 16, N}, {"%s午时", 12, N}, {"下午 %s 3点", 15, N}});
}

// The 子 hour of a night: after 晚, a night word or 夜 it starts at 23 o'clock of the day written (晚子时,
// the late 子 hour); 早子时 and 凌晨子时 are its early part, 0 o'clock. Other branches after a part-of-day
// word read in its stretch as clock hours do (晚上丑时 is the next day's 2 o'clock).
TEST_F(FuzzyInputTest, TheLateAndTheEarlyZiHour) {
    expectTimes(parser, {{"%s晚子时", 23, N},     {"%s晚上子时", 23, N}, {"%s 晚上 子时", 23, N},
                         {"%s夜里子时", 23, N},   {"%s夜子时", 23, N},   {"%s半夜子时", 23, N},
                         {"%s晚上十一点", 23, N}, {"%s晚上11点", 23, N}, {"%s早子时", 0, N},
                         {"%s凌晨子时", 0, N},    {"%s子时", 0, N},      {"%s晚上丑时", 26, N},
                         {"%s晚上亥时", 22, N},   {"%s下午未时", 14, N}, {"%s凌晨丑时", 2, N}});
}

// 晚, 早 and 夜 right before a clock time are 晚上, 早上 and 夜里, as in 晚8点, the common short form.
TEST_F(FuzzyInputTest, ShortFormsOfTheNightAndMorningWords) {
    expectTimes(parser, {{"%s晚9点", 21, N},   {"%s晚九点", 21, N},   {"%s晚8点", 20, N},   {"%s晚八点", 20, N},
                         {"%s早8点", 8, N},    {"%s早八点", 8, N},    {"%s今晚8点", 20, N}, {"%s晚 8点", 20, N},
                         {"%s晚12点", 24, N},  {"%s晚十二点", 24, N}, {"%s夜2点", 26, N},   {"%s夜两点", 26, N},
                         {"%s晚8点30分", 20, 30}, {"%s晚八点半", 20, 30}});
    // Ending a name, apart from the time, it is part of the name.
    parser.Parse("李晚 1990年6月15日 8点");
    EXPECT_EQ(parser.info.date[3], 8);
    EXPECT_EQ(parser.info.name, "李晚");
}

// 午夜 (and 子夜) reach the small hours: 午夜2点 is 2 o'clock of the next day, as 午夜1点 was.
TEST_F(FuzzyInputTest, MidnightReachesTheSmallHours) {
    expectTimes(parser, {{"%s午夜2点", 26, N},  {"%s午夜两点", 26, N},  {"%s午夜二点", 26, N},
                         {"%s午夜3点", 27, N},  {"%s午夜三点", 27, N},  {"%s午夜1点", 25, N},
                         {"%s午夜12点", 24, N}, {"%s午夜11点", 23, N},  {"%s子夜2点", 26, N},
                         {"%s子夜两点", 26, N}, {"%s午夜2点30分", 26, 30}, {"%s午夜4点", U, N}, {"%s午夜四点", U, N}});
}

// Minutes in numerals after 点 without 分 read as digits do (下午2点15 is 14:15): they need 十 or a leading 零.
TEST_F(FuzzyInputTest, MinutesInNumeralsWithoutTheirUnit) {
    expectTimes(parser, {{"%s下午两点十五", 14, 15}, {"%s下午2点15", 14, 15},  {"%s晚上两点零五", 26, 5},
                         {"%s晚上2点05", 26, 5},    {"%s两点三十", 2, 30},    {"%s2点30", 2, 30},
                         {"%s十一点五十九", 11, 59}, {"%s11点59", 11, 59},   {"%s两点十", 2, 10},
                         {"%s2点10", 2, 10},        {"%s两点二十五分", 2, 25}, {"%s2点25分", 2, 25}});
}

// 钟 and 整 after the hour belong to it: 两点钟 and 两点整 are two o'clock, with no minutes and no name.
TEST_F(FuzzyInputTest, HourSuffixesZhongAndZheng) {
    expectTimes(parser, {{"%s两点钟", 2, N},       {"%s2点钟", 2, N},       {"%s两点整", 2, N},
                         {"%s2点整", 2, N},        {"%s下午三点钟", 15, N}, {"%s下午3点钟", 15, N},
                         {"%s晚上十一点整", 23, N}, {"%s晚上11点整", 23, N}, {"%s晚上两点钟", 26, N},
                         {"%s14时整", 14, N},      {"%s两点钟十五分", 2, 15}});
}

// Quarters and minutes after 过: 三点过一刻 3:15, 三点二刻 3:30, 三点过五分 3:05, in numerals or digits.
TEST_F(FuzzyInputTest, QuartersAndMinutesPastTheHour) {
    expectTimes(parser, {{"%s三点过一刻", 3, 15},  {"%s3点过1刻", 3, 15},    {"%s三点二刻", 3, 30},
                         {"%s3点2刻", 3, 30},      {"%s三点两刻", 3, 30},    {"%s三点一刻钟", 3, 15},
                         {"%s三点过五分", 3, 5},   {"%s3点过5分", 3, 5},     {"%s三点过十五", 3, 15},
                         {"%s3点过15", 3, 15},     {"%s三点过半", 3, 30},    {"%s晚上两点过一刻", 26, 15},
                         {"%s晚上2点过1刻", 26, 15}, {"%s下午三点三刻", 15, 45}, {"%s下午3点3刻", 15, 45}});
}

// A word that never means the morning reads the afternoon or evening hour, or leaves the hour unread
// where it can name none: 中午 11-15 o'clock, 傍晚 16-23, 夜里 18-5, 深夜 19-5, 半夜 21-5.
TEST_F(FuzzyInputTest, WordsThatNeverMeanTheMorning) {
    expectTimes(parser, {{"%s中午3点", 15, N},  {"%s中午三点", 15, N},  {"%s中午1点", 13, N},  {"%s中午一点", 13, N},
                         {"%s中午5点", U, N},   {"%s傍晚1点", U, N},    {"%s傍晚一点", U, N},   {"%s傍晚2点", U, N},
                         {"%s傍晚3点", U, N},   {"%s傍晚三点", U, N},   {"%s傍晚9点", 21, N},   {"%s傍晚九点", 21, N},
                         {"%s傍晚10点", 22, N}, {"%s傍晚11点", 23, N},  {"%s黄昏11点", 23, N},  {"%s夜里6点", 18, N},
                         {"%s夜里六点", 18, N}, {"%s半夜6点", U, N},    {"%s半夜六点", U, N},   {"%s半夜7点", U, N},
                         {"%s半夜8点", U, N},   {"%s半夜八点", U, N},   {"%s深夜6点", U, N},    {"%s半夜7点30分", U, N}});
}

// A clock time written before the date is read, as after it; only an item ended by 点, 时 or a colon counts
// there: a name ending in a branch (王午) or a loose number before the date is no time.
TEST_F(FuzzyInputTest, ATimeWrittenBeforeTheDate) {
    expectTimes(parser, {{"下午 2点 %s", 14, N},    {"下午 两点 %s", 14, N},  {"下午2点 %s", 14, N},
                         {"14:30 %s", 14, 30},      {"下午2点30分 %s", 14, 30}, {"下午两点半 %s", 14, 30},
                         {"晚上11点 %s", 23, N},    {"晚上十一点 %s", 23, N}, {"晚上2点 %s", 26, N},
                         {"晚上两点 %s", 26, N},    {"申时 %s", 16, N},       {"晚子时 %s", 23, N},
                         {"8点 %s 湖南长沙", 8, N}, {"下午2点 %s 女", 14, N}});
    for (const Day& d : kDays)
        for (const std::string& v : asWritten(std::string("王午 ") + d.written)) {
            SCOPED_TRACE(v);
            parser.Parse(v);
            EXPECT_EQ(parser.info.date[3], N);
            EXPECT_EQ(parser.info.name, "王午");
        }
    // As copied from a form: the time's labels hold 时 and a colon.
    for (const std::string& v : asWritten("出生时间：14:30 出生日期：1990年6月15日")) {
        SCOPED_TRACE(v);
        parser.Parse(v);
        EXPECT_EQ(parser.info.date[3], 14);
        EXPECT_EQ(parser.info.date[4], 30);
    }
}

// A year written after the month and day (as in 6月15日 1990年) is the date's year; the month is read.
TEST_F(FuzzyInputTest, AYearWrittenAfterTheMonthAndDay) {
    struct Row {
        const char* input;
        int date[5];
        int lunar;
    };
    const Row rows[] = {
        {"6月15日 1990年", {1990, 6, 15, N, N}, 0},
        {"6月15日1990年", {1990, 6, 15, N, N}, 0},
        {"6月15日 一九九〇年", {1990, 6, 15, N, N}, 1},
        {"6月15日 14点 1990年", {1990, 6, 15, 14, N}, 0},
        {"6月15日 下午两点 1990年", {1990, 6, 15, 14, N}, 0},
        {"6月15日 1990年 下午2点", {1990, 6, 15, 14, N}, 0},
        {"6月30日 晚上2点 1990年", {1990, 7, 1, 2, N}, 0},
        {"6月30日 晚上两点 1990年", {1990, 7, 1, 2, N}, 0},
        {"12月31日 晚上2点 1990年", {1991, 1, 1, 2, N}, 0},
        {"12月31日 午夜两点 1990年", {1991, 1, 1, 2, N}, 0},
        {"农历四月廿九日 1990年 晚上12点", {1990, 5, 1, 0, N}, 1},
        {"王女士 6月15日 1990年 14点", {1990, 6, 15, 14, N}, 0},
    };
    for (const Row& r : rows)
        for (const std::string& v : asWritten(r.input)) {
            SCOPED_TRACE(v);
            parser.Parse(v);
            for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], r.date[i]) << "field " << i;
            EXPECT_EQ(parser.info.bLunar, r.lunar);
            EXPECT_EQ(parser.info.name, std::string(r.input).starts_with("王女士") ? "王女士" : "");
        }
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
        // The words a time may take, with no time, and times before the date that fail.
        repeat("下午", 5000) + "1990年6月15日" + repeat("晚", 5000),
        repeat("二十四点", 3000) + repeat("13月", 3000) + "1990年6月15日 ",
        "1990年6月15日两点" + repeat("过", 5000) + repeat("十", 5000) + repeat("钟整", 2000),
        repeat("王女士的儿子", 2000) + " 1990年 " + repeat("晚子时", 2000),
        // Dates of parted numbers, labels, kin and empty words, day words and the forms of the hour, repeated.
        repeat("1/", 20000) + repeat("1990/6/15 ", 2000) + repeat("1990.13.45", 2000),
        repeat("姓名：", 3000) + repeat("性别女", 3000) + repeat("出生于", 3000),
        repeat("爱人", 5000) + " " + repeat("孙女 ", 5000) + repeat("王女士之子", 2000),
        repeat("当天", 3000) + repeat("次日", 3000) + repeat("凌晨", 5000) + "2点" + repeat("下半夜", 3000),
        repeat("子初", 5000) + repeat("差一刻", 3000) + "三点" + repeat("24点", 3000) + repeat("三点五 ", 2000),
        repeat("凌晨 1990年6月15日 ", 2000) + "14点" + repeat("张辰 ", 5000) + repeat("15号", 3000),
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

// A part-of-day word counts only where it stands apart: ending a name (张子夜, 刘午夜) it is part of the name,
// and the hour is read as written on the day written. Standing apart before the date it is the word of a
// time its stretch holds (子夜 … 1点 is the next day's 1时).
TEST_F(FuzzyInputTest, AMidnightWordEndingANameIsPartOfIt) {
    expectRead(parser, {{"张子夜 %s 1点", 1, N, "张子夜", -1},
                        {"张子夜 %s 一点", 1, N, "张子夜", -1},
                        {"刘午夜 %s 3点", 3, N, "刘午夜", -1},
                        {"刘午夜 %s 三点", 3, N, "刘午夜", -1},
                        {"%s 1点 张子夜", 1, N, "张子夜", -1},
                        {"子夜 %s 1点", 25, N, "", -1},
                        {"子夜 %s 一点", 25, N, "", -1}});
}

TEST_F(FuzzyInputTest, AnEveningWordEndingANameIsPartOfIt) {
    expectRead(parser, {{"陈黄昏 %s 5点", 5, N, "陈黄昏", -1},
                        {"陈黄昏 %s 五点", 5, N, "陈黄昏", -1},
                        {"何夜晚 %s 8点", 8, N, "何夜晚", -1},
                        {"何夜晚 %s 八点", 8, N, "何夜晚", -1},
                        {"黄昏 %s 5点", 17, N, "", -1},
                        {"黄昏 %s 五点", 17, N, "", -1}});
}

// A date between a part-of-day word and a clock time its stretch cannot hold says the word was not written
// for it: 凌晨 before 1990年6月15日 14点 is a name (凌 is a surname), as is 黎明. A word ending a name after
// the time (赵今晚) is part of it. Where the stretch holds the time (凌晨 … 3点) the word is read with it.
TEST_F(FuzzyInputTest, APartOfDayWordNotWrittenForTheTimeIsAName) {
    expectRead(parser, {{"李清晨 %s 14点", 14, N, "李清晨", -1},
                        {"李清晨 %s 十四点", 14, N, "李清晨", -1},
                        {"凌晨 %s 14点", 14, N, "凌晨", -1},
                        {"凌晨 %s 十四点", 14, N, "凌晨", -1},
                        {"%s 14点 赵今晚", 14, N, "赵今晚", -1},
                        {"%s 十四点 赵今晚", 14, N, "赵今晚", -1},
                        {"黎明 %s 20点", 20, N, "黎明", -1},
                        {"黎明 %s 二十点", 20, N, "黎明", -1},
                        {"凌晨 %s 申时", 16, N, "凌晨", -1},
                        {"凌晨 %s 3点", 3, N, "", -1},
                        {"凌晨 %s 三点", 3, N, "", -1}});
}

// A title followed by a kin word is the relative's case: the kin word names the sex (王女士之子 is a boy).
TEST_F(FuzzyInputTest, AKinWordAfterAWomansTitleNamesAMan) {
    expectRead(parser, {{"王女士之子 %s", N, N, "王女士之子", 1},
                        {"王女士之子 %s 14点", 14, N, "王女士之子", 1},
                        {"王女士之子 %s 十四点", 14, N, "王女士之子", 1},
                        {"陈女士老公 %s", N, N, "陈女士老公", 1},
                        {"王女士的父亲 %s", N, N, "王女士的父亲", 1},
                        {"李女士的丈夫 %s", N, N, "李女士的丈夫", 1},
                        {"王女士的女婿 %s", N, N, "王女士的女婿", 1},
                        {"李女士爱人 %s", N, N, "李女士爱人", 1},
                        {"%s 14点 李女士的爱人", 14, N, "李女士的爱人", 1},
                        {"李女士的儿媳 %s", N, N, "李女士的儿媳", 0}});
}

// 爱人 and 老伴 are a spouse of either sex: after 先生 the wife, after 女士 the husband, after a name alone
// no sex.
TEST_F(FuzzyInputTest, AKinWordAfterAMansTitleNamesAWoman) {
    expectRead(parser, {{"张先生之女 %s", N, N, "张先生之女", 0},
                        {"张先生之女 %s 14点", 14, N, "张先生之女", 0},
                        {"张先生之女 %s 十四点", 14, N, "张先生之女", 0},
                        {"刘先生爱人 %s", N, N, "刘先生爱人", 0},
                        {"刘先生的老伴 %s", N, N, "刘先生的老伴", 0},
                        {"张先生的母亲 %s", N, N, "张先生的母亲", 0},
                        {"王先生的太太 %s", N, N, "王先生的太太", 0},
                        {"王先生的姐夫 %s", N, N, "王先生的姐夫", 1},
                        {"张爱人 %s", N, N, "张爱人", -1}});
}

// A kin word or a word of address names its sex alone, as the whole name, ending it, or standing as a word
// of its own; a given name that only ends in a character some kin words hold (招弟, 英子) names none.
TEST_F(FuzzyInputTest, AKinWordAloneNamesItsSex) {
    expectRead(parser, {{"女婿 %s", N, N, "女婿", 1},        {"孙女 %s", N, N, "孙女", 0},
                        {"外孙 %s", N, N, "外孙", 1},        {"外孙女 %s", N, N, "外孙女", 0},
                        {"老公 %s", N, N, "老公", 1},        {"老婆 %s", N, N, "老婆", 0},
                        {"儿媳 %s", N, N, "儿媳", 0},        {"孙子 %s", N, N, "孙子", 1},
                        {"王姐 %s", N, N, "王姐", 0},        {"李哥 %s", N, N, "李哥", 1},
                        {"王阿姨 %s", N, N, "王阿姨", 0},    {"孙女婿 %s", N, N, "孙女婿", 1},
                        {"舅妈 %s", N, N, "舅妈", 0},        {"刘大爷 %s 14点", 14, N, "刘大爷", 1},
                        {"刘大爷 %s 十四点", 14, N, "刘大爷", 1}, {"王芳 孙女 %s", N, N, "王芳", 0},
                        {"%s 14点 外孙女", 14, N, "外孙女", 0}, {"王招弟 %s", N, N, "王招弟", -1},
                        {"爱人 %s", N, N, "爱人", -1}});
}

// A branch character joined to the characters before it is part of a name (儿子, 李英子, 张辰), not the hour;
// standing apart, or before 时, it is the hour.
TEST_F(FuzzyInputTest, ABranchJoinedToANameIsPartOfIt) {
    expectRead(parser, {{"%s，儿子", N, N, "儿子", 1},
                        {"%s 孙子", N, N, "孙子", 1},
                        {"%s 李英子 女", N, N, "李英子", 0},
                        {"%s 张辰", N, N, "张辰", -1},
                        {"%s 王芳 张辰", N, N, "王芳", -1},
                        {"%s 辰时", 8, N, "", -1},
                        {"%s 子", 0, N, "", -1}});
    for (const std::string& v : asWritten("1955年3月2日 李英子 女")) {
        SCOPED_TRACE(v);
        parser.Parse(v);
        EXPECT_EQ(parser.info.date[0], 1955);
        EXPECT_EQ(parser.info.date[2], 2);
        EXPECT_EQ(parser.info.date[3], N);
        EXPECT_EQ(parser.info.name, "李英子");
        EXPECT_EQ(parser.info.bMale, 0);
    }
}

// 号 reads as 日 (1990年6月15号), with every day and time, and with the year after the day.
TEST_F(FuzzyInputTest, HaoReadsAsTheDay) {
    expectRead(parser,
               {{"%s", N, N, "", -1},
                {"%s下午3点", 15, N, "", -1},
                {"%s下午三点", 15, N, "", -1},
                {"%s晚上12点", 24, N, "", -1},
                {"%s晚上十二点", 24, N, "", -1},
                {"王芳 %s", N, N, "王芳", -1}},
               kDays, "号");
    struct Row {
        const char* input;
        int date[5];
    };
    const Row rows[] = {
        {"6月15号 1990年", {1990, 6, 15, N, N}},
        {"6月30号 晚上2点 1990年", {1990, 7, 1, 2, N}},
        {"12月31号 晚上两点 1990年", {1991, 1, 1, 2, N}},
    };
    for (const Row& r : rows)
        for (const std::string& v : asWritten(r.input)) {
            SCOPED_TRACE(v);
            parser.Parse(v);
            for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], r.date[i]) << "field " << i;
            EXPECT_EQ(parser.info.name, "");
        }
}

// Slashes and dots between the year, the month and the day read as a date: year first, or the day and the
// month before a year where one of them is past 12 (15/06/1990, 06/30/1990), or a month and a day alone.
// Numbers parted by slashes that make no date, or one whose day and month cannot be told apart
// (05/06/1990), are left unread, never guessed, and are no name.
TEST_F(FuzzyInputTest, SlashesAndDotsBetweenTheYearMonthAndDayReadAsADate) {
    const Day days[] = {
        {"1990/06/15", {1990, 6, 15}, 0, {1990, 6, 16}},
        {"1990/6/30", {1990, 6, 30}, 0, {1990, 7, 1}},
        {"1990/12/31", {1990, 12, 31}, 0, {1991, 1, 1}},
        {"１９９０／６／１５", {1990, 6, 15}, 0, {1990, 6, 16}},
        {"6/15", {N, 6, 15}, 0, {N, 6, 16}},
        {"06/30", {N, 6, 30}, 0, {N, 7, 1}},
        {"12/31", {N, 12, 31}, 0, {0, 0, 0}},
        {"15/06/1990", {1990, 6, 15}, 0, {1990, 6, 16}},
        {"06/30/1990", {1990, 6, 30}, 0, {1990, 7, 1}},
        {"31/12/1990", {1990, 12, 31}, 0, {1991, 1, 1}},
        {"1990.6.15", {1990, 6, 15}, 0, {1990, 6, 16}},
        {"1990.06.30", {1990, 6, 30}, 0, {1990, 7, 1}},
        {"1990.12.31", {1990, 12, 31}, 0, {1991, 1, 1}},
    };
    expectRead(parser,
               {{"%s", N, N, "", -1},
                {"%s 14:30", 14, 30, "", -1},
                {"%s 十四点三十分", 14, 30, "", -1},
                {"%s下午3点", 15, N, "", -1},
                {"%s 晚上11:30", 23, 30, "", -1},
                {"%s 晚上12:30", 24, 30, "", -1},
                {"王芳 %s", N, N, "王芳", -1},
                {"王芳/%s/女", N, N, "王芳", 0}},
               days);
    for (const char* input : {"05/06/1990 14:30", "1990/13/15 14:30", "1/2/3/4 14:30", "6/1990 14:30"})
        for (const std::string& v : asWritten(input)) {
            SCOPED_TRACE(v);
            parser.Parse(v);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(parser.info.date[i], N) << "field " << i;
            EXPECT_EQ(parser.info.date[3], 14);
            EXPECT_EQ(parser.info.date[4], 30);
            EXPECT_EQ(parser.info.name, "");
        }
}

// 24点 is the midnight that ends the day written, 0时 of the next day; with minutes, or after a word whose
// stretch does not reach midnight, it is no time.
TEST_F(FuzzyInputTest, TwentyFourOClockIsTheNextDaysMidnight) {
    expectRead(parser, {{"%s24点", 24, N, "", -1},
                        {"%s二十四点", 24, N, "", -1},
                        {"%s晚上24点", 24, N, "", -1},
                        {"%s晚上二十四点", 24, N, "", -1},
                        {"%s 24:00", 24, 0, "", -1},
                        {"%s24时整", 24, N, "", -1},
                        {"%s二十四时整", 24, N, "", -1},
                        {"%s24点30分", U, N, "", -1},
                        {"%s二十四点三十分", U, N, "", -1},
                        {"%s凌晨24点", U, N, "", -1},
                        {"%s上午二十四点", U, N, "", -1}});
}

// A branch with 初 is the first hour of its two, with 正 the middle one: 寅初 3时, 午正 12时; 子初 is the late
// 子 hour (23时 of the day written), 子正 the early one (0时 of the day written). After a part-of-day word they
// read in its stretch (晚上子正 is the next day's 0时), and where it holds neither reading they are unread.
TEST_F(FuzzyInputTest, TheFirstAndTheMiddleHourOfABranch) {
    expectRead(parser, {{"%s子初", 23, N, "", -1},     {"%s子正", 0, N, "", -1},     {"%s午正", 12, N, "", -1},
                        {"%s寅初", 3, N, "", -1},      {"%s寅正", 4, N, "", -1},     {"%s午初", 11, N, "", -1},
                        {"%s亥初", 21, N, "", -1},     {"%s 子时初", 23, N, "", -1}, {"%s午时正", 12, N, "", -1},
                        {"%s寅初时", 3, N, "", -1},    {"%s寅初出生", 3, N, "", -1}, {"%s晚上子正", 24, N, "", -1},
                        {"%s晚上子初", 23, N, "", -1}, {"%s早上寅初", U, N, "", -1}, {"张子正 %s", N, N, "张子正", -1}});
}

// 差 before minutes sets the hour back by them: 三点差一刻 is 2:45, 差五分三点 2:55, 晚上十二点差一刻 23:45 of
// the day written; a time before the day's midnight is left unread.
TEST_F(FuzzyInputTest, MinutesBeforeTheHour) {
    expectRead(parser, {{"%s三点差一刻", 2, 45, "", -1},      {"%s3点差一刻", 2, 45, "", -1},
                        {"%s三点差一刻钟", 2, 45, "", -1},    {"%s三点差五分", 2, 55, "", -1},
                        {"%s3点差5分", 2, 55, "", -1},        {"%s三点差十分", 2, 50, "", -1},
                        {"%s差一刻三点", 2, 45, "", -1},      {"%s差5分3点", 2, 55, "", -1},
                        {"%s下午三点差一刻", 14, 45, "", -1}, {"%s下午差一刻三点", 14, 45, "", -1},
                        {"%s晚上十二点差一刻", 23, 45, "", -1}, {"%s晚上12点差15分", 23, 45, "", -1},
                        {"%s晚上一点差十分", 24, 50, "", -1}, {"%s零点差一刻", U, N, "", -1}});
}

// 上半夜 (and 前半夜) are the evening hours before midnight, 下半夜 and 后半夜 the small hours after it.
TEST_F(FuzzyInputTest, TheHalvesOfTheNight) {
    expectRead(parser, {{"%s下半夜2点", 26, N, "", -1},   {"%s下半夜两点", 26, N, "", -1},  {"%s上半夜11点", 23, N, "", -1},
                        {"%s上半夜十一点", 23, N, "", -1}, {"%s后半夜3点", 27, N, "", -1},  {"%s后半夜三点", 27, N, "", -1},
                        {"%s前半夜10点", 22, N, "", -1},  {"%s上半夜12点", 24, N, "", -1}, {"%s下半夜十二点", 24, N, "", -1},
                        {"%s上半夜3点", U, N, "", -1},    {"%s下半夜6点", U, N, "", -1},   {"%s 下半夜", N, N, "", -1}});
}

// Words around a date or a time that name nothing (出生, 时分, 多, 左右, 生于, 时辰不详, 当天, 北京时间 ...)
// are never the name, and leave the date and hour read, or unread where they say too little (三点五, 中午时分).
// A day word before a time names its day (次日凌晨2点 is the next day's).
TEST_F(FuzzyInputTest, WordsAroundTheDateAndTimeAreNeverTheName) {
    expectRead(parser, {{"%s下午出生", N, N, "", -1},         {"%s寅时出生", 4, N, "", -1},
                        {"%s丑时生", 2, N, "", -1},           {"%s中午时分", N, N, "", -1},
                        {"%s凌晨时分", N, N, "", -1},         {"%s晚上八点多", 20, N, "", -1},
                        {"%s晚上8点多", 20, N, "", -1},       {"%s下午3点左右", 15, N, "", -1},
                        {"%s下午三点左右", 15, N, "", -1},    {"%s三点五", 3, N, "", -1},
                        {"生于 %s", N, N, "", -1},            {"出生于 %s下午3点", 15, N, "", -1},
                        {"出生于 %s下午三点", 15, N, "", -1}, {"%s 时辰不详", N, N, "", -1},
                        {"%s当天晚上8点", 20, N, "", -1},     {"%s当天晚上八点", 20, N, "", -1},
                        {"%s、下午3点", 15, N, "", -1},       {"%s；下午三点", 15, N, "", -1},
                        {"北京时间%s14:30", 14, 30, "", -1},  {"%s晚", N, N, "", -1},
                        {"%s黎明5点", 5, N, "", -1},          {"%s黎明五点", 5, N, "", -1},
                        {"%s 黎明", N, N, "", -1},            {"%s次日凌晨2点", 26, N, "", -1},
                        {"%s次日凌晨两点", 26, N, "", -1},
                        {"%s 王芳出生", N, N, "王芳", -1}});
    // Joined to a date of digits (a month's name such as 腊月 needs a separator before it).
    expectRead(parser, {{"生于%s", N, N, "", -1}, {"出生于%s下午3点", 15, N, "", -1}, {"公元%s", N, N, "", -1},
                        {"王芳生于%s", N, N, "王芳", -1},
                        {"王芳出生于%s下午三点", 15, N, "王芳", -1}},
               std::span(kDays).first(6));
    parser.Parse("北京时间1990年6月15日14:30 ");
    EXPECT_EQ(parser.info.iProv, N);  // a time zone is no birthplace
}

// A form's labels read as labels: what follows 姓名 is the name, 性别 names the sex, and no label is a name.
TEST_F(FuzzyInputTest, AFormsLabelsReadAsLabels) {
    expectRead(parser, {{"姓名：王芳 性别：女 出生日期：%s", N, N, "王芳", 0},
                        {"性别：女 %s", N, N, "", 0},
                        {"性别：男 出生日期：%s 出生时间：14点", 14, N, "", 1},
                        {"性别：男 出生日期：%s 出生时间：十四点", 14, N, "", 1},
                        {"姓名:王芳\n性别:女\n出生日期:%s\n出生时间:14:30\n", 14, 30, "王芳", 0},
                        {"出生日期：%s 姓名：王芳", N, N, "王芳", -1},
                        {"性别女 姓名王芳 %s", N, N, "王芳", 0},
                        {"命主：王芳 坤造 %s", N, N, "王芳", 0},
                        {"民族：汉 姓名：王芳 性别：女 %s", N, N, "王芳", 0},
                        {"姓名： 性别：女 %s 王芳", N, N, "王芳", 0}});
}

// A part-of-day word right before a clock time is that time's word, even joined to a name before it, and so
// is a day word right before them: the name is what stands before the words (as 张三下午3点 read already,
// the 三 being no name character).
TEST_F(FuzzyInputTest, APartOfDayWordRightBeforeTheTimeIsItsWordAfterAName) {
    expectRead(parser, {{"王芳晚上8点 %s", 20, N, "王芳", -1},   {"王芳晚上八点 %s", 20, N, "王芳", -1},
                        {"王先生晚上8点 %s", 20, N, "王先生", 1}, {"王先生晚上八点 %s", 20, N, "王先生", 1},
                        {"%s 王芳晚上8点", 20, N, "王芳", -1},   {"%s 王芳晚上八点", 20, N, "王芳", -1},
                        {"王芳下午3点 %s", 15, N, "王芳", -1},   {"王芳下午三点 %s", 15, N, "王芳", -1},
                        {"张三下午3点 %s", 15, N, "张三", -1},   {"张三下午三点 %s", 15, N, "张三", -1},
                        {"王芳凌晨3点半 %s", 3, 30, "王芳", -1}, {"王芳晚上12点 %s", 24, N, "王芳", -1},
                        {"王芳晚8点 %s", 20, N, "王芳", -1},     {"王芳晚八点 %s", 20, N, "王芳", -1},
                        {"王芳次日凌晨2点 %s", 26, N, "王芳", -1}, {"王芳次日凌晨两点 %s", 26, N, "王芳", -1},
                        {"王芳当天晚上8点 %s", 20, N, "王芳", -1}, {"王芳次日8点 %s", 32, N, "王芳", -1}});
}

// Numerals ended by a separator and joined to a name's characters are part of the name (张三, 李四 and 王小二
// are the commonest names), never a year, a month or a day: with no year written, none is read.
TEST_F(FuzzyInputTest, ANumeralJoinedToANameIsPartOfIt) {
    expectRead(parser, {{"张三 %s 14点", 14, N, "张三", -1},     {"张三 %s 十四点", 14, N, "张三", -1},
                        {"李四 %s", N, N, "李四", -1},           {"赵六 %s 下午3点", 15, N, "赵六", -1},
                        {"赵六 %s 下午三点", 15, N, "赵六", -1}, {"王小二 %s", N, N, "王小二", -1},
                        {"钱七 %s", N, N, "钱七", -1},           {"张十一，%s", N, N, "张十一", -1},
                        {"%s 张三", N, N, "张三", -1},           {"%s 14点 李四", 14, N, "李四", -1},
                        {"%s 十四点 李四", 14, N, "李四", -1},   {"王五 女 %s", N, N, "王五", 0}});
    // Before a month's name (a lunar date written without 日).
    const Day days[] = {{"五月初五", {N, 5, 5}, 1, {N, 5, 6}}, {"农历1990年五月初五", {1990, 5, 5}, 1, {1990, 5, 6}}};
    expectRead(parser, {{"王五 %s", N, N, "王五", -1}, {"王五 %s 下午3点", 15, N, "王五", -1}}, days);
}

// 之 and 的 before a kin word's character (之妻, 之夫, 之孙, 之媳, 之婿, 之弟) name the relative's sex, over a
// title before them.
TEST_F(FuzzyInputTest, AKinCharacterAfterZhiOrDeNamesItsSex) {
    expectRead(parser, {{"张先生之妻 %s", N, N, "张先生之妻", 0},     {"张先生之妻 %s 14点", 14, N, "张先生之妻", 0},
                        {"张先生之妻 %s 十四点", 14, N, "张先生之妻", 0}, {"王女士之夫 %s", N, N, "王女士之夫", 1},
                        {"张先生之母 %s", N, N, "张先生之母", 0},     {"王女士之父 %s", N, N, "王女士之父", 1},
                        {"王女士之孙 %s", N, N, "王女士之孙", 1},     {"张先生之孙女 %s", N, N, "张先生之孙女", 0},
                        {"张先生之媳 %s", N, N, "张先生之媳", 0},     {"王女士之婿 %s", N, N, "王女士之婿", 1},
                        {"王女士之弟 %s", N, N, "王女士之弟", 1},     {"张先生的妻 %s", N, N, "张先生的妻", 0},
                        {"王女士的夫 %s", N, N, "王女士的夫", 1},     {"王女士的孙 %s", N, N, "王女士的孙", 1},
                        {"张先生的媳 %s", N, N, "张先生的媳", 0},     {"王女士的婿 %s", N, N, "王女士的婿", 1},
                        {"%s 14点 张先生之妻", 14, N, "张先生之妻", 0}});
}

// After 过 a lone numeral is the minutes (三点过五 is 3:05), as 十 and digits were; without 过 it says too
// little (三点五).
TEST_F(FuzzyInputTest, ALoneNumeralAfterGuoIsTheMinutes) {
    expectTimes(parser, {{"%s三点过五", 3, 5},     {"%s3点过5", 3, 5},        {"%s 两点过十", 2, 10},
                         {"%s 2点过10", 2, 10},    {"%s下午三点过五", 15, 5}, {"%s下午3点过5", 15, 5},
                         {"%s晚上两点过八", 26, 8}, {"%s晚上2点过8", 26, 8},  {"%s三点五", 3, N}});
}

// A weekday (星期五, 礼拜五, 周日, 星期天) names no one. 周 is a surname, so 周 and a day count as a weekday
// only after the day read: right after it (only separators and read items between), or further on naming
// its weekday (1990-06-15 was a Friday). Before the date, where a name is written, they are the name.
TEST_F(FuzzyInputTest, AWeekdayIsNoName) {
    expectRead(parser, {{"%s 星期五", N, N, "", -1},         {"%s 星期五 14点", 14, N, "", -1},
                        {"%s 星期五 十四点", 14, N, "", -1}, {"%s 礼拜五", N, N, "", -1},
                        {"%s 周五", N, N, "", -1},           {"%s 周五 14点", 14, N, "", -1},
                        {"%s（周日）下午3点", 15, N, "", -1}, {"%s（周日）下午三点", 15, N, "", -1},
                        {"%s星期天晚上8点", 20, N, "", -1},  {"%s 14点 周天", 14, N, "", -1},
                        {"王芳 %s 礼拜一", N, N, "王芳", -1}, {"周五 %s", N, N, "周五", -1},
                        {"周一 %s 14点", 14, N, "周一", -1}});
    // Further on, only the date's own weekday counts (1990-06-17 was a Sunday); a lunar date names none, and
    // a year alone is no day, even right before it.
    const Day sunday[] = {{"1990年6月17日", {1990, 6, 17}, 0, {1990, 6, 18}}};
    const Day year[] = {{"1990年", {1990, N, N}, 0, {0, 0, 0}}};
    expectRead(parser, {{"%s 男 周五", N, N, "", 1}, {"%s 男 周一", N, N, "周一", 1}, {"%s 周五王芳", N, N, "周五王芳", -1},
                        {"%s 男 夜里1点 周五", 25, N, "", 1}},  // the day written, not the next one the hour falls on
               std::span(kDays).first(1));
    expectRead(parser, {{"%s 男 周日", N, N, "", 1}, {"%s 男 周天", N, N, "", 1}}, sunday);
    expectRead(parser, {{"%s 男 周日", N, N, "周日", 1}}, std::span(kDays).subspan(6));
    expectRead(parser, {{"%s 周五", N, N, "周五", -1}}, year);
}

// A day written without 日 and joined to the time after it (农历1990年五月初五下午3点) is the day, and the time
// reads as after a blank: a lunar day's name, or right after the month read a day in digits or a lone
// numeral. With no year, the day a night hour moves past a lunar month's end is not told.
TEST_F(FuzzyInputTest, ADayJoinedToTheTimeAfterItIsTheDay) {
    const Day names[] = {
        {"农历1990年五月初五", {1990, 5, 5}, 1, {1990, 5, 6}},   {"1990年农历五月十五", {1990, 5, 15}, 1, {1990, 5, 16}},
        {"阴历1990年五月廿三", {1990, 5, 23}, 1, {1990, 5, 24}}, {"农历1990年四月廿九", {1990, 4, 29}, 1, {1990, 5, 1}},
        {"农历1990年腊月三十", {1990, 12, 30}, 1, {1991, 1, 1}}, {"农历1990年正月初一", {1990, 1, 1}, 1, {1990, 1, 2}},
        {"农历1990年冬月廿一", {1990, 11, 21}, 1, {1990, 11, 22}}, {"农历1990年闰五月初十", {1990, 5, 10}, 1, {1990, 5, 11}},
        {"五月初五", {N, 5, 5}, 1, {N, 5, 6}},                   {"腊月三十", {N, 12, 30}, 1, {0, 0, 0}},
    };
    expectRead(parser,
               {{"%s下午3点", 15, N, "", -1},     {"%s下午三点", 15, N, "", -1},    {"%s 下午3点", 15, N, "", -1},
                {"%s晚上八点半", 20, 30, "", -1}, {"%s晚上8点半", 20, 30, "", -1}, {"%s3点", 3, N, "", -1},
                {"%s三点", 3, N, "", -1},         {"%s15:30", 15, 30, "", -1},    {"%s寅时", 4, N, "", -1},
                {"%s子时", 0, N, "", -1},         {"%s子初", 23, N, "", -1},      {"%s子正", 0, N, "", -1},
                {"%s凌晨", N, N, "", -1},         {"%s晚", N, N, "", -1},         {"%s晚上2点", 26, N, "", -1},
                {"%s晚上两点", 26, N, "", -1},    {"%s当天晚上8点", 20, N, "", -1}, {"%s午时出生", 12, N, "", -1},
                {"王芳 %s下午3点 女", 15, N, "王芳", 0}},
               names);
    // The twins in digits and in a lone numeral, and a Gregorian date so written (a day in digits before the
    // hour's digits cannot be told from them: 6月153点).
    const Day twins[] = {
        {"农历1990年五月5", {1990, 5, 5}, 1, {1990, 5, 6}},    {"农历1990年腊月30", {1990, 12, 30}, 1, {1991, 1, 1}},
        {"农历1990年五月五", {1990, 5, 5}, 1, {1990, 5, 6}},   {"1990年五月九", {1990, 5, 9}, 1, {1990, 5, 10}},
        {"1990年6月15", {1990, 6, 15}, 0, {1990, 6, 16}},      {"1990年12月31", {1990, 12, 31}, 0, {1991, 1, 1}},
        {"１９９０年６月１５", {1990, 6, 15}, 0, {1990, 6, 16}},
    };
    expectRead(parser,
               {{"%s下午3点", 15, N, "", -1},     {"%s下午三点", 15, N, "", -1},   {"%s 下午3点", 15, N, "", -1},
                {"%s晚上八点半", 20, 30, "", -1}, {"%s三点", 3, N, "", -1},        {"%s寅时", 4, N, "", -1},
                {"%s子初", 23, N, "", -1},        {"%s凌晨", N, N, "", -1},        {"%s晚上两点", 26, N, "", -1}},
               twins);
}

// Where the day's numerals and the hour's make one clock hour (二十三点 is 23时), the whole stays that hour as
// before; 十一 and 十二 away from a month name a month, so joined to a time they stay unread as before.
TEST_F(FuzzyInputTest, ADayJoinedToAnHourItsNumeralsCouldBeStaysTheHour) {
    const Day months[] = {{"1990年五月", {1990, 5, N}, 1, {0, 0, 0}}, {"腊月", {N, 12, N}, 1, {0, 0, 0}}};
    expectRead(parser, {{"%s十三点", 13, N, "", -1}, {"%s二十三点", 23, N, "", -1}, {"%s十二点半", 12, 30, "", -1},
                        {"%s十一点", 11, N, "", -1}},
               months);
    const Day none[] = {{"十一", {N, N, N}, 0, {0, 0, 0}}};
    expectRead(parser, {{"%s下午3点", 15, N, "十一", -1}}, none);
}

// Right after the month, a day written without 日 and joined to a birth verb, a sex word, 左右, a weekday or a
// province is the day too, the word read as after a blank.
TEST_F(FuzzyInputTest, ADayJoinedToTheWordAfterItIsTheDay) {
    const Day days[] = {
        {"农历1990年五月初五", {1990, 5, 5}, 1, {1990, 5, 6}}, {"农历1990年腊月三十", {1990, 12, 30}, 1, {1991, 1, 1}},
        {"五月十五", {N, 5, 15}, 1, {N, 5, 16}},               {"农历1990年五月五", {1990, 5, 5}, 1, {1990, 5, 6}},
        {"1990年6月15", {1990, 6, 15}, 0, {1990, 6, 16}},
    };
    expectRead(parser,
               {{"%s出生", N, N, "", -1},     {"%s生", N, N, "", -1},          {"%s出生于", N, N, "", -1},
                {"%s男", N, N, "", 1},        {"%s女命", N, N, "", 0},         {"%s坤造", N, N, "", 0},
                {"%s左右", N, N, "", -1},     {"%s星期五", N, N, "", -1},      {"%s生人 王芳", N, N, "王芳", -1},
                {"王芳 %s女", N, N, "王芳", 0}, {"%s午时生", 12, N, "", -1}},
               days);
    for (const std::string& v : asWritten("1990年6月15湖南省长沙市")) {
        SCOPED_TRACE(v);
        parser.Parse(v);
        EXPECT_EQ(parser.info.date[2], 15);
        EXPECT_EQ(parser.info.iProv, 17);
        EXPECT_EQ(parser.info.iCity, 0);
        EXPECT_EQ(parser.info.name, "");
    }
}

// Right after the month a lone numeral is the day (五月五日, 五月十), and 卅 is the 30th: with 日 or alone.
TEST_F(FuzzyInputTest, ALoneNumeralAfterTheMonthIsTheDay) {
    const Day days[] = {
        {"农历1990年五月五日", {1990, 5, 5}, 1, {1990, 5, 6}},   {"农历1990年五月五", {1990, 5, 5}, 1, {1990, 5, 6}},
        {"五月十号", {N, 5, 10}, 1, {N, 5, 11}},                 {"农历1990年腊月卅日", {1990, 12, 30}, 1, {1991, 1, 1}},
        {"农历1990年腊月卅", {1990, 12, 30}, 1, {1991, 1, 1}},   {"腊月卅", {N, 12, 30}, 1, {0, 0, 0}},
    };
    expectRead(parser, {{"%s", N, N, "", -1}, {"%s 下午3点", 15, N, "", -1}, {"%s 晚上两点", 26, N, "", -1},
                        {"王芳 %s", N, N, "王芳", -1}},
               days);
}

// The digits after a clock time's colon are its minutes with a word joined to them (14:30男, 14:30出生),
// as with a blank between.
TEST_F(FuzzyInputTest, MinutesAfterAColonJoinedToTheNextWord) {
    expectRead(parser, {{"%s 14:30男", 14, 30, "", 1},       {"%s14:30出生", 14, 30, "", -1},
                        {"%s 晚上11:30女", 23, 30, "", 0},    {"%s 晚上12:30坤造", 24, 30, "", 0},
                        {"%s 14:05左右", 14, 5, "", -1},      {"王芳 %s 14:30女", 14, 30, "王芳", 0},
                        {"14:30男 %s", 14, 30, "", 1},        {"%s 14:30 男", 14, 30, "", 1}});
}

// A number or lone numeral with no unit right after the month is its day, never a year (6月30 下午3点 read
// the year 30), with or without the year written; a number that can be no day (6月1990) stays the year.
TEST_F(FuzzyInputTest, ANumberRightAfterTheMonthIsTheDay) {
    const Day days[] = {
        {"6月30", {N, 6, 30}, 0, {N, 7, 1}},               {"6月15", {N, 6, 15}, 0, {N, 6, 16}},
        {"12月31", {N, 12, 31}, 0, {0, 0, 0}},             {"１２月３１", {N, 12, 31}, 0, {0, 0, 0}},
        {"1990年6月30", {1990, 6, 30}, 0, {1990, 7, 1}},   {"1990年12月31", {1990, 12, 31}, 0, {1991, 1, 1}},
        {"五月九", {N, 5, 9}, 1, {N, 5, 10}},             {"农历五月九", {N, 5, 9}, 1, {N, 5, 10}},
        {"十二月三", {N, 12, 3}, 1, {N, 12, 4}},           {"腊月30", {N, 12, 30}, 1, {0, 0, 0}},
        {"十二月三十", {N, 12, 30}, 1, {0, 0, 0}},         {"农历1990年腊月三十", {1990, 12, 30}, 1, {1991, 1, 1}},
        {"五月初九", {N, 5, 9}, 1, {N, 5, 10}},
    };
    expectRead(parser,
               {{"%s", N, N, "", -1},             {"%s 下午3点", 15, N, "", -1},  {"%s 下午三点", 15, N, "", -1},
                {"%s 15点", 15, N, "", -1},       {"%s 十五点", 15, N, "", -1},   {"%s，下午3点", 15, N, "", -1},
                {"%s 寅时", 4, N, "", -1},        {"%s 晚上", N, N, "", -1},      {"%s 晚上两点", 26, N, "", -1},
                {"%s 14:30", 14, 30, "", -1},     {"王芳 %s 下午3点", 15, N, "王芳", -1}},
               days);
    const Day year[] = {{"6月1990", {1990, 6, N}, 0, {0, 0, 0}}};
    expectRead(parser, {{"%s", N, N, "", -1}, {"%s 下午3点", 15, N, "", -1}}, year);
}

// A 日 after a word rather than a day's numerals (生日, 出生日期, 星期日, 当日) ends no day: a day written
// without 日 before it is still read, and the word names nothing (农历1990年五月初五 生日 read the name 初五).
TEST_F(FuzzyInputTest, AWordHoldingTheDayUnitEndsNoDay) {
    const Day days[] = {
        {"农历1990年五月初五", {1990, 5, 5}, 1, {1990, 5, 6}},   {"五月初五", {N, 5, 5}, 1, {N, 5, 6}},
        {"农历1990年腊月三十", {1990, 12, 30}, 1, {1991, 1, 1}}, {"农历1990年五月5", {1990, 5, 5}, 1, {1990, 5, 6}},
        {"1990年6月15", {1990, 6, 15}, 0, {1990, 6, 16}},       {"1990年12月31", {1990, 12, 31}, 0, {1991, 1, 1}},
        {"6月15", {N, 6, 15}, 0, {N, 6, 16}},
    };
    const std::initializer_list<ReadText> rows = {
        {"%s 生日", N, N, "", -1},           {"%s 出生日期", N, N, "", -1},       {"%s 生辰", N, N, "", -1},
        {"%s 日期：", N, N, "", -1},         {"%s 生日 下午3点", 15, N, "", -1},  {"%s 生日 下午三点", 15, N, "", -1},
        {"%s 星期日", N, N, "", -1},         {"%s 当日晚上8点", 20, N, "", -1},   {"%s 次日凌晨2点", 26, N, "", -1},
        {"王芳 %s 生日", N, N, "王芳", -1}};
    expectRead(parser, rows, days);
    expectRead(parser, rows);  // and after a day written with 日
}

// The seconds joined after the minutes (14:30:15, 14点30分15秒) go with them: the record keeps none, and they
// are never the name.
TEST_F(FuzzyInputTest, SecondsAfterTheMinutesAreNoName) {
    expectRead(parser, {{"%s 14:30:15", 14, 30, "", -1},       {"14:30:15 %s", 14, 30, "", -1},
                        {"%s 14：30：15", 14, 30, "", -1},     {"%s 14:30:15秒", 14, 30, "", -1},
                        {"%s 14时30分15秒", 14, 30, "", -1},   {"%s 14点30分15秒钟", 14, 30, "", -1},
                        {"%s 十四点三十分十五秒", 14, 30, "", -1}, {"%s 晚上11:30:15", 23, 30, "", -1},
                        {"%s 14:30:15 男", 14, 30, "", 1},     {"%s 14:30:15男", 14, 30, "", 1},
                        {"14:30:15 男 %s", 14, 30, "", 1},     {"王芳 %s 14:30:15", 14, 30, "王芳", -1}});
}

// 生 and the child born after the date or the hour (寅时生男, 生一女, 生一子) name the sex, never the name.
TEST_F(FuzzyInputTest, ABirthOfAChildNamesTheSex) {
    expectRead(parser, {{"%s 寅时生男", 4, N, "", 1},     {"%s 寅时生女", 4, N, "", 0},
                        {"%s14点生女", 14, N, "", 0},     {"%s 十四点生女", 14, N, "", 0},
                        {"%s14点生 女", 14, N, "", 0},    {"%s 生一女", N, N, "", 0},
                        {"%s 寅时生一子", 4, N, "", 1},   {"%s 寅时生子", 4, N, "", 1},
                        {"%s 寅时生男孩", 4, N, "", 1},   {"%s 寅时 生女儿", 4, N, "", 0},
                        {"生女 %s", N, N, "", 0},         {"王芳 %s 生女", N, N, "王芳", 0}});
}
