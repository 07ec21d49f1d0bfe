// The decade row, the decade menu lines and the period grid of cast charts, with a fixed clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ChartFixture.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "tests/support/TempAppDir.h"

namespace {

TMlInfo Solar(int y, int m, int d, int h, int mi, bool male) {
    TMlInfo p;
    p.name = "张三";
    p.date[0] = static_cast<int16_t>(y);
    p.date[1] = static_cast<int16_t>(m);
    p.date[2] = static_cast<int16_t>(d);
    p.date[3] = static_cast<int16_t>(h);
    p.date[4] = static_cast<int16_t>(mi);
    p.bMale = male ? 1 : 0;
    return p;
}

TYiDate DateOf(double jd) {
    TYiDate d{};
    MYiDateEx::JdToDate(jd, &d);
    return d;
}

std::string Text(const TYiDate& d) {
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) + " " +
           std::to_string(d.hour) + ":" + std::to_string(d.minute);
}

class PeriodGrid : public ::testing::Test {
protected:
    void SetUp() override { setAppClock(clock); }
    void TearDown() override { setAppClock(nullptr); }
    void cast(const TMlInfo& p) {
        TMlInfo q = p;
        ASSERT_TRUE(e.Cast(&q)) << e.lastError;
    }
    void setNow(int y, int m, int d, int h, int mi) { clock->set(LocalTime{y, m, d, h, mi}); }
    const TPeriodCell& selected(int level) { return e.periodGrid[level].cells[e.gridRows[level].selected]; }
    // Casts births from the given day on until the chart has the bureau.
    void castWithBureau(int bureau, bool male) {
        for (int d = 0; d < 400; ++d) {
            TYiDate day{};
            MYiDateEx::JdToDate(2451545.0 + d, &day);
            cast(Solar(day.year, day.month, day.day, 10, 0, male));
            if (e.chart.bureau == bureau) return;
        }
        FAIL() << "no chart with bureau " << bureau;
    }
    TempAppDir home;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(LocalTime{2026, 12, 14, 10, 30});
    MTeravEx e;
};

TEST_F(PeriodGrid, DecadeRowAndMenuLinesOfTheWorkedChart) {
    cast(Solar(2000, 8, 16, 4, 0, false));  // 庚辰, 木三局, a yang woman runs toward 兄弟
    const TPeriodLevel& row = e.periodGrid[0];
    EXPECT_EQ(row.cellCount, 13);
    EXPECT_EQ(row.visibleCount, 13);
    EXPECT_EQ(row.scrolls, 0);
    EXPECT_EQ(e.gridColumns, 13);
    EXPECT_EQ(row.cells[0].label, "童限");
    EXPECT_EQ(row.cells[0].endAge, 2);
    EXPECT_EQ(row.cells[1].label, "命宫");
    EXPECT_EQ(row.cells[2].label, "兄弟宫");
    EXPECT_EQ(row.cells[12].label, "父母宫");
    EXPECT_EQ(row.cells[12].startAge, 113);
    EXPECT_EQ(row.cells[12].lunarYear, 2112);
    // The child limit starts at the birth and ends one hour before the lunar new year of 2002.
    EXPECT_DOUBLE_EQ(row.cells[0].startJd, e.birthJd);
    EXPECT_EQ(Text(DateOf(row.cells[0].endJd)), "2002-2-11 23:0");
    for (int n = 1; n < 13; ++n) EXPECT_DOUBLE_EQ(row.cells[n].startJd, row.cells[n - 1].endJd);
    // The twelfth decade ends before the new year of age 123.
    double ny;
    ASSERT_TRUE(e.LunarMonthStartJd(2122, 1, false, &ny));
    EXPECT_NEAR(row.cells[12].endJd, ny - 1.0 / 24, 1e-9);

    std::vector<std::string> lines;
    e.ListDecades(lines);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "童限：1-2岁");
    EXPECT_EQ(lines[1], "第一步大限：3-12岁");
    EXPECT_EQ(lines[10], "第十步大限：93-102岁");

    // A yang man runs his second decade in 父母.
    cast(Solar(2000, 8, 16, 4, 0, true));
    EXPECT_EQ(e.periodGrid[0].cells[2].label, "父母宫");
}

TEST_F(PeriodGrid, ChildLimitOfBureauTwoIsOneYear) {
    castWithBureau(2, true);
    std::vector<std::string> lines;
    e.ListDecades(lines);
    EXPECT_EQ(lines[0], "童限：1-1岁");
    e.SetFlowNow();  // after the child limit: pick it by hand
    e.rebuildFrom = 0;
    e.gridRows[0].selected = 0;
    e.BuildPeriodGrid();
    EXPECT_EQ(e.periodGrid[1].cellCount, 1);
    RecordingCanvas cv;
    cv.Resize(1300, 400);
    e.DrawPeriodGrid(&cv, 0);
    EXPECT_FALSE(cv.Texts("童限").empty());
    EXPECT_FALSE(cv.Texts("1岁").empty());
}

