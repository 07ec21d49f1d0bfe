// The decade row of the period grid (the child limit and twelve decades with their Julian-day bounds),
// rebuilt at every cast, and the eleven decade lines of the main window's heading menu.
#include "chart/ChartEngine.h"
#include "chart/ChartNames.h"
#include "chart/ChartRules.h"
#include "platform/Format.h"

namespace cn = chart_names;

double MTeravEx::CalendarEndJd() {
    // The calendar stops after 9999-12-31; its last moment closes every span that would run past it.
    TYiDate last{9999, 12, 31, 0, 0};
    return calendar.DateToJd(&last) + 1.0;
}

double MTeravEx::LunarNewYearEve(int lunarYear) {
    // The year's first day, which is not 正月初一 where the calendar has no such day (-721).
    TYiDate first{};
    if (!MYiDateEx::YearInRange(lunarYear) || !calendar.LunarYearStart(lunarYear, &first)) return CalendarEndJd();
    return calendar.DateToJd(&first) - 1.0 / 24.0;
}

void MTeravEx::BuildDecadeTimeline() {
    // Decades run from 命宫 toward 父母 on a forward chart, toward 兄弟 otherwise.
    const int d = chart_rules::RunsForward(person.bMale, chart.lunarYearCycle) ? -1 : 1;
    // Assigned from one empty level, so the labels keep their storage and no level is built per cast.
    static const TPeriodLevel empty{};
    for (TPeriodLevel& level : periodGrid) level = empty;
    rebuildFrom = 0;
    for (TPeriodRow& row : gridRows) row = TPeriodRow{};
    pickedFlowJd = 0;
    gridColumns = 13;
    SetLevelCount(&periodGrid[0], 13);

    const int B = chart.bureau;
    const int L0 = lunarDate.year;
    const double end = CalendarEndJd();
    TPeriodCell* cells = periodGrid[0].cells;
    TPeriodCell& child = cells[0];
    child.kind = 0;
    child.label = "童限";
    child.startAge = 1;
    child.endAge = static_cast<int16_t>(B - 1);
    child.lunarYear = L0;
    child.span = static_cast<uint8_t>(B - 1);
    child.startJd = std::min(birthJd, end);
    child.endJd = std::max(child.startJd, LunarNewYearEve(L0 + B - 1));

    int r = 0;
    for (int n = 1; n <= 12; ++n) {
        TPeriodCell& c = cells[n];
        c.kind = 1;
        c.label = r == 0 ? std::string("命宫") : std::string(cn::PalaceNames[r]) + "宫";
        c.startAge = chart.palaces[r].decadeStartAge;
        c.endAge = static_cast<int16_t>(c.startAge + 9);
        c.span = 10;
        c.lunarYear = L0 + c.startAge - 1;
        c.startJd = cells[n - 1].endJd;
        c.endJd = std::max(c.startJd, LunarNewYearEve(c.lunarYear + 10));
        r = (r + d + 12) % 12;
    }
    if (report_) report_->BuildDecadeTimeline(*this);
}

void MTeravEx::ListDecades(std::vector<std::string>& out) const {
    static const char* const ordinals[11] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    out.clear();
    const TPeriodCell* cells = periodGrid[0].cells;
    if (periodGrid[0].cellCount < 11) return;
    out.push_back(strfmt("童限：1-%d岁", cells[0].endAge));
    for (int n = 1; n <= 10; ++n)
        out.push_back(strfmt("第%s步大限：%d-%d岁", ordinals[n], cells[n].startAge, cells[n].endAge));
}

void MTeravEx::SetLevelCount(TPeriodLevel* level, int count) {
    level->cellCount = static_cast<int16_t>(count);
    level->scrolls = count > gridColumns ? 1 : 0;
    level->visibleCount = static_cast<int16_t>(level->scrolls ? gridColumns - 2 : count);
}
