// The perpetual calendar's month grid on the recording canvas (the window's 476 x 330: cells 68 x 47), its click hit test
// and the labels of the chosen moment.
#include <gtest/gtest.h>

#include "entry/CalendarMonth.h"

namespace {

constexpr int kW = 476, kH = 330, kCw = kW / 7, kCh = kH / 7;

TYiDate D(int y, int m, int d, int h = 12, int mi = 0) {
    return {static_cast<int16_t>(y), static_cast<int16_t>(m), static_cast<int16_t>(d), static_cast<int16_t>(h),
            static_cast<int16_t>(mi)};
}

// Draws the month of an astronomical date at the window's 9 pt.
struct Drawn {
    explicit Drawn(TYiDate date) {
        month.LoadYearTerms(date.year);
        month.curDate = date;
        month.monthDays = month.MonthDays(date);
        canvas.Resize(kW, kH);
        month.DrawMonth(canvas, 9);
    }
    // The day-number text drawn in a cell (column, row 1..6), or "".
    std::string upperText(int column, int row) const {
        for (const auto& c : canvas.calls)
            if (c.op == RecordingCanvas::Op::Text && c.x1 >= column * kCw && c.x1 < (column + 1) * kCw &&
                c.y1 >= row * kCh - 4 && c.y1 < row * kCh + kCh / 2 - 4)
                return c.text;
        return "";
    }
    const RecordingCanvas::Call* text(const std::string& s) const {
        auto found = canvas.Texts(s);
        return found.empty() ? nullptr : found.front();
    }
    MCalendarMonth month;
    RecordingCanvas canvas;
};

}  // namespace

TEST(CalendarMonth, MonthDays) {
    struct Case {
        TYiDate date;
        int days;
    } cases[] = {
        {D(1582, 10, 1), 21},  {D(1582, 10, 4), 21},  {D(1582, 10, 5), 0},  {D(1582, 10, 14), 0},
        {D(1582, 10, 15), 21}, {D(1582, 10, 31), 21}, {D(2023, 2, 29), 0},  {D(2024, 2, 29), 29},
        {D(1500, 2, 29), 29},  // Julian leap year
        {D(1900, 2, 29), 0},   {D(2024, 4, 31), 0},   {D(9999, 12, 31), 31}, {D(-4712, 1, 1), 31},
        {D(0, 2, 29), 29},     // 1 BC is a Julian leap year
    };
    MCalendarMonth m;
    for (const auto& c : cases)
        EXPECT_EQ(m.MonthDays(c.date), c.days) << c.date.year << "-" << c.date.month << "-" << c.date.day;
}

TEST(CalendarMonth, YearNumbering) {
    EXPECT_EQ(MCalendarMonth::AstroYear(-1), 0);
    EXPECT_EQ(MCalendarMonth::AstroYear(-4713), -4712);
    EXPECT_EQ(MCalendarMonth::AstroYear(1), 1);
    EXPECT_EQ(MCalendarMonth::ShownYear(0), -1);
    EXPECT_EQ(MCalendarMonth::ShownYear(1), 1);
    for (int y : {0, -4714, 10000}) EXPECT_FALSE(MCalendarMonth::ValidShownYear(y)) << y;
    for (int y : {-4713, -1, 1, 9999}) EXPECT_TRUE(MCalendarMonth::ValidShownYear(y)) << y;
}

// October 1582 shows 1 to 4 from Monday, then 15 to 31 from Friday; a click on the cell after 4 picks 15.
TEST(CalendarMonth, October1582) {
    Drawn g(D(1582, 10, 20));
    EXPECT_EQ(g.month.monthDays, 21);
    EXPECT_EQ(g.month.firstColumn, 0);
    EXPECT_EQ(g.upperText(0, 1), "10月");
    EXPECT_EQ(g.upperText(3, 1), "4");
    EXPECT_EQ(g.upperText(4, 1), "15");
    EXPECT_EQ(g.upperText(6, 3), "31");
    EXPECT_EQ(g.upperText(0, 4), "");
    EXPECT_TRUE(g.canvas.Texts("5").empty());
    EXPECT_TRUE(g.canvas.Texts("14").empty());
    EXPECT_EQ(g.month.DayAt(3 * kCw + 5, kCh + 5, kW, kH), 4);
    EXPECT_EQ(g.month.DayAt(4 * kCw + 5, kCh + 5, kW, kH), 15);
    EXPECT_EQ(g.month.DayAt(6 * kCw + 5, 3 * kCh + 40, kW, kH), 31);
    EXPECT_EQ(g.month.DayAt(0, 4 * kCh + 5, kW, kH), 0);  // after the last day
    EXPECT_EQ(g.month.DayAt(20, 10, kW, kH), 0);          // the header row
    EXPECT_EQ(g.month.DayAt(kW - 1, kCh + 5, kW, kH), 17);  // a width of 7 x 68 still has seven columns
    EXPECT_EQ(g.month.DayAt(449, kCh + 5, 450, kH), 0);     // the strip right of 7 x 64 is no cell
}

