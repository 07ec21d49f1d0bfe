// Casts with the kept solar-term moments and lunar-year layouts give exactly what fresh calendar work
// gives: 1,000 seeded births (solar and lunar, leap months, ancient and modern years, both ends of the
// calendar, every time basis and 23-hour rule) cast with the kept results off, while they are being kept,
// and from them. The decade timeline, which takes its lunar new years from the layouts, ends every span
// where the day-by-day conversion of the lunar new year puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "calendar/CalendarCache.h"
#include "chart/ChartEngine.h"
#include "platform/Format.h"
#include "tests/support/TempAppDir.h"

namespace {

TMlInfo SeededBirth(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TMlInfo p;
    p.name = "张三";
    p.addrName = "某地";
    p.bMale = static_cast<uint8_t>(pick(0, 1));
    // Most births in the last two centuries; the rest across the historical calendars (the ancient ones
    // among them) and at both ends of the calendar.
    const int era = pick(0, 19);
    p.date[0] = static_cast<int16_t>(era < 11   ? pick(1900, 2100)
                                     : era < 16 ? pick(-1500, 3000)
                                     : era < 18 ? pick(-760, -90)
                                     : era < 19 ? pick(-4713, -4680)
                                                : pick(9880, 9999));
    p.date[1] = static_cast<int16_t>(pick(1, 12));
    p.date[2] = static_cast<int16_t>(pick(1, 31));  // some do not exist: the refusals must agree too
    p.date[3] = static_cast<int16_t>(pick(0, 23));
    p.date[4] = static_cast<int16_t>(pick(0, 59));
    p.bLunar = static_cast<uint8_t>(pick(0, 1));
    p.bLeap = static_cast<uint8_t>(p.bLunar && pick(0, 9) == 0);
    p.fLong = static_cast<float>(pick(7300, 13500) / 100.0);
    return p;
}

struct CastResult {
    bool ok = false;
    std::string error;
    TChartData chart;
    TYiDate solar, lunar, entered;
    double birthJd = 0, middleTermJd = 0, prevJieJd = 0, nextJieJd = 0;
    int chartMonth = 0, luckAge = 0, luckMinutes = 0, birthTermYear = 0, leap = 0;
    TStarInfo stars[31];
    std::vector<TJieQiTime> yearTerms;
    TPeriodLevel decades;

