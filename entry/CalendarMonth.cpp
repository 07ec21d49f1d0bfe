// MCalendarMonth: the perpetual calendar's month grid, click hit test and labels.
#include "entry/CalendarMonth.h"

#include "chart/ChartNames.h"
#include "chart/ChartRules.h"
#include "platform/Format.h"
#include "platform/Text.h"

namespace {

// Indexed by grid column, matching firstColumn's 0 = Monday; the header turns red at 六 and stays
// red for 日.
const char* const kWeekDays[7] = {"一", "二", "三", "四", "五", "六", "日"};  // Monday first
const char* const kAnimals[12] = {"猪", "鼠", "牛", "虎", "兔", "龙", "蛇", "马", "羊", "猴", "鸡", "狗"};  // 0 = 亥

std::string cycleName(int cycle) {
    return std::string(chart_names::StemNames[cycle % 10]) + chart_names::BranchNames[cycle % 12];
}

}  // namespace

// DrawMonth picks terms by month only, so this must run for curDate's year before a month of
// another year is drawn.
void MCalendarMonth::LoadYearTerms(int year) { yearTerms = calendar.GetYearJieQi(year); }

int16_t MCalendarMonth::MonthDays(const TYiDate& date) {
    const bool oct1582 = isOctober1582(date);
    if (oct1582 && date.day >= 5 && date.day <= 14) return 0;
    TYiDate first{date.year, date.month, 1, 12, 0};
    TYiDate next = first;
    if (date.month == 12) {
        next.year = static_cast<int16_t>(date.year + 1);
        next.month = 1;
    } else {
        next.month = static_cast<int16_t>(date.month + 1);
    }
    // Both ends are at 12:00, so the difference is whole days; adding 0.5 before truncating
    // absorbs floating error (30.9999 becomes 31). October 1582 gives 21.
    const int n = static_cast<int>(calendar.DateToJd(&next) - calendar.DateToJd(&first) + 0.5);
    // In October 1582 the 15th is the 5th day of the month: the 31st becomes 21 and still fits n =
    // 21.
    const int day = oct1582 && date.day >= 15 ? date.day - 10 : date.day;
    if (day < 1 || day > n) return 0;
    return static_cast<int16_t>(n);
}

std::string MCalendarMonth::LunarLabel(const TYiDate& lunar, bool leap) {
    std::string s = leap ? "闰" : "";
    s += lunar.month == 1 ? std::string("正月") : MYiDateEx::ChineseNumber(lunar.month) + "月";
    if (lunar.day >= 1 && lunar.day <= 10) s += "初";
    return s + MYiDateEx::ChineseNumber(lunar.day);
}