// Header, grid and the chosen day's frame; a 31-day month starting on a Sunday fills all six rows.
TEST(CalendarMonth, GridHeaderAndFrame) {
    Drawn g(D(2023, 10, 31));
    EXPECT_EQ(g.month.firstColumn, 6);
    EXPECT_EQ(g.upperText(1, 6), "31");
    EXPECT_EQ(g.month.DayAt(kCw + 1, 6 * kCh + 1, kW, kH), 31);

    const auto* mon = g.text("星期一");
    const auto* sat = g.text("星期六");
    const auto* sun = g.text("星期日");
    ASSERT_TRUE(mon && sat && sun);
    EXPECT_EQ(mon->font.color, MCalendarMonth::Green);
    EXPECT_EQ(mon->font.size, 12);
    EXPECT_EQ(sat->font.color, MCalendarMonth::Red);
    EXPECT_EQ(sun->font.color, MCalendarMonth::Red);
    EXPECT_EQ(mon->x1, (kCw - 48) / 2);  // 星期一 is 3 x 16 px at 12 pt
    EXPECT_EQ(mon->y1, (kCh - 16) / 2);

    int lines = 0;
    const RecordingCanvas::Call* frame = nullptr;
    for (const auto& c : g.canvas.calls) {
        if (c.op == RecordingCanvas::Op::Line) ++lines;
        if (c.op == RecordingCanvas::Op::Rectangle && c.pen.width == 3) frame = &c;
    }
    EXPECT_EQ(lines, 12);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pen.color, MCalendarMonth::Red);
    EXPECT_TRUE(frame->brush.clear);
    EXPECT_EQ(frame->x1, kCw);
    EXPECT_EQ(frame->y1, 6 * kCh);
    EXPECT_EQ(frame->x2, 2 * kCw);
    EXPECT_EQ(frame->y2, 7 * kCh);
    const auto& first = g.canvas.calls.front();
    EXPECT_EQ(first.op, RecordingCanvas::Op::Rectangle);
    EXPECT_EQ(first.brush.color, MCalendarMonth::Ground);
}

// January 1424 BC: solar terms on the first day, the 16th and the last, each in red after the day number,
// and their moments in the terms text.
TEST(CalendarMonth, SolarTermDays) {
    Drawn g(D(-1423, 1, 10));
    for (const char* label : {"1月 冬至", "16 小寒", "31 大寒"}) {
        const auto* c = g.text(label);
        ASSERT_TRUE(c) << label;
        EXPECT_EQ(c->font.color, MCalendarMonth::Red) << label;
        EXPECT_EQ(c->font.size, 10) << label;
    }
    const auto* plain = g.text("2");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->font.color, MCalendarMonth::Blue);
    EXPECT_EQ(plain->font.size, 14);
    EXPECT_EQ(g.month.termsText, "冬至:1日23时56分\r\n\r\n小寒:16日21时8分\r\n\r\n大寒:31日21时23分\r\n\r\n");
    EXPECT_EQ(g.month.monthTerms[2].index, 1);

    Drawn none(D(2024, 3, 1));  // 惊蛰 2024-03-05 10:22:37, 春分 03-20 11:06 (published almanac)
    EXPECT_EQ(none.month.termsText, "惊蛰:5日10时22分\r\n\r\n春分:20日11时6分\r\n\r\n");
    EXPECT_EQ(none.month.monthTerms[2].day, -100);
}

