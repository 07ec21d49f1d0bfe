// MTeravEx: four pillars, luck start, palaces and bureau.
#include <cmath>

#include "chart/ChartNames.h"
#include "chart/ChartRules.h"
#include "chart/ChartEngine.h"
#include "platform/Text.h"

using text::floorMod;

using chart_rules::CycleOfBranchStem;
using chart_rules::TermYearOf;

namespace {
// One minute as a fraction of a day, matching the whole-minute moments used below.
constexpr double kMinute = 1.0 / 1440.0;
}  // namespace

// The lunar cycles come from lunarDate and chartMonth, and the term pillars from birthJd.
// yearPillar must precede monthPillar, whose stem it gives, and the term moments must precede
// ComputeLuckStart.
void MTeravEx::ComputePillars() {
    TChartData& c = chart;
    c.lunarYearCycle = static_cast<int16_t>(floorMod(lunarDate.year + 6897, 60));

    chartMonth = static_cast<int16_t>(
        chart_rules::MonthAfterLeapRule(lunarDate.month, lunarDate.day, person.bLeap != 0, options.run));
    // chartMonth 1 gives branch 3, 11 gives 1 and 12 gives 2.
    const int monthBranch = floorMod(chartMonth + 2, 12);
    c.lunarMonthCycle =
        static_cast<int16_t>(CycleOfBranchStem(chart_rules::StemOnBranch(c.lunarYearCycle, monthBranch), monthBranch));

    // The hour of lunarDate is the corrected hour of solarDate.
    int dayCycle, hourCycle;
    chart_rules::DayHourCycles(calendar.DayGanZhi(&solarDate), solarDate.hour, options.zishi, &dayCycle, &hourCycle);
    c.dayCycle = static_cast<int16_t>(dayCycle);
    c.hourCycle = static_cast<int16_t>(hourCycle);

    // Year and month both take the term moment to the minute, so the minute of 立春 gives the new year
    // and the new month together.
    birthTermYear = TermYearOf(calendar, enteredDate.year, birthJd);
    c.yearPillar = static_cast<int16_t>(floorMod(birthTermYear + 6897, 60));

    TYiDate terms[3]{};
    int mb = calendar.GetMonthJieQi(&enteredDate, terms);
    // When the birth has reached terms[2], the terms are read again a minute later so that mb and
    // the three moments belong to the month just begun.
    if (birthJd >= calendar.DateToJd(&terms[2])) {
        TYiDate later{};
        calendar.JdToDate(birthJd + kMinute, &later);
        mb = calendar.GetMonthJieQi(&later, terms);
    }
    c.monthPillar = static_cast<int16_t>(calendar.GanZhiOf(chart_rules::StemOnBranch(c.yearPillar, mb), mb));

    prevJieJd = calendar.DateToJd(&terms[0]);
    middleTermJd = calendar.DateToJd(&terms[1]);
    nextJieJd = calendar.DateToJd(&terms[2]);

    c.dayPillar = c.dayCycle;
    c.hourPillar = c.hourCycle;
    const int16_t pillars[4] = {c.yearPillar, c.monthPillar, c.dayPillar, c.hourPillar};
    for (int i = 0; i < 4; ++i) c.nayin[i] = chart_names::NayinElements[chart_names::NayinIndex(pillars[i])];

    // Forward runs count days to the next jie, and backward runs count days back to the previous
    // one.
    const bool forward = chart_rules::RunsForward(person.bMale, c.yearPillar);
    // Both moments are whole minutes; rounding keeps the product from falling a minute short.
    double days = forward ? nextJieJd - birthJd : birthJd - prevJieJd;
    luckMinutes = static_cast<int32_t>(std::llround(days * 1440.0));
    ComputeLuckStart(luckMinutes);
}