    bool operator==(const CastResult& o) const {
        auto sameTerms = [](const TJieQiTime& a, const TJieQiTime& b) {
            return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
                   a.minute == b.minute && a.index == b.index;
        };
        auto sameCells = [](const TPeriodCell& a, const TPeriodCell& b) {
            return a.kind == b.kind && a.label == b.label && a.startJd == b.startJd && a.endJd == b.endJd &&
                   a.lunarYear == b.lunarYear && a.span == b.span && a.startAge == b.startAge && a.endAge == b.endAge;
        };
        return ok == o.ok && error == o.error && chart == o.chart && solar == o.solar && lunar == o.lunar &&
               decades.cellCount == o.decades.cellCount &&
               std::equal(decades.cells, decades.cells + 13, o.decades.cells, sameCells) &&
               entered == o.entered && birthJd == o.birthJd && middleTermJd == o.middleTermJd &&
               prevJieJd == o.prevJieJd && nextJieJd == o.nextJieJd && chartMonth == o.chartMonth &&
               luckAge == o.luckAge && luckMinutes == o.luckMinutes && birthTermYear == o.birthTermYear &&
               leap == o.leap && std::equal(stars, stars + 31, o.stars) &&
               std::equal(yearTerms.begin(), yearTerms.end(), o.yearTerms.begin(), o.yearTerms.end(), sameTerms);
    }
};

CastResult CastOnce(const TMlInfo& p) {
    MTeravEx e;  // a fresh engine each time: nothing is reused but what the process keeps
    CastResult r;
    r.ok = e.Cast(&p);
    r.error = e.lastError;
    r.chart = e.chart;
    r.solar = e.solarDate;
    r.lunar = e.lunarDate;
    r.entered = e.enteredDate;
    r.birthJd = e.birthJd;
    r.middleTermJd = e.middleTermJd;
    r.prevJieJd = e.prevJieJd;
    r.nextJieJd = e.nextJieJd;
    r.chartMonth = e.chartMonth;
    r.luckAge = e.luckAge;
    r.luckMinutes = e.luckMinutes;
    r.birthTermYear = e.birthTermYear;
    r.leap = e.person.bLeap;
    std::copy(e.stars, e.stars + 31, r.stars);
    r.yearTerms = e.calendar.GetYearJieQi(p.date[0]);  // a script's calendar call
    r.decades = e.periodGrid[0];
    return r;
}

// One hour before 00:00 of the lunar new year, the day found day by day (the calendar's end where the
// year has none), and the spans' ends from it as the timeline sets them.
void ExpectDecadeEndsOfTheDayByDayConversion(const CastResult& r, const std::string& what) {
    MYiDateEx cal;
    TYiDate last{9999, 12, 31, 0, 0};
    const double calendarEnd = cal.DateToJd(&last) + 1.0;
    // The first day of 正月 the calendar has (its day 12 in -721, day 1 in every other year), by the
    // day-by-day conversion.
    auto newYearEve = [&](int year) {
        if (year > MYiDateEx::MaxYear) return calendarEnd;
        for (int day = 1; day <= 30; ++day) {
            TYiDate lunar{static_cast<int16_t>(year), 1, static_cast<int16_t>(day), 0, 0}, solar{};
            std::string err;
            if (cal.LunarToSolar(&lunar, &solar, false, err)) return cal.DateToJd(&solar) - 1.0 / 24.0;
        }
        return calendarEnd;
    };
    const TPeriodCell* c = r.decades.cells;
    EXPECT_EQ(c[0].endJd, std::max(c[0].startJd, newYearEve(r.lunar.year + r.chart.bureau - 1))) << what;
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(c[n].endJd, std::max(c[n].startJd, newYearEve(c[n].lunarYear + 10))) << what << ", span " << n;
}

TEST(KeptCalendar, ThousandSeededCastsMatchFreshCalendarWork) {
    TempAppDir home;
    // Four option sets: the time basis, the 23-hour rule and the luck-start method use the calendar.
    const char* options[] = {"idate=0\r\nzishi=0\r\niYunLi=0\r\n", "idate=1\r\nzishi=1\r\niYunLi=1\r\nrun=2\r\n",
                             "idate=2\r\nzishi=2\r\niYunLi=2\r\nrun=1\r\n", "idate=1\r\nzishi=3\r\niYunLi=3\r\n"};
    std::mt19937 rng(20240611);
    int refused = 0;
    for (int set = 0; set < 4; ++set) {
        home.writeFile("dat/set.ini", std::string("[terav]\r\n") + options[set]);
        for (int i = 0; i < 250; ++i) {
            const TMlInfo p = SeededBirth(rng);
            calendar_cache::SetEnabled(false);
            const CastResult fresh = CastOnce(p);
            calendar_cache::SetEnabled(true);
            const CastResult keeping = CastOnce(p);  // computes and keeps what is missing
            const CastResult kept = CastOnce(p);     // from what is kept
            const std::string what = strfmt("set %d birth %d: %d-%d-%d %d:%d lunar %d leap %d", set, i, p.date[0],
                                            p.date[1], p.date[2], p.date[3], p.date[4], p.bLunar, p.bLeap);
            EXPECT_TRUE(fresh == keeping) << what;
            EXPECT_TRUE(fresh == kept) << what;
            if (fresh.ok) ExpectDecadeEndsOfTheDayByDayConversion(fresh, what);
            refused += fresh.ok ? 0 : 1;
        }
    }
    // The refusals are part of the comparison, but most births must have been cast.
    EXPECT_LT(refused, 200);
    calendar_cache::SetEnabled(true);
}

}  // namespace