TEST(CalendarMonth, LunarLabels) {
    struct Case {
        int month, day;
        bool leap;
        const char* label;
    } cases[] = {{1, 1, false, "正月初一"}, {1, 10, true, "闰正月初十"}, {2, 11, false, "二月十一"},
                 {11, 20, false, "十一月二十"}, {11, 23, true, "闰十一月廿三"}, {12, 30, false, "十二月三十"}};
    for (const auto& c : cases)
        EXPECT_EQ(MCalendarMonth::LunarLabel(D(2000, c.month, c.day), c.leap), c.label);

    Drawn g(D(2034, 1, 1));  // 2034-01-13 is 闰十一月廿三 (12 bytes): drawn at 8 pt
    const auto* longLabel = g.text("闰十一月廿三");
    ASSERT_TRUE(longLabel);
    EXPECT_EQ(longLabel->font.size, 8);
    const auto* shortLabel = g.text("闰十一月廿二");
    ASSERT_TRUE(shortLabel);
    EXPECT_EQ(shortLabel->font.size, 8);

    Drawn leapFirst(D(2262, 2, 1));
    EXPECT_TRUE(leapFirst.text("闰正月初一"));
    const auto* ordinary = leapFirst.text("正月十二");
    ASSERT_TRUE(ordinary);
    EXPECT_EQ(ordinary->font.size, 9);
}

// In a small picture (a negative UI-font step) a long lunar label steps down until it fits its cell.
TEST(CalendarMonth, LongLunarLabelFitsASmallCell) {
    MCalendarMonth m;
    m.LoadYearTerms(2034);
    m.curDate = D(2034, 1, 13);
    m.monthDays = m.MonthDays(m.curDate);
    RecordingCanvas c;
    c.Resize(336, 246);  // cells 48 x 35
    m.DrawMonth(c, 7);
    const auto found = c.Texts("闰十一月廿三");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_LE(6 * PointsToPixels(found[0]->font.size), 48 - 2);
    EXPECT_GE(found[0]->x1, 48 * 4 - 1);  // 13 January 2034 is a Friday
}

// Labels of the chosen moment: the year from 立春, the month from its 节 (五虎), the day moving at 23:00 and
// the hour by 五鼠. Days counted from 1949-10-01 甲子; 2026's 立春 is on 4 February at 04:02; 1 BC is 庚申.
TEST(CalendarMonth, Labels) {
    struct Case {
        TYiDate date;
        const char* yearMonth;
        const char* pillars;
        const char* animal;
    } cases[] = {
        {D(2000, 1, 1, 12, 0), "2000年1月", "己卯年\r\n丙子月\r\n戊午日\r\n戊午时", "【兔年】"},
        {D(2000, 1, 1, 23, 30), "2000年1月", "己卯年\r\n丙子月\r\n己未日\r\n甲子时", "【兔年】"},
        {D(2000, 1, 1, 0, 30), "2000年1月", "己卯年\r\n丙子月\r\n戊午日\r\n壬子时", "【兔年】"},
        {D(2026, 2, 2, 8, 0), "2026年2月", "乙巳年\r\n己丑月\r\n丁未日\r\n甲辰时", "【蛇年】"},  // 立春 is on the 4th
        {D(2026, 2, 4, 23, 0), "2026年2月", "丙午年\r\n庚寅月\r\n庚戌日\r\n丙子时", "【马年】"},
        {D(1949, 10, 1, 15, 0), "1949年10月", "己丑年\r\n癸酉月\r\n甲子日\r\n壬申时", "【牛年】"},
        {D(0, 6, 1, 12, 0), "-1年6月", "庚申年\r\n辛巳月\r\n癸卯日\r\n戊午时", "【猴年】"},
    };
    for (const auto& c : cases) {
        MCalendarMonth m;
        m.curDate = c.date;
        const auto l = m.ShowLabels();
        SCOPED_TRACE(c.yearMonth);
        EXPECT_EQ(l.yearMonth, c.yearMonth);
        EXPECT_EQ(l.pillars, c.pillars);
        EXPECT_NE(l.title.find(c.animal), std::string::npos) << l.title;
    }
    MCalendarMonth m;
    m.curDate = D(2026, 2, 2);
    EXPECT_EQ(m.ShowLabels().title, CalendarBase::EraNames(2025) + "  【蛇年】");
    m.curDate = D(1, 1, 1);  // before 立春 of AD 1: the era names of 1 BC
    EXPECT_EQ(m.ShowLabels().title, CalendarBase::EraNames(0) + "  【猴年】");
    EXPECT_EQ(m.ShowLabels().yearMonth, "1年1月");
}