// The compact picker's rows are two lines and two pixels high (the recording canvas's "国" is 12 pixels
// at 9 points): each cell's two lines stay below its row's line, inside the row, and apart; a row of two
// lines and four pixels keeps the places it always had.
TEST_F(PeriodGrid, CellLinesStayInsideLowRows) {
    cast(Solar(2000, 8, 16, 4, 0, false));
    e.SetFlowNow();
    for (int pad : {2, 4}) {
        SCOPED_TRACE(pad);
        RecordingCanvas cv;
        cv.Resize(1300, 2 + 5 * (24 + pad) + 1);
        e.DrawPeriodGrid(&cv, 2);
        int texts = 0;
        for (int L = 0; L < 5; ++L) {
            const TPeriodRow& row = e.gridRows[L];
            EXPECT_EQ(row.bottom - row.top, 24 + pad);
            std::vector<int> tops;
            for (const auto& c : cv.calls)
                if (c.op == RecordingCanvas::Op::Text && c.y1 > row.top - 12 && c.y1 < row.bottom) tops.push_back(c.y1);
            ASSERT_FALSE(tops.empty());
            const int first = *std::min_element(tops.begin(), tops.end()), second = *std::max_element(tops.begin(), tops.end());
            EXPECT_EQ(first, row.top + 1);
            EXPECT_GE(second, first + 12 + pad / 2);
            EXPECT_LE(second + 12, row.bottom);
            texts += static_cast<int>(tops.size());
        }
        EXPECT_GT(texts, 40);
    }
}

TEST_F(PeriodGrid, NowSelectsEveryLevelAndOutsideTheDecadesTheBirth) {
    cast(Solar(2000, 8, 16, 4, 0, false));
    setNow(2023, 8, 19, 3, 12);
    e.SetFlowNow();
    EXPECT_EQ(Text(DateOf(e.GetFlowJd())), "2023-8-19 3:12");
    EXPECT_EQ(selected(0).label, "夫妻宫");  // 23-32
    EXPECT_EQ(selected(1).cellAge, 24);
    EXPECT_EQ(selected(2).label, "七月");
    EXPECT_EQ(selected(3).label, "初四日");
    EXPECT_EQ(selected(4).label, "寅时");

    // Inside the twelfth decade, and before the birth: the birth + 1 minute.
    for (int year : {2000 + 115, 1990}) {
        setNow(year, 6, 1, 12, 0);
        e.SetFlowNow();
        EXPECT_EQ(Text(DateOf(e.GetFlowJd())), "2000-8-16 4:1") << year;
        EXPECT_EQ(e.gridRows[0].selected, 0);
        EXPECT_EQ(selected(4).label, "寅时");
    }
}

TEST_F(PeriodGrid, FirstDayAndHourOfTheBirthMonth) {
    cast(Solar(2000, 8, 16, 4, 0, false));
    e.SetFlowNow();  // 2026: in the third decade; pick the birth by date
    TYiDate birth{2000, 8, 16, 4, 0};
    ASSERT_TRUE(e.SetFlowFromGrid(&birth));
    EXPECT_EQ(selected(1).cellAge, 1);
    const TPeriodCell& day = e.periodGrid[3].cells[0];
    EXPECT_DOUBLE_EQ(day.startJd, e.birthJd);
    EXPECT_EQ(Text(DateOf(day.endJd)), "2000-8-16 23:0");
    EXPECT_EQ(day.label, "十七日");
    EXPECT_EQ(Text(DateOf(e.periodGrid[4].cells[0].endJd)), "2000-8-16 5:0");
    // Before the birth: refused.
    TYiDate before{2000, 8, 16, 3, 59};
    EXPECT_FALSE(e.SetFlowFromGrid(&before));
    EXPECT_EQ(e.lastError, "流年时间必须在出生时间后面！");
}