void MCalendarMonth::DrawMonth(ICanvas& c, int fs) {
    const int W = c.Width(), H = c.Height();
    // Row 0 holds the weekday header and rows 1 to 6 the days; W = 350 and H = 280 give 50 x 40
    // cells, with leftover pixels staying at the right and bottom.
    const int cw = W / 7, ch = H / 7;
    CanvasFont font;
    font.name = "宋体";
    font.size = fs;
    c.SetFont(font);
    c.SetBrush(CanvasBrush{Ground, false});
    c.SetPen(CanvasPen{});
    c.Rectangle(0, 0, W, H);

    c.SetFontSize(fs + 3);
    c.SetFontColor(Green);
    for (int i = 1; i <= 7; ++i) {
        if (i >= 6) c.SetFontColor(Red);
        if (i < 7) {
            c.Line(0, i * ch, W, i * ch);
            c.Line(i * cw, 0, i * cw, H);
        }
        const std::string name = std::string("星期") + kWeekDays[i - 1];
        c.TextOut((i - 1) * cw + (cw - c.TextWidth(name)) / 2, (ch - c.TextHeight(kWeekDays[i - 1])) / 2, name);
    }

    // Keeps at most three terms of curDate's month, in yearTerms order; the month is compared
    // without the year.
    termsText.clear();
    int slot = 0;
    for (const TJieQiTime& t : yearTerms) {
        if (slot == 3) break;
        if (t.month != curDate.month) continue;
        monthTerms[slot++] = t;
        termsText += strfmt("%s:%d日%d时%d分\r\n\r\n", chart_names::SolarTermNames[t.index], t.day, t.hour, t.minute);
    }
    for (; slot < 3; ++slot) {
        monthTerms[slot] = TJieQiTime{};
        // Day -100 matches no day of the grid, so an empty slot never marks a cell.
        monthTerms[slot].day = -100;
    }

    const bool oct1582 = isOctober1582(curDate);
    TYiDate first{curDate.year, curDate.month, 1, 12, 1};
    // (w + 6) % 7 moves w = 1 to column 0 and w = 0 to column 6.
    firstColumn = static_cast<int16_t>((calendar.WeekDay(&first) + 6) % 7);
    int x = firstColumn * cw, y = ch;
    for (int i = 1; i <= monthDays; ++i) {
        // In October 1582, cell positions from 5 on show days 15 onward: i = 5 draws the 15th and
        // i = 21 the 31st.
        const int d = oct1582 && i >= 5 ? i + 10 : i;
        std::string label = d == 1 ? strfmt("%d月", curDate.month) : strfmt("%d", d);
        const TJieQiTime* term = nullptr;
        for (const TJieQiTime& t : monthTerms)
            if (t.day == d) {
                term = &t;
                break;
            }
        if (term) {
            c.SetFontColor(Red);
            c.SetFontSize(fs + 1);
            label += std::string(" ") + chart_names::SolarTermNames[term->index];
        } else {
            c.SetFontColor(Blue);
            c.SetFontSize(fs + 5);
        }
        c.TextOut(x + (cw - c.TextWidth(label)) / 2, y + (ch / 2 - c.TextHeight(label)) / 2, label);
        c.SetFontSize(fs);

        const TYiDate day{curDate.year, curDate.month, static_cast<int16_t>(d), curDate.hour, curDate.minute};
        const bool leap = calendar.SolarToLunar(&day, &lunarDate);
        const std::string lunar = LunarLabel(lunarDate, leap);
        // A label of more than 10 GBK bytes (over five Chinese characters) starts at 8 points.
        int size = text::gbkLength(lunar) > 10 ? 8 : fs;
        // A long label in a small picture (a negative UI-font step) steps down until it keeps a pixel
        // clear of each grid line.
        c.SetFontSize(size);
        while (size > 5 && c.TextWidth(lunar) > cw - 2) c.SetFontSize(--size);
        c.TextOut(x + (cw - c.TextWidth(lunar)) / 2, y + ch / 2 + (ch / 2 - c.TextHeight(lunar)) / 2, lunar);

        // The chosen day gets a 3-pixel red frame.
        if (d == curDate.day) {
            c.SetPen(CanvasPen{Red, 3});
            c.SetBrush(CanvasBrush{Ground, true});
            c.Rectangle(x, y, x + cw, y + ch);
            c.SetPen(CanvasPen{});
            c.SetBrush(CanvasBrush{Ground, false});
        }
        x += cw;
        if (x >= 7 * cw) {
            x = 0;
            y += ch;
        }
    }
    c.Changed();
}

int MCalendarMonth::DayAt(int x, int y, int W, int H) const {
    const int cw = W / 7, ch = H / 7;
    // W and H must be those DrawMonth drew with. A point below the last row gives a k of at least
    // 42, beyond any firstColumn + monthDays (at most 37), so it also returns 0.
    if (cw <= 0 || ch <= 0 || x < 0 || y < 0 || x >= 7 * cw) return 0;
    // Cell index counted from the first day row: with 50 x 40 cells and firstColumn 2, the point
    // (120, 90) is row 2, column 2, so k = 9, i = 7 and the day is the 8th.
    const int k = (y / ch) * 7 + x / cw - 7;
    if (k < firstColumn || k >= firstColumn + monthDays) return 0;
    const int i = k - firstColumn;
    // In October 1582 the fifth position onward (i >= 4) is ten days later: i = 4 is the 15th.
    return i + 1 + (isOctober1582(curDate) && i >= 4 ? 10 : 0);
}

MCalendarMonth::TLabels MCalendarMonth::ShowLabels() {
    TLabels l;
    l.yearMonth = strfmt("%d年%d月", ShownYear(curDate.year), curDate.month);
    TYiDate moment = curDate;
    const int termYear = chart_rules::TermYearOf(calendar, curDate.year, calendar.DateToJd(&moment));
    const int yearCycle = text::floorMod(termYear + 6897, 60);
    TYiDate terms[3]{};
    const int mb = calendar.GetMonthJieQi(&moment, terms);
    // GanZhiOf combines mb with the stem that StemOnBranch derives from yearCycle and mb.
    const int monthCycle = MYiDateEx::GanZhiOf(chart_rules::StemOnBranch(yearCycle, mb), mb);
    int dayCycle, hourCycle;
    chart_rules::DayHourCycles(calendar.DayGanZhi(&moment), curDate.hour, 0, &dayCycle, &hourCycle);
    l.cycles[0] = yearCycle;
    l.cycles[1] = monthCycle;
    l.cycles[2] = dayCycle;
    l.cycles[3] = hourCycle;
    l.title = CalendarBase::EraNames(termYear) + strfmt("  【%s年】", kAnimals[yearCycle % 12]);
    l.pillars = cycleName(yearCycle) + "年\r\n" + cycleName(monthCycle) + "月\r\n" + cycleName(dayCycle) + "日\r\n" +
                cycleName(hourCycle) + "时";
    return l;
}