void MTeravEx::ComputeLuckStart(int m) {
    TChartData& c = chart;
    c.termYear = static_cast<int16_t>(birthTermYear);
    // Each 4320 minutes counts as a year, each 360 of the rest as a month, and each 12 of what
    // remains as a day. For example, m 5000 gives Y 1, rest 680, M 1 and D 26. floorDiv and
    // floorMod keep rest in 0..4319.
    int Y = text::floorDiv(m, 4320);
    int rest = floorMod(m, 4320);
    int M = rest / 360;
    int D = (rest % 360) / 12;

    // The age by the solar-term year of the start moment, never before the birth's.
    auto setAge = [&](int year, double jd) {
        int y = TermYearOf(calendar, year, jd);
        if (y < birthTermYear) y = birthTermYear;
        luckAge = static_cast<int16_t>(y - c.termYear + 1);
        c.luckStartAge = static_cast<uint8_t>(luckAge);
    };
    // The date Y years and M months on; the day stays and may run past the month's end.
    auto later = [&](TYiDate d) {
        d.month = static_cast<int16_t>(d.month + M);
        // Month 11 plus M 3 gives month 2 of the next year.
        if (d.month > 12) {
            d.month = static_cast<int16_t>(d.month - 12);
            d.year += 1;
        }
        d.year = static_cast<int16_t>(d.year + Y);
        return d;
    };

    if (options.iYunLi == 0) {
        TYiDate d = later(enteredDate);
        // D is added in Julian days, so days past a month's end roll into the next month.
        double j = calendar.DateToJd(&d) + D;
        calendar.JdToDate(j, &d);
        c.luckStartDate[0] = d.year;
        c.luckStartDate[1] = d.month;
        c.luckStartDate[2] = d.day;
        setAge(d.year, j);
    } else if (options.iYunLi == 1) {
        TYiDate L{};
        calendar.SolarToLunar(&enteredDate, &L);
        TYiDate d = later(L);
        // Starting at day 1 of the target lunar month and adding the birth's day−1 in Julian days
        // lets a month shorter than the birth day run into the next month.
        d.day = 1;
        TYiDate s = d;  // stays the lunar date read as solar when the month does not exist
        std::string ignored;
        calendar.LunarToSolar(&d, &s, false, ignored);
        double j = calendar.DateToJd(&s) + (L.day - 1) + D;
        calendar.JdToDate(j, &s);
        TYiDate lunar{};
        calendar.SolarToLunar(&s, &lunar);
        c.luckStartDate[0] = lunar.year;
        c.luckStartDate[1] = lunar.month;
        c.luckStartDate[2] = lunar.day;
        setAge(s.year, j);
    } else if (options.iYunLi == 2 || options.iYunLi == 3) {
        ComputeDayLuckStart(nextJieJd, prevJieJd);
    }
}

// The clock times of 12:20 and 12:10 make floor give whole calendar days between the dates,
// whatever the real times. n below 5 gives a of 0, 5..7 gives 1, 8..10 gives 2, and so on, so n of
// 11 gives a luckAge of 4.
void MTeravEx::ComputeDayLuckStart(double nextJie, double prevJie) {
    TChartData& c = chart;
    const bool forward = chart_rules::RunsForward(person.bMale, c.yearPillar);
    auto atTime = [&](TYiDate d, int hour, int minute) {
        d.hour = static_cast<int16_t>(hour);
        d.minute = static_cast<int16_t>(minute);
        return calendar.DateToJd(&d);
    };
    TYiDate jie{};
    calendar.JdToDate(forward ? nextJie : prevJie, &jie);
    double n = forward ? std::floor(atTime(jie, 12, 20) - atTime(enteredDate, 12, 10))
                       : std::floor(atTime(enteredDate, 12, 20) - atTime(jie, 12, 10));
    int a = n < 5 ? 0 : (static_cast<int>(n) - 5) / 3 + 1;
    luckAge = static_cast<int16_t>(a + 1);
    c.luckStartAge = static_cast<uint8_t>(luckAge);

    auto termJd = [&](int year, int month, bool isJie) {
        TYiDate t{};
        calendar.GetJieQiTime(static_cast<int16_t>(year), static_cast<int16_t>(month), isJie, &t);
        return calendar.DateToJd(&t);
    };
    if (options.iYunLi == 2) {
        TYiDate t{};
        // The start date is taken from the jie of month 2 in the year at which luck begins.
        calendar.GetJieQiTime(static_cast<int16_t>(c.termYear + c.luckStartAge - 1), 2, true, &t);
        c.luckStartDate[0] = t.year;
        c.luckStartDate[1] = t.month;
        c.luckStartDate[2] = t.day;
        return;
    }
    // 盲派: a fixed seasonal point chosen by the year's 纳音 element.
    struct Point { int month; bool jie; int days; int hour; };
    static const Point points[5] = {
        {12, false, -3, 22},  // 水: 冬至
        {1, false, 0, 4},     // 木: 大寒
        {4, true, -3, 12},    // 火: 清明
        {6, true, 9, 8},      // 土: 芒种
        {8, false, 0, 16},    // 金: 处暑
    };
    // The seasonal point is chosen by the year pillar's nayin value mod 5.
    const Point& pt = points[c.nayin[0] % 5];
    int y = c.termYear + c.luckStartAge - 1;
    double p;
    // The search moves a year on until the point is not before the birth.
    do {
        p = termJd(y, pt.month, pt.jie) + pt.days;
        ++y;
    } while (p < birthJd);
    TYiDate d{};
    calendar.JdToDate(p, &d);
    d.hour = static_cast<int16_t>(pt.hour);
    d.minute = 1;
    p = calendar.DateToJd(&d);
    c.luckStartDate[0] = d.year;
    c.luckStartDate[1] = d.month;
    c.luckStartDate[2] = d.day;
    // The age is recomputed from the moment found, replacing the a+1 set above.
    luckAge = static_cast<int16_t>(TermYearOf(calendar, d.year, p) - c.termYear + 1);
    c.luckStartAge = static_cast<uint8_t>(luckAge);
}

