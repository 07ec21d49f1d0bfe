// Pillars from text in three layouts, the pillars built from the search pickers, the reverse search to 9999
// and the list line.
#include <gtest/gtest.h>

#include "entry/PillarSearch.h"

using namespace pillar_search;

namespace {

TYiDate D(int y, int m, int d, int h = 0, int mi = 0) {
    return {static_cast<int16_t>(y), static_cast<int16_t>(m), static_cast<int16_t>(d), static_cast<int16_t>(h),
            static_cast<int16_t>(mi)};
}

}  // namespace

TEST(PillarText, Layouts) {
    struct Case {
        const char* text;
        bool ok;
        int stems[4], branches[4];
    } cases[] = {
        {"甲子 乙丑 丙寅 丁卯", true, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"甲 乙 丙 丁\r\n子 丑 寅 卯", true, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"甲子\r\n乙丑\r\n丙寅\r\n丁卯", true, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"甲 乙 丙 丁\n子 丑 寅 卯", true, {1, 2, 3, 4}, {1, 2, 3, 4}},  // LF alone, as Qt and the clipboard give
        {"甲子\n乙丑\n丙寅\n丁卯\n", true, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"甲子\r乙丑\r丙寅\r丁卯", true, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"年柱：甲子\r\n月柱：乙丑\r\n日柱：丙寅\r\n时柱：丁卯", true, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"乾造 癸亥 甲子 壬戌 庚子", true, {0, 1, 9, 7}, {0, 1, 11, 1}},
        {"甲子乙丑", true, {1, 2, -1, -1}, {1, 2, -1, -1}},
        {"甲子\n\n乙丑\n\n丙寅\n\n丁卯", true, {1, 2, 3, 4}, {1, 2, 3, 4}},  // empty lines do not count
        {"甲甲 乙乙", true, {1, 2, -1, -1}, {-1, -1, -1, -1}},              // a stem in a branch place
        {"甲子\r\n乙丑\r\n丙寅", false, {}, {}},
        {"这里没有干支", false, {}, {}},
        {"", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int16_t s[4] = {9, 9, 9, 9}, b[4] = {9, 9, 9, 9};
        ASSERT_EQ(ParsePillarText(c.text, s, b), c.ok);
        if (!c.ok) continue;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(s[k], c.stems[k]) << k;
            EXPECT_EQ(b[k], c.branches[k]) << k;
        }
    }
}

TEST(PillarSearch, BuildPillars) {
    int p[4];
    // 甲子 year, 寅 month, 戊辰 day, 子 hour: 丙寅 by 五虎, 壬子 by 五鼠.
    EXPECT_EQ(BuildPillars({0, 0, 2, 4, 4, 0}, p), -1);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 3);
    EXPECT_EQ(p[2], 5);
    EXPECT_EQ(p[3], 49);
    // 己卯 year, 子 month, 戊午 day, 午 hour: 丙子 month, 戊午 hour.
    EXPECT_EQ(BuildPillars({5, 3, 0, 4, 6, 6}, p), -1);
    EXPECT_EQ(p[0], 16);
    EXPECT_EQ(p[1], 13);
    EXPECT_EQ(p[2], 55);
    EXPECT_EQ(p[3], 55);
    EXPECT_EQ(BuildPillars({0, 1, 2, 4, 4, 0}, p), 0);  // 甲丑
    EXPECT_EQ(BuildPillars({0, 0, 2, 1, 0, 0}, p), 2);  // 乙子
    EXPECT_EQ(BuildPillars({}, p), -1);                 // no selection: 癸亥 everywhere
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 0);
}