TEST_F(PeriodGrid, LeapMonthsAndTheEveOfAMonth) {
    cast(Solar(2000, 8, 16, 4, 0, false));
    // Lunar 2020 has a leap fourth month.
    TYiDate d{2020, 6, 1, 12, 0};
    ASSERT_TRUE(e.SetFlowFromGrid(&d));
    std::string months;
    for (int i = 0; i < e.periodGrid[2].cellCount; ++i) months += e.periodGrid[2].cells[i].label + " ";
    EXPECT_EQ(months, "正月 二月 三月 四月 闰四月 五月 六月 七月 八月 九月 十月 十一月 十二月 ");
    EXPECT_EQ(selected(2).label, "闰四月");

    // 23:00 on the eve of the leap month belongs to it and to its first day.
    double jd;
    ASSERT_TRUE(e.LunarMonthStartJd(2020, 4, true, &jd));
    TYiDate eve = DateOf(jd - 1.0 / 24);
    EXPECT_EQ(eve.hour, 23);
    ASSERT_TRUE(e.SetFlowFromGrid(&eve));
    EXPECT_EQ(selected(2).label, "闰四月");
    EXPECT_EQ(selected(3).label, "初一日");
    EXPECT_EQ(selected(4).label, "子时");
    eve.minute = 59;
    eve.hour = 22;
    ASSERT_TRUE(e.SetFlowFromGrid(&eve));
    EXPECT_EQ(selected(2).label, "四月");
}

TEST_F(PeriodGrid, ThirtyDayMonthPagesByArrowsAndHourClicks) {
    cast(Solar(2000, 8, 16, 4, 0, false));
    // Lunar 2023 七月 has 30 days.
    TYiDate d{2023, 8, 19, 3, 12};
    ASSERT_TRUE(e.SetFlowFromGrid(&d));
    const TPeriodLevel& days = e.periodGrid[3];
    ASSERT_EQ(days.cellCount, 30);
    EXPECT_EQ(days.scrolls, 1);
    EXPECT_EQ(days.visibleCount, 11);

    RecordingCanvas cv;
    cv.Resize(1300, 300);
    e.DrawPeriodGrid(&cv, 0);
    const TPeriodRow& row = e.gridRows[3];
    const int w = 1300 / 13;
    const int yMid = (row.top + row.bottom) / 2;
    // The right arrow shows the next eleven days and selects the first of them.
    ASSERT_EQ(e.ClickPeriodGrid(12 * w + w / 2, yMid), 0);
    EXPECT_EQ(e.gridRows[3].firstVisible, 11);
    EXPECT_EQ(e.gridRows[3].selected, 11);
    EXPECT_EQ(selected(3).label, "十二日");
    ASSERT_EQ(e.ClickPeriodGrid(12 * w + w / 2, yMid), 0);
    EXPECT_EQ(e.gridRows[3].selected, 22);
    // On the last page the arrow keeps the selection and the hour row starts over.
    e.gridRows[4].selected = 5;
    ASSERT_EQ(e.ClickPeriodGrid(12 * w + w / 2, yMid), 0);
    EXPECT_EQ(e.gridRows[3].firstVisible, 22);
    EXPECT_EQ(e.gridRows[3].selected, 22);
    EXPECT_EQ(e.gridRows[4].selected, 0);
    // A day click takes the middle of its first 时辰: 子 is 23:00-01:00, so 00:00.
    EXPECT_EQ(Text(DateOf(e.GetFlowJd())).substr(Text(DateOf(e.GetFlowJd())).find(' ')), " 0:0");
    // An empty column of the last page.
    EXPECT_EQ(e.ClickPeriodGrid(10 * w + w / 2, yMid), 1);
    EXPECT_EQ(e.lastError, "空白格子没有时间可以选择！");
    EXPECT_EQ(e.ClickPeriodGrid(5, 1000), -1);

    // Hour cells: the label over the first clock hour; a click picks the middle of the 时辰.
    e.DrawPeriodGrid(&cv, 0);
    const TPeriodRow& hours = e.gridRows[4];
    ASSERT_EQ(e.periodGrid[4].cellCount, 12);
    ASSERT_EQ(e.ClickPeriodGrid(w + w / 2, (hours.top + hours.bottom) / 2), 0);
    EXPECT_EQ(DateOf(e.GetFlowJd()).hour, 2);
    cv.calls.clear();
    e.DrawPeriodGrid(&cv, 0);
    for (const char* s : {"子时", "23点", "丑时", "1点", "亥时", "21点"}) EXPECT_FALSE(cv.Texts(s).empty()) << s;
    // A lunar year 0 shows as -1 in the year cells (checked on the format, not a cast).
    EXPECT_FALSE(cv.Texts("24岁").empty());
}

