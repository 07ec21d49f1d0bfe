// The perpetual calendar's computation, MCalendarMonth: the month grid drawn on a canvas (weekdays, day
// numbers, solar terms in red, lunar dates), the hit test of a click, and the labels of the chosen moment
// (year and month, era names and zodiac animal, four pillars). The window TFrmWnl only collects input and
// shows what this gives. Years here are astronomical (0 = 1 BC) unless a name says "shown".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/CalendarDate.h"
#include "platform/Canvas.h"

class MCalendarMonth {
public:
    // Shown years have no year 0 (-1 = 1 BC).
    static int AstroYear(int shown) { return shown < 0 ? shown + 1 : shown; }
    static int ShownYear(int astro) { return astro <= 0 ? astro - 1 : astro; }
    static constexpr int MinShownYear = -4713;
    static constexpr int MaxShownYear = 9999;
    static bool ValidShownYear(int y) { return y != 0 && y >= MinShownYear && y <= MaxShownYear; }

    // The day labels of the grid and its colours (0xRRGGBB).
    static constexpr uint32_t Ground = Rgb(255, 255, 200);  // pale yellow
    static constexpr uint32_t Red = Rgb(255, 0, 0);
    static constexpr uint32_t Blue = Rgb(0, 0, 255);
    static constexpr uint32_t Green = Rgb(0, 128, 0);

    // The solar terms of the year (as GetYearJieQi lists them); the grid reads them for its month.
    void LoadYearTerms(int year);
    // Days of the date's month (21 for October 1582), or 0 when the date's day does not exist in it.
    int16_t MonthDays(const TYiDate& date);
    // Draws curDate's month on the whole canvas with the window font size fs (points) and fills
    // monthDays, firstColumn, monthTerms and termsText. curDate must be a date MonthDays accepts.
    void DrawMonth(ICanvas& canvas, int fs);
    // Day of the month under a point of a W x H picture, or 0 for the header, an empty cell or outside.
    int DayAt(int x, int y, int W, int H) const;

    struct TLabels {
        std::string yearMonth;  // LabShow: "%d年%d月", the year shown
        std::string title;      // MeoTitle: era names and 【animal年】
        std::string pillars;    // MeoGanZhi: four lines joined by CR LF
        int cycles[4] = {};     // year, month, day and hour cycle indices (0 = 癸亥)
    };
    // The labels of curDate: the year from 立春, the month from its 节, the day moving at 23:00.
    TLabels ShowLabels();

    // Lunar label of a day: "闰" for a leap month, 正月/二月 .. 十二月, 初一 .. 三十.
    static std::string LunarLabel(const TYiDate& lunar, bool leap);

    TYiDate curDate{};           // the chosen moment
    TYiDate lunarDate{};         // the lunar date of the cell drawn last
    int16_t monthDays = 0;       // of the month drawn last
    int16_t firstColumn = 0;     // of its first day, 0 = Monday .. 6 = Sunday
    TJieQiTime monthTerms[3]{};  // the month's terms in time order; an unused slot has day -100
    std::vector<TJieQiTime> yearTerms;
    std::string termsText;       // MeoJie: "name:%d日%d时%d分" lines, each followed by an empty one
    MYiDateEx calendar;

private:
    static bool isOctober1582(const TYiDate& d) { return d.year == 1582 && d.month == 10; }
};
