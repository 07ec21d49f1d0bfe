// The four pillars worked backwards (no widgets): reading pillars from text in three layouts
// (ParsePillarText), building the pillars from the search window's pickers, finding the first moment from a
// start year on that carries them, and the list line of a found date. Stems 0 = 癸, 1 = 甲; branches
// 0 = 亥, 1 = 子; sexagenary indices 0 = 癸亥, 1 = 甲子.
#pragma once

#include <cstdint>
#include <string>

#include "calendar/CalendarDate.h"

// Pillars from text: one line (横排: 甲子 乙丑 …), two lines (竖排: stems, then branches) or four lines
// (四行排: one pillar a line). Characters other than stems and branches are ignored; any line ending
// counts as one. False for none or three lines; a short line leaves -1 for the pillars it lacks.
bool ParsePillarText(const std::string& text, int16_t stems[4], int16_t branches[4]);

namespace pillar_search {

// Picker items of the search window: stems 0 = 甲 .. 9 = 癸, branches 0 = 子 .. 11 = 亥, -1 = none.
struct PickerItems {
    int yearStem = -1, yearBranch = -1, monthBranch = -1, dayStem = -1, dayBranch = -1, hourBranch = -1;
};

// The four sexagenary indices: the month stem by the 五虎 rule from the year stem, the hour stem by the
// 五鼠 rule from the day stem. Returns -1, or 0..3 for the first pillar whose stem and branch cannot pair.
int BuildPillars(const PickerItems& items, int pillars[4]);

// The first moment (minute 0) from the astronomical start year on whose year, month, day and hour pillars
// are the given ones; one candidate year per sixty, up to 9999 (never a year beyond). False when none.
bool Search(MYiDateEx& calendar, const int pillars[4], int startYear, TYiDate* found);

// "%d年 %d月 %d日 %d时 %d分" with the year as written (no year 0).
std::string FormatDateLine(const TYiDate& date);
// A list line back into a date (astronomical year); false when a unit is missing.
bool ParseDateLine(const std::string& line, TYiDate* date);

}  // namespace pillar_search
