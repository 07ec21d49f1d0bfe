// Small fixed rules shared by the chart's source files (branches 0 = 亥, stems 0 = 癸).
#pragma once

#include <cstdint>

#include "calendar/CalendarDate.h"
#include "platform/Text.h"

struct TStarList;

namespace chart_rules {

// Cycle index of a stem and branch of the same parity.
inline int CycleOfBranchStem(int stem, int branch) { return stem + 10 * (text::floorMod(stem - branch, 12) / 2); }

// Stem of the month or palace on a branch in a year of this cycle: 寅 is 丙 in 甲 and 己 years, and
// the stems run on with the branches.
inline int StemOnBranch(int yearCycle, int branch) {
    return text::floorMod(2 * yearCycle + 1 + text::floorMod(branch - 3, 12), 10);
}

// Branch 0 子 .. 11 亥 of a clock hour: 子 runs from 23:00 to 00:59.
inline int HourBranch(int hour) { return text::floorMod(hour + 1, 24) / 2; }

// Solar-term year of a moment (Julian day jd) in the civil year: the year before until 立春, to the minute.
inline int TermYearOf(MYiDateEx& calendar, int year, double jd) {
    TYiDate lichun{};
    calendar.GetJieQiTime(year, 2, true, &lichun);
    return year - (jd < calendar.DateToJd(&lichun) ? 1 : 0);
}

// Forward for a male of a yang (odd) cycle and a female of a yin (even) one. The lunar year decides
// the chart's direction, the year pillar the luck's.
inline bool RunsForward(bool male, int cycle) { return male == (text::floorMod(cycle, 2) == 1); }

// Branch of 禄存 by stem.
inline int LuCunBranch(int stem) {
    static const int t[10] = {1, 3, 4, 6, 7, 6, 7, 9, 10, 0};
    return t[text::floorMod(stem, 10)];
}
// 天魁 and 天钺 by stem.
inline int KuiBranch(int stem) {
    static const int t[10] = {4, 2, 1, 0, 0, 2, 1, 2, 7, 4};
    return t[text::floorMod(stem, 10)];
}
inline int YueBranch(int stem) {
    static const int t[10] = {6, 8, 9, 10, 10, 8, 9, 8, 3, 6};
    return t[text::floorMod(stem, 10)];
}
// Star ids of 禄 权 科 忌 from a stem under the school options tg5 (戊 化科), tg7 (庚 科 and 忌) and
// tg9 (壬 化科).
inline void FourHuaStars(int stem, int tg5, int tg7, int tg9, int16_t out[4]) {
    static const int16_t table[10][4] = {
        {14, 10, 8, 9},   // 癸 破军 巨门 太阴 贪狼
        {6, 14, 4, 3},    // 甲 廉贞 破军 武曲 太阳
        {2, 12, 1, 8},    // 乙 天机 天梁 紫微 太阴
        {5, 2, 22, 6},    // 丙 天同 天机 文昌 廉贞
        {8, 5, 2, 10},    // 丁 太阴 天同 天机 巨门
        {9, 8, 28, 2},    // 戊 贪狼 太阴 右弼 天机
        {4, 9, 12, 23},   // 己 武曲 贪狼 天梁 文曲
        {3, 4, 5, 8},     // 庚 太阳 武曲 天同 太阴
        {10, 3, 23, 22},  // 辛 巨门 太阳 文曲 文昌
        {12, 1, 27, 4},   // 壬 天梁 紫微 左辅 武曲
    };
    const int s = text::floorMod(stem, 10);
    for (int t = 0; t < 4; ++t) out[t] = table[s][t];
    if (s == 5 && tg5 != 0) out[2] = 3;
    if (s == 7 && tg7 == 1) out[2] = 8, out[3] = 5;
    if (s == 7 && tg7 > 1) out[2] = 7, out[3] = 5;
    if (s == 9 && tg9 != 0) out[2] = 7;
}

// Triad of a branch: 0 亥卯未, 1 申子辰, 2 巳酉丑, 3 寅午戌.
inline int Triad(int branch) { return text::floorMod(branch, 12) % 4; }
// 天马 by the triad of a branch: 亥卯未 巳, 申子辰 寅, 巳酉丑 亥, 寅午戌 申.
inline int MaBranchOfYear(int branch) {
    static const int t[4] = {6, 3, 0, 9};
    return t[Triad(branch)];
}
// 红鸾 by a branch: 卯 for 子, running backward.
inline int LuanBranch(int branch) { return text::floorMod(4 - (branch - 1), 12); }
// 将星 by the triad of a branch: 亥卯未 卯, 申子辰 子, 巳酉丑 酉, 寅午戌 午.
inline int JiangXingBranch(int branch) {
    static const int t[4] = {4, 1, 10, 7};
    return t[Triad(branch)];
}

// Flow stars of a stem-branch cycle into twelve lists (list i holds branch lifeBranch - i), codes
// 1 天魁 .. 10 天马 in placement order; kind 2 is the decade layer (codes + 50, no 红鸾 天喜). A
// list holding 19 codes takes no more.
void PlaceFlowStarLists(int lifeBranch, int cycle, int kind, TStarList lists[12]);
// One flow star of that placement: code (+ 50 for kind 2) into the list of the role on branch.
void AddFlowStar(int lifeBranch, int branch, int code, int kind, TStarList lists[12]);

// Lunar month 1..12 after the leap-month rule of option run: a leap month counts as the next month
// (0), as the month of its number (1), or (other values) as that month for days 1..15 and as the
// next from day 16; a result above 12 wraps to 1.
inline int MonthAfterLeapRule(int month, int day, bool leap, int run) {
    int m = month;
    if (leap && (run == 0 || (run != 1 && day > 15))) ++m;
    if (m > 12) m -= 12;
    return m;
}

// Day and hour cycles of a moment under the 23-hour rule zishi, from the cycle of its civil day and
// its (corrected) clock hour: 0 明日明时, 1 明日今时, 2 今日明时, 3 今日今时.
inline void DayHourCycles(int civilDayCycle, int hour, int zishi, int* day, int* hourCycle) {
    const bool late = hour == 23;
    int d = civilDayCycle;
    if (late && zishi <= 1) d = (d + 1) % 60;
    const int hb = HourBranch(hour);
    int ds = d % 10;
    if (ds == 0) ds = 5;
    int hc = CycleOfBranchStem(text::floorMod(2 * ds + hb - 1, 10), text::floorMod(hb + 1, 12));
    if (late && zishi == 1) hc = (hc + 48) % 60;
    if (late && zishi == 2) hc = (hc + 12) % 60;
    *day = d;
    *hourCycle = hc;
}

}  // namespace chart_rules
