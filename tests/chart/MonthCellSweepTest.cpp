// The month cells of the period grid against the calendar's own lunar date of every day, year cell by year
// cell over the whole calendar: every month the calendar has gets a cell of its own, from its first day to
// the evening before the next month begins. The calendar's historical years make this more than counting
// to twelve: thirteenth months, months renumbered or left out, two months of one number in a row, and a
// year whose first month the calendar begins on its 12th day.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "chart/ChartEngine.h"
#include "tests/support/TempAppDir.h"

namespace {

const double kHour = 1.0 / 24.0;

// A month as a run of civil days (Julian day numbers of their noons), with its number and leap flag.
struct TMonthRun {
    long from = 0, to = 0;
    int month = 0;
    bool leap = false;
    bool operator==(const TMonthRun&) const = default;
};

std::string Text(const TMonthRun& r) {
    TYiDate a{}, b{};
    MYiDateEx::JdToDate(double(r.from), &a);
    MYiDateEx::JdToDate(double(r.to), &b);
    return std::string(r.leap ? "闰" : "") + std::to_string(r.month) + "月 " + std::to_string(a.year) + "-" +
           std::to_string(a.month) + "-" + std::to_string(a.day) + ".." + std::to_string(b.year) + "-" +
           std::to_string(b.month) + "-" + std::to_string(b.day);
}

// The civil day a grid boundary (23:00 of the evening before, or a birth moment) begins.
long DayOfBoundary(double jd) { return long(std::floor(jd + kHour + 0.5)); }

// The months of the days from..to-1, day by day: a month goes on while the day keeps the lunar year, month
// and leap flag and its day counts on by one.
std::vector<TMonthRun> MonthsByDay(MYiDateEx& cal, long from, long to) {
    std::vector<TMonthRun> runs;
    TYiDate before{};
    bool beforeLeap = false;
    for (long d = from; d < to; ++d) {
        TYiDate solar{}, lunar{};
        MYiDateEx::JdToDate(double(d), &solar);
        const bool leap = cal.SolarToLunar(&solar, &lunar);
        const bool goesOn = !runs.empty() && lunar.year == before.year && lunar.month == before.month &&
                            leap == beforeLeap && lunar.day == before.day + 1;
        if (goesOn)
            runs.back().to = d;
        else
            runs.push_back({d, d, lunar.month, leap});
        before = lunar;
        beforeLeap = leap;
    }
    return runs;
}

// Lunar years first..last, split so that ctest runs the parts side by side.
class MonthCellSweep : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(MonthCellSweep, EveryMonthOfTheCalendarHasItsOwnCell) {
    TempAppDir home;
    MTeravEx e;
    MYiDateEx cal;
    e.gridColumns = 13;
    TYiDate first{MYiDateEx::MinYear, 1, 1, 0, 0};
    const double calendarStart = cal.DateToJd(&first), calendarEnd = e.CalendarEndJd();
    int years = 0, months = 0;
    std::vector<std::string> faults;
    for (int y = GetParam().first; y <= GetParam().second; ++y) {
        // The days before the new year of -4713 belong to -4714: a birth on the calendar's first day has them.
        const double start = y < MYiDateEx::MinYear ? calendarStart : e.LunarNewYearEve(y);
        const double end = e.LunarNewYearEve(y + 1);
        if (start >= calendarEnd) continue;
        ASSERT_LT(start, end) << y;
        TPeriodCell& year = e.periodGrid[1].cells[0];
        year.kind = 2;
        year.lunarYear = y;
        year.startJd = start;
        year.endJd = end;
        e.SetLevelCount(&e.periodGrid[1], 1);
        e.gridRows[1].selected = 0;
        e.rebuildFrom = 1;
        e.BuildPeriodGrid();

        const TPeriodLevel& level = e.periodGrid[2];
        std::vector<TMonthRun> cells;
        double at = start;
        for (int i = 0; i < level.cellCount; ++i) {
            const TPeriodCell& c = level.cells[i];
            if (c.startJd != at) faults.push_back(std::to_string(y) + ": cell " + std::to_string(i) + " leaves a gap");
            at = c.endJd;
            cells.push_back({DayOfBoundary(c.startJd), DayOfBoundary(c.endJd) - 1, c.lunarStart.month, c.leap != 0});
        }
        if (at != end) faults.push_back(std::to_string(y) + ": the last cell does not end with the year");
        const std::vector<TMonthRun> runs = MonthsByDay(cal, DayOfBoundary(start), DayOfBoundary(end));
        ++years;
        months += int(runs.size());
        if (cells == runs) continue;
        std::string why = std::to_string(y) + ": the calendar has";
        for (const TMonthRun& r : runs) why += " [" + Text(r) + "]";
        why += ", the cells are";
        for (const TMonthRun& c : cells) why += " [" + Text(c) + "]";
        faults.push_back(why);
    }
    EXPECT_GT(years, 0);
    EXPECT_GE(months, years * 12);
    if (!faults.empty()) ADD_FAILURE() << faults.size() << " faults, the first: " << faults.front();
}

INSTANTIATE_TEST_SUITE_P(LunarYears, MonthCellSweep,
                         ::testing::Values(std::pair{-4714, -1001}, std::pair{-1000, 1000}, std::pair{1001, 3500},
                                           std::pair{3501, 6700}, std::pair{6701, 9999}));

}  // namespace
