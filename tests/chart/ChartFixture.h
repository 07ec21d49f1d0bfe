// Builds a natal chart from given lunar-year, month, day and hour data, without the calendar.
#pragma once

#include <string>
#include <vector>

#include "chart/ChartNames.h"
#include "chart/ChartRules.h"
#include "chart/ChartEngine.h"

// Cycle index of a stem-branch name such as "庚辰".
inline int CycleOf(const std::string& name) {
    for (int c = 0; c < 60; ++c)
        if (std::string(chart_names::StemNames[c % 10]) + chart_names::BranchNames[c % 12] == name) return c;
    return -1;
}

inline int BranchOf(const std::string& name) {
    for (int b = 0; b < 12; ++b)
        if (name == chart_names::BranchNames[b]) return b;
    return -1;
}

inline int StarId(const std::string& name) {
    for (int id = 1; id <= 64; ++id)
        if (name == chart_names::StarNames[id]) return id;
    return -1;
}

// Lunar year cycle, chart month, lunar day and hour branch name; then the natal steps of a cast.
inline void CastFromPillars(MTeravEx& e, const std::string& year, int month, int day, const std::string& hour,
                            bool male, int panShi = 0) {
    e.chart = TChartData{};
    e.person.bMale = male ? 1 : 0;
    e.person.iPanShi = static_cast<uint8_t>(panShi);
    e.chart.lunarYearCycle = static_cast<int16_t>(CycleOf(year));
    e.chartMonth = static_cast<int16_t>(month);
    e.lunarDate.month = static_cast<int16_t>(month);
    e.lunarDate.day = static_cast<int16_t>(day);
    int s = e.chart.lunarYearCycle % 10;
    e.chart.lunarMonthCycle = static_cast<int16_t>(
        chart_rules::CycleOfBranchStem(text::floorMod(month + 2 * s, 10), text::floorMod(month + 2, 12)));
    // Any day stem will do for the chart: the hour stem plays no part in the placement.
    int hb = BranchOf(hour);
    e.chart.hourCycle = static_cast<int16_t>(chart_rules::CycleOfBranchStem(hb % 2, hb));
    e.castState = 1;
    e.ComputeLifePalace();
    e.PlaceStars();
    e.ComputeNatalCycles();
    e.ComputeSelfTransforms();
    e.chart.bodyPalace = e.chart.palaces[e.chart.bodyRole];
    e.BuildStarIndex();
}

inline std::string StarsOf(const TPalaceInfo& p) {
    std::string s;
    for (int j = 0; j < p.starCount; ++j) s += std::string(j ? " " : "") + chart_names::StarNames[p.starIds[j]];
    return s;
}

inline std::string NameOfCycle(int c) {
    return std::string(chart_names::StemNames[c % 10]) + chart_names::BranchNames[c % 12];
}
