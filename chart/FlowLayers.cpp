// The flow time of MTeravEx: the flow record with its pillars, age, minor limit and 斗君, the five flow
// layers (decade, year, month, day, hour) with their stars and transformations, and the flow view.
// A refused flow time changes nothing the picture, the layers or the next drawing depend on.
#include <cstring>

#include "chart/ChartEngine.h"
#include "chart/ChartRules.h"

using text::floorMod;

// Fills flowJd, flowLunar and flowLeap of f and returns true, or sets lastError and returns false.
// flowJd is taken before the solar-time correction, so SetFlowDate checks its range on the entered
// clock time, while the lunar date and the pillars use the corrected time.
bool MTeravEx::ValidateFlowDate(TFlowInfo& f) {
    lastError.clear();
    if (!calendar.IsValidSolarDate(&f.flowDate)) {
        lastError = "不存在这个日期";
        return false;
    }
    f.flowJd = calendar.DateToJd(&f.flowDate);
    if (options.idate > 0) calendar.ApplySolarTime(person.fLong, &f.flowDate, options.idate);
    TYiDate d = f.flowDate;
    // When options.zishi is below 2, an hour of 23 already counts as the next day. A copy is moved
    // a day on for the lunar date, and f.flowDate keeps the entered day.
    if (d.hour == 23 && options.zishi < 2) calendar.NextDay(&d);
    if (d.year < -4713 || d.year > 9999) {
        lastError = "公、农历正常转换年份在-4713到9999之间";
        return false;
    }
    // flowLeap is 1 when SolarToLunar returns true, and SetFlowDate hands it to
    // MonthAfterLeapRule.
    f.flowLeap = calendar.SolarToLunar(&d, &f.flowLunar) ? 1 : 0;
    return true;
}

// Needs f.flowMonthNo to be set first. The year cycle counts on from the natal lunar year cycle,
// so age 1 gives that cycle itself and age 13 gives it plus 12, mod 60. The month number is
// shifted to 2..13: flowMonthNo 11 gives m 12 and flowMonthNo 12 gives m 13. For example, with
// year stem y 0 and flowMonthNo 1, m is 2, the stem is 1 and the branch is 3.
void MTeravEx::ComputeFlowPillars(TFlowInfo& f, int age) {
    f.flowYearCycle = static_cast<int16_t>(floorMod(chart.lunarYearCycle + age - 1, 60));
    const int y = f.flowYearCycle % 10;
    int m = (f.flowMonthNo + 1) % 12;
    if (m <= 1) m += 12;
    f.flowMonthCycle = static_cast<int16_t>(MYiDateEx::GanZhiOf(floorMod(m + 2 * y - 1, 10), (m + 1) % 12));
    TYiDate day = f.flowDate;
    int dayCycle, hourCycle;
    chart_rules::DayHourCycles(calendar.DayGanZhi(&day), f.flowDate.hour, options.zishi, &dayCycle, &hourCycle);
    f.flowDayCycle = static_cast<int16_t>(dayCycle);
    f.flowHourCycle = static_cast<int16_t>(hourCycle);
}

