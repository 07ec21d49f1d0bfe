// The free-text birth-data parser: accepted and refused texts with the record and summary they give, texts
// copied from the web, and hostile input. The clock is fixed in 2026; places come from the shipped
// dat/address.ini (湖南省 lists 长沙市 first).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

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
        {"女 1985年 ", {1985, N, N, N, N}, 0, 1, "女", nullptr},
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

// A part-of-day word before a clock hour of 1..12 names its half of the day; the night words' 12点 and
// small hours lie after the midnight that ends the date written (the lunar year 1990 has a 闰五月
// after a 五月 of 30 days, 1990-05-24..06-22, as published calendars give it, so the midnight after
// 五月三十 opens 闰五月初一). Hours outside 1..12, and times without such a word, read as before.
TEST_F(FuzzyInputTest, HalfDayWords) {
    struct Row {
        const char* input;
        int date[5];
        int leap;
        const char* name;
    };
    const Row rows[] = {
        {"王小明 男 1990年6月15日 下午2点30分 北京 ", {1990, 6, 15, 14, 30}, 0, "王小明"},
        {"1990年6月15日上午9点 ", {1990, 6, 15, 9, N}, 0, ""},
        {"1990年6月15日上午12点 ", {1990, 6, 15, 12, N}, 0, ""},
        {"1990年6月15日早上7点 ", {1990, 6, 15, 7, N}, 0, ""},
        {"1990年6月15日凌晨3点 ", {1990, 6, 15, 3, N}, 0, ""},
        {"1990年6月15日凌晨12点 ", {1990, 6, 15, 0, N}, 0, ""},
        {"1990年6月15日中午12点 ", {1990, 6, 15, 12, N}, 0, ""},
        {"1990年6月15日中午1点 ", {1990, 6, 15, 13, N}, 0, ""},
        {"1990年6月15日午后3点 ", {1990, 6, 15, 15, N}, 0, ""},
        {"1990年6月15日下午12点 ", {1990, 6, 15, 12, N}, 0, ""},
        {"1990年6月15日傍晚6点 ", {1990, 6, 15, 18, N}, 0, ""},
        {"1990年6月15日晚上5点 ", {1990, 6, 15, 17, N}, 0, ""},
        {"1990年6月15日晚上8时 ", {1990, 6, 15, 20, N}, 0, ""},
        {"1990年6月15日夜里11点 ", {1990, 6, 15, 23, N}, 0, ""},
        {"1990年6月15日晚上12点 ", {1990, 6, 16, 0, N}, 0, ""},
        {"1990年6月15日半夜12点 ", {1990, 6, 16, 0, N}, 0, ""},
        {"1990年6月15日夜里2点 ", {1990, 6, 16, 2, N}, 0, ""},
        {"1990年6月15日晚上1点 ", {1990, 6, 16, 1, N}, 0, ""},
        {"1990年6月30日晚上12点 ", {1990, 7, 1, 0, N}, 0, ""},
        {"1990年2月28日半夜1点 ", {1990, 3, 1, 1, N}, 0, ""},
        {"1990年12月31日晚上12点 ", {1991, 1, 1, 0, N}, 0, ""},
        {"-1年12月31日晚上12点 ", {1, 1, 1, 0, N}, 0, ""},
        {"农历1990年五月三十日晚上12点 ", {1990, 5, 1, 0, N}, 1, ""},
        {"农历1990年五月初三日晚上12点 ", {1990, 5, 4, 0, N}, 0, ""},
        // Without the year only a day every month has after it moves; the rest stays as written.
        {"6月15日晚上12点 ", {N, 6, 16, 0, N}, 0, ""},
        {"2月28日晚上12点 ", {N, 2, 28, 0, N}, 0, ""},
        {"9999年12月31日晚上12点 ", {9999, 12, 31, 0, N}, 0, ""},
        {"1990年2月30日晚上12点 ", {1990, 2, 30, 0, N}, 0, ""},  // no such day: nothing to count from
        // The word may stand apart, and goes with the time: it is no name.
        {"1990年6月15日 下午 2:30 ", {1990, 6, 15, 14, 30}, 0, ""},
        {"1990年6月15日下午2点 王小明 ", {1990, 6, 15, 14, N}, 0, "王小明"},
        // Hours outside 1..12, and no word: as before.
        {"1990年6月15日下午15点 ", {1990, 6, 15, 15, N}, 0, ""},
        {"1990年6月15日凌晨0点 ", {1990, 6, 15, 0, N}, 0, ""},
        {"1990年6月15日2点30分 ", {1990, 6, 15, 2, 30}, 0, ""},
        {"1990年6月15日 14:30 ", {1990, 6, 15, 14, 30}, 0, ""},
        {"1990年6月15日12点 ", {1990, 6, 15, 12, N}, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        parser.Parse(r.input);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], r.date[i]) << "field " << i;
        EXPECT_EQ(parser.info.bLeap, r.leap);
        EXPECT_EQ(parser.info.name, r.name);
    }
    EXPECT_EQ(parser.Parse("王小明 男 1990年6月15日 下午2点30分 北京 "),
              "姓名：王小明，男\r\n\r\n1990年 6月 15日 14时 30分 (公历)\r\n\r\n地名：北京\r\n\r\n");
    EXPECT_EQ(parser.Parse("农历1990年五月三十日晚上12点 "), "1990年 闰5月 1日 0时 (农历)\r\n\r\n");
}

// 闰 right before a month, a number or a name, marks it a leap month of the lunar calendar and the summary
// names it. A leap month the year lacks (1991 has no 闰五月) is passed on as written: the cast refuses it.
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
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        parser.Parse(r.input);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(parser.info.date[i], r.date[i]) << "field " << i;
        EXPECT_EQ(parser.info.bLunar, 1);
        EXPECT_EQ(parser.info.bLeap, r.leap);
        if (r.leap) {
            EXPECT_EQ(parser.info.name, "");
        }
    }
    EXPECT_EQ(parser.Parse("张三 农历1990年闰五月廿九日 "), "姓名：张三，男\r\n\r\n1990年 闰5月 29日 (农历)\r\n\r\n");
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