int MTeravEx::PalaceStem(int branch) const { return chart_rules::StemOnBranch(chart.lunarYearCycle, branch); }

void MTeravEx::ComputeLifePalace() {
    TChartData& c = chart;
    c.direction = static_cast<int16_t>(chart_rules::RunsForward(person.bMale, c.lunarYearCycle) ? 1 : -1);
    int h = c.hourCycle % 12;
    // The hour branch is taken with 0 read as 12. With h 12 and M 1, life is 4 and body is 2.
    if (h == 0) h = 12;
    int M = chartMonth;
    auto cycleOf = [&](int b) { return static_cast<int16_t>(CycleOfBranchStem(PalaceStem(b), b)); };

    int life = floorMod(floorMod(4 - h, 12) + M - 1, 12);
    c.palaces[0].cycle = cycleOf(life);
    int body = floorMod(floorMod(h + 2, 12) + M - 1, 12);
    c.bodyCycle = cycleOf(body);
    // Palace k lies on branch life−k.
    for (int k = 1; k < 12; ++k) c.palaces[k].cycle = cycleOf(floorMod(life - k, 12));

    // Only the cycle of palaces[0] is replaced; the other palaces keep theirs.
    if (person.iPanShi == 1)
        c.palaces[0].cycle = c.bodyCycle;
    else if (person.iPanShi == 2)
        c.palaces[0].cycle = c.palaces[10].cycle;

    int cyc = c.palaces[0].cycle;
    // Stems 1..10 fold pairwise to a of 1..5. Branches fold 7..12 onto 1..6 and then pairwise to b
    // of 1..3. For example, cycle 3 gives a 2 and b 2, so index 2.
    int a = cyc % 10;
    if (a == 0) a = 10;
    if (a % 2) ++a;
    a /= 2;
    int b = cyc % 12;
    if (b == 0) b = 12;
    if (b > 6) b -= 6;
    if (b % 2) ++b;
    b /= 2;
    c.bureauIndex = static_cast<int16_t>(floorMod(a + b - 2, 5));
    c.bureau = chart_names::BureauNumbers[c.bureauIndex];
    // For example, hour branch 1 and M 3 give 0 + 11 = 11.
    c.douJun = static_cast<int16_t>(floorMod(floorMod(c.hourCycle % 12 - 1, 12) + floorMod(2 - M, 12), 12));
}

bool MTeravEx::AgeWithinDecades(int age) const {
    // Ages below the bureau come before the first decade and pass. Any other age needs a palace
    // whose ten-year span covers it.
    if (age < chart.bureau) return true;
    for (const TPalaceInfo& p : chart.palaces)
        if (p.decadeStartAge <= age && age < p.decadeStartAge + 10) return true;
    return false;
}

int16_t MTeravEx::XiaoXianPalace() const {
    static const int16_t start[4] = {2, 11, 8, 5};  // by triad: 亥卯未 丑, 申子辰 戌, 巳酉丑 未, 寅午戌 辰
    int s = start[(chart.lunarYearCycle % 12) % 4];
    // Steps follow chart.age. For example, year branch 1 starts at 11, and age 3 moves 2 steps, to
    // 1 for a male and to 9 otherwise.
    int steps = floorMod(chart.age - 1, 12);
    return static_cast<int16_t>(person.bMale ? floorMod(s + steps, 12) : floorMod(s - steps, 12));
}