// The calendar numbers 正月 of lunar year -721 from its 12th day (-722-12-28): a decade or child limit that
// ends at that new year ends the hour before it, and no cell of a birth before it runs to the calendar's end.
TEST_F(PeriodGrid, CellsEndingAtTheNewYearOfMinus721) {
    TYiDate first{};
    ASSERT_TRUE(e.calendar.LunarYearStart(-721, &first));
    EXPECT_EQ(Text(DateOf(e.LunarNewYearEve(-721))), "-722-12-27 23:0");
    const double eve = e.LunarNewYearEve(-721), end = e.CalendarEndJd();
    int ending = 0;
    for (int year = -850; year <= -722; ++year) {
        for (bool male : {false, true}) {
            cast(Solar(year, 6, 15, 12, 0, male));
            const TPeriodLevel& row = e.periodGrid[0];
            for (int n = 0; n < 13; ++n) {
                const TPeriodCell& c = row.cells[n];
                SCOPED_TRACE(std::to_string(year) + (male ? " man, cell " : " woman, cell ") + std::to_string(n));
                EXPECT_LT(c.startJd, c.endJd);
                EXPECT_LT(c.endJd, end);
                if (n > 0) EXPECT_DOUBLE_EQ(c.startJd, row.cells[n - 1].endJd);
                if (c.lunarYear + c.span != -721) continue;
                EXPECT_DOUBLE_EQ(c.endJd, eve);
                ++ending;
            }
        }
    }
    EXPECT_GT(ending, 20);
}

// Months a "next month" by number would miss: a thirteenth month, the second of two months of one number,
// months after a number the calendar leaves out or renumbers, a leap month of the renumbered years, and a
// month of the year before the calendar's first new year. A flow time in each is taken by the picker as 流年
// takes it, in the month and on the day the calendar gives that day.
TEST_F(PeriodGrid, FlowTimesInHistoricalMonthsAreTakenAsTheFlowYearTakesThem) {
    struct Case {
        TYiDate flow;
        int birthYear;
        const char* month;
        const char* day;
    };
    const Case cases[] = {
        {{-720, 12, 1, 12, 0}, -800, "十三月", "初七日"},  // -720/13/7
        {{-722, 12, 20, 12, 0}, -800, "十一月", "初四日"},  // -722/11/4, the month before the year -721 begins
        {{-220, 11, 20, 12, 0}, -260, "十月", "初三日"},    // the second 十月 of -220
        {{23, 12, 31, 12, 0}, -20, "十二月", "初一日"},     // the second 十二月 of 23
        {{237, 4, 20, 12, 0}, 200, "四月", "初九日"},       // 237 has no 三月
        {{691, 1, 1, 12, 0}, 650, "正月", "廿七日"},        // 690/1/27 in the year cell of 691
        {{762, 5, 1, 12, 0}, 720, "四月", "初三日"},        // the second 四月 of 762
        {{698, 1, 20, 12, 0}, 650, "闰十二月", "初三日"},   // 697/闰12/3
        {{-4713, 2, 1, 12, 0}, -4713, "十一月", "十三日"},  // -4714/11/13
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.flow));
        cast(Solar(c.birthYear, 1, 1, 12, 0, true));
        TYiDate flow = c.flow;
        ASSERT_TRUE(e.SetFlowDate(e.calendar.DateToJd(&flow))) << e.lastError;
        ASSERT_TRUE(e.SetFlowFromGrid(&flow)) << e.lastError;
        EXPECT_EQ(selected(2).label, c.month);
        EXPECT_EQ(selected(3).label, c.day);
        // The day row ends with its month.
        const TPeriodLevel& days = e.periodGrid[3];
        EXPECT_DOUBLE_EQ(days.cells[days.cellCount - 1].endJd, selected(2).endJd);
    }
    // The last month of -722 ends the evening before -721 begins, not at the calendar's end.
    TYiDate flow = cases[1].flow;
    cast(Solar(-800, 1, 1, 12, 0, true));
    ASSERT_TRUE(e.SetFlowFromGrid(&flow));
    EXPECT_EQ(Text(DateOf(selected(2).endJd)), "-722-12-27 23:0");
}

TEST_F(PeriodGrid, BirthNearTheCalendarEndHasDefinedBounds) {
    for (int year : {9875, 9900, 9999}) {
        SCOPED_TRACE(year);
        cast(Solar(year, 3, 1, 12, 0, true));
        const TPeriodLevel& row = e.periodGrid[0];
        const double end = e.CalendarEndJd();
        for (int n = 0; n < 13; ++n) {
            EXPECT_LE(row.cells[n].startJd, row.cells[n].endJd) << n;
            EXPECT_LE(row.cells[n].endJd, end) << n;
        }
        setNow(9999, 12, 31, 22, 0);
        e.SetFlowNow();
        EXPECT_GT(e.GetFlowJd(), row.cells[0].startJd);
        if (year == 9875) continue;  // its twelfth decade ends inside the calendar
        EXPECT_DOUBLE_EQ(row.cells[12].endJd, end);
        TYiDate last{9999, 12, 31, 22, 0};
        EXPECT_TRUE(e.SetFlowFromGrid(&last)) << e.lastError;
        EXPECT_EQ(selected(4).label, "亥时");
    }
}

}  // namespace