TEST(PillarSearch, FindsTheFirstMomentFromTheStartYear) {
    MYiDateEx cal;
    TYiDate found;
    // 己卯 / 丙子 / 戊午 / 戊午 from 1990: the first candidate year is 1999; the day is 2000-01-01 at 12:00.
    const int j2000[4] = {16, 13, 55, 55};
    ASSERT_TRUE(Search(cal, j2000, 1990, &found));
    EXPECT_EQ(found, D(2000, 1, 1, 12, 0));
    ASSERT_TRUE(Search(cal, j2000, 2000, &found));  // the next cycle
    EXPECT_GT(found.year, 2058);
    EXPECT_EQ(cal.DayGanZhi(&found), 55);

    // 甲子 year from 1800 lands in 1804 or later; each find carries all four pillars.
    int p[4];
    ASSERT_EQ(BuildPillars({0, 0, 2, 4, 4, 0}, p), -1);
    ASSERT_TRUE(Search(cal, p, 1800, &found));
    EXPECT_EQ((found.year - 1804) % 60, 0);
    EXPECT_EQ(cal.DayGanZhi(&found), 5);
    EXPECT_EQ(found.hour, 0);
    TYiDate terms[3];
    EXPECT_EQ(cal.GetMonthJieQi(&found, terms), 3);  // in the 寅 month

    // 丑 months lie in January of the next year; 子 months start in December.
    ASSERT_EQ(BuildPillars({0, 0, 1, 0, 0, 0}, p), -1);
    ASSERT_TRUE(Search(cal, p, 1800, &found));
    EXPECT_EQ(found.month == 1 || found.month == 2, true);
    EXPECT_EQ(cal.GetMonthJieQi(&found, terms), 2);
}

// Near the end of the calendar the search stops short of year 10000 and reports nothing found.
TEST(PillarSearch, StopsAt9999) {
    MYiDateEx cal;
    TYiDate found;
    int p[4];
    // From 9999 the first 庚辰 year is 10000: nothing is asked of the calendar beyond 9999.
    ASSERT_EQ(BuildPillars({6, 4, 0, 0, 0, 0}, p), -1);  // 庚辰 year, 子 month
    EXPECT_FALSE(Search(cal, p, 9999, &found));
    // The first candidate of a late start year lies beyond 9999: nothing, and no calendar call past it.
    ASSERT_EQ(BuildPillars({0, 0, 2, 0, 0, 0}, p), -1);  // 甲子 (next in 10024)
    EXPECT_FALSE(Search(cal, p, 9990, &found));
    // A year of 9999 itself is still searched: 9999-04-20 is a 壬寅 day of the 辰 month of 己亥 9999
    // (Julian day number 5373229; day pillars count from JDN 11, a 甲子).
    const int y9999 = (9999 + 6897) % 60;
    int q[4];
    PickerItems items;
    items.yearStem = (y9999 % 10 + 9) % 10;
    items.yearBranch = (y9999 % 12 + 11) % 12;
    items.monthBranch = 4;  // 辰
    items.dayStem = 8;      // 壬
    items.dayBranch = 2;    // 寅
    items.hourBranch = 6;   // 午
    ASSERT_EQ(BuildPillars(items, q), -1);
    ASSERT_TRUE(Search(cal, q, 9999, &found));
    EXPECT_EQ(found, D(9999, 4, 20, 12, 0));
}

TEST(PillarSearch, DateLines) {
    EXPECT_EQ(FormatDateLine(D(2000, 1, 1, 12, 0)), "2000年 1月 1日 12时 0分");
    EXPECT_EQ(FormatDateLine(D(0, 3, 5, 6, 0)), "-1年 3月 5日 6时 0分");
    TYiDate d;
    ASSERT_TRUE(ParseDateLine("2000年 1月 1日 12时 0分", &d));
    EXPECT_EQ(d, D(2000, 1, 1, 12, 0));
    ASSERT_TRUE(ParseDateLine("-1年 3月 5日 6时 0分", &d));
    EXPECT_EQ(d, D(0, 3, 5, 6, 0));
    EXPECT_FALSE(ParseDateLine("2000年 1月 1日 12时", &d));
    EXPECT_FALSE(ParseDateLine("", &d));
}