// Needs a cast chart (castState not 0). On success it sets castState to 2 and draws the flow
// picture.
bool MTeravEx::SetFlowDate(double jd) {
    if (castState == 0) {
        lastError = "请先排一个正确的先天盘。";
        return false;
    }
    // Everything is worked out aside and taken over only when the flow time is accepted.
    TFlowInfo f{};
    MYiDateEx::JdToDate(jd, &f.flowDate);
    LoadSettings();
    if (!ValidateFlowDate(f)) return false;
    // The flow time must lie from the start of the first decade cell up to, but not including, the
    // end of cell 12.
    const TPeriodCell* cells = periodGrid[0].cells;
    if (f.flowJd < cells[0].startJd || f.flowJd >= cells[12].endJd) {
        lastError = "流年时间应在出生时间到最后一步大限之间！";
        return false;
    }
    f.flowMonthNo = static_cast<int16_t>(
        chart_rules::MonthAfterLeapRule(f.flowLunar.month, f.flowLunar.day, f.flowLeap != 0, options.run));
    // The age is nominal and counted from 1 in the birth lunar year. For example, birth lunar year
    // 1990 and flow lunar year 1995 give 6.
    const int age = f.flowLunar.year - lunarDate.year + 1;
    ComputeFlowPillars(f, age);
    // Up to here only the local f has been written, so a refusal leaves the chart, the layers and
    // the picture as they were.
    if (!AgeWithinDecades(age)) {
        lastError = "流年时间超过行限范围！";
        return false;
    }
    const int decade = DecadePalaceOfAge(age);
    if (decade < 0) {
        lastError = "流年时间超过行限范围！";
        return false;
    }

    std::memset(selFlags, 0, sizeof selFlags);
    // chart.age must be set before XiaoXianPalace, which reads it.
    chart.age = static_cast<int16_t>(age);
    f.decadeCycle = chart.palaces[decade].cycle;
    flow = f;
    flow.xiaoXianBranch = XiaoXianPalace();
    castState = 2;
    const int h = floorMod(chart.hourCycle % 12 - 1, 12);
    // The flow year branch is counted back by chartMonth−1, then on by the hour branch minus one.
    // For example, year branch 4, chartMonth 3 and hour branch 1 give 2.
    flow.flowDouJun = static_cast<int16_t>(floorMod(floorMod(flow.flowYearCycle % 12 - (chartMonth - 1), 12) + h, 12));
    // BuildFlowLayers reads flow.flowDouJun, so this step must come after it.
    BuildFlowLayers();
    selBranch = -1;
    DrawFlowChart(flow.flowYearCycle % 12);
    return true;
}

// Rebuilds the three twelve-position rings of every palace from CycleStarts. It then recomputes
// the five layers from flow, and re-applies the transformations only of the layers
// options.bShowLayer shows.
void MTeravEx::BuildFlowLayers() {
    int b, j, s;
    CycleStarts(false, &b, &j, &s);
    for (TPalaceInfo& p : chart.palaces) {
        p.boshiPos = static_cast<uint8_t>(b);
        p.jiangXingPos = static_cast<uint8_t>(j);
        p.suiJianPos = static_cast<uint8_t>(s);
        // b steps down for direction 1 and up otherwise; j and s always step down.
        b = floorMod(chart.direction == 1 ? b - 1 : b + 1, 12);
        j = floorMod(j - 1, 12);
        s = floorMod(s - 1, 12);
    }
    for (int layer = 1; layer <= 6; ++layer) ClearSiHua(layer);

    const int L = LifeBranch();
    const int cycles[5] = {flow.decadeCycle, flow.flowYearCycle, flow.flowMonthCycle, flow.flowDayCycle,
                           flow.flowHourCycle};
    int life[5];
    // Life branches are chained. The month layer counts from flowDouJun by the month number, the
    // day layer from the month layer by the lunar day, and the hour layer from the day layer by
    // the hour branch minus one. For example, douJun 2 and month 3 give 4, day 5 gives 8, and hour
    // branch 1 adds 0, giving 8.
    life[0] = flow.decadeCycle % 12;
    life[1] = flow.flowYearCycle % 12;
    life[2] = floorMod(flow.flowDouJun + flow.flowMonthNo - 1, 12);
    life[3] = floorMod(life[2] + flow.flowLunar.day - 1, 12);
    life[4] = floorMod(life[3] + (flow.flowHourCycle % 12 + 11) % 12, 12);
    for (int i = 0; i < 5; ++i) {
        TFlowLayer& layer = layers[i];
        layer.lifeBranch = static_cast<uint8_t>(life[i]);
        TStarList lists[12];
        PlaceFlowStars(life[i], cycles[i], i == 0 ? 2 : 1, lists);
        for (int k = 0; k < 12; ++k) {
            TFlowPalace& slot = layer.palaces[k];
            // The slot is reset so that stars of the previous flow time do not survive past the
            // new count.
            slot = TFlowPalace{};
            slot.count = lists[k].count;
            for (int c = 0; c < lists[k].count; ++c) slot.codes[c] = lists[k].ids[c];
            // Slot k lies on branch life−k, and the natal palace on that branch has role
            // L−(life−k). So natalCycle is the natal palace sharing the slot's branch.
            slot.natalCycle = static_cast<uint8_t>(chart.palaces[floorMod(L - life[i] + k, 12)].cycle);
        }
        if (options.bShowLayer[i]) {
            int16_t hua[4];
            SiHuaOfStem(cycles[i] % 10, hua);
            ApplySiHua(i + 1, hua);
        }
    }
}
