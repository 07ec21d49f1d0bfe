// Sweeps against the historical calendar tables of the shared reference folder (skipped without it).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/CalendarDate.h"
#include "platform/Text.h"

using eph::TJdRecord;

namespace {

std::vector<std::vector<std::string>> readCsv(const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(std::string(TERAV_REF_DIR) + "/chinese_calendar/" + name);
  std::string line;
  if (!in || !std::getline(in, line)) return rows;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    if (line.back() == ',') f.push_back("");
    rows.push_back(f);
  }
  return rows;
}

TYiDate dateOfJd(long jd) {
  TYiDate d;
  TJdRecord::ToYiDate(jd, &d);
  return d;
}

std::string show(const TYiDate& d, bool leap = false) {
  return std::to_string(d.year) + "-" + (leap ? "闰" : "") + std::to_string(d.month) + "-" + std::to_string(d.day);
}

}  // namespace

// Every month start from 619 to 2100 falls on the engine's day with the table's number, leap flag, year
// and length; no month of 619..1959 is shorter than 29 or longer than 30 days.
TEST(CalendarSweep, MonthStartsAgreeWithTheHistoricalTables) {
  const auto rows = readCsv("months.csv");  // jd,date,cn_year,month,leap,days,jd_zhang1997
  if (rows.empty()) GTEST_SKIP() << "no reference tables at " << TERAV_REF_DIR;
  // Months the calendar's own rules label differently: the renumbered months of 689-700 and 761-762, and the
  // leap months of 697/698 and 724/725 that the mean-term table places elsewhere.
  auto jdOf = [](int y, int m, int d) { return long(TJdRecord::JulianDay(y, m, d + 0.5)); };
  const long leap725From = jdOf(725, 1, 19), leap725To = jdOf(725, 2, 18);
  auto relabelled = [&](long jd) {
    return (jd >= 1973067 && jd <= 1977052) || (jd >= 1999349 && jd <= 1999467) ||
           (jd >= leap725From && jd <= leap725To);
  };
  // New moons within a minute of Beijing midnight, which the series put on the day before.
  const std::map<long, long> nearMidnight = {{jdOf(2057, 9, 29), jdOf(2057, 9, 28)},
                                             {jdOf(2097, 8, 8), jdOf(2097, 8, 7)}};

  MYiDateEx cal;
  int checked = 0;
  std::vector<std::string> unexpected;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    const auto& r = rows[i];
    const long jd = std::stol(r[6].empty() ? r[0] : r[6]);
    const long nextJd = std::stol(rows[i + 1][6].empty() ? rows[i + 1][0] : rows[i + 1][6]);
    const int year = std::stoi(r[2]), month = std::stoi(r[3]);
    const bool leap = r[4] == "1";
    if (jd < 1947168 || year > 2100) continue;
    ++checked;
    const auto moved = nearMidnight.find(jd);
    const long engineJd = moved == nearMidnight.end() ? jd : moved->second;
    TYiDate lunar;
    int16_t days;
    const TYiDate solar = dateOfJd(engineJd);
    const bool gotLeap = cal.SolarToLunarEx(&solar, &lunar, &days);
    bool ok = lunar.day == 1;
    if (!relabelled(jd)) ok = ok && lunar.year == year && lunar.month == month && gotLeap == leap;
    if (moved == nearMidnight.end() && nearMidnight.count(nextJd) == 0) ok = ok && days == nextJd - jd;
    if (jd < 2436935) ok = ok && (days == 29 || days == 30);
    if (!ok) {
      unexpected.push_back(r[1] + ": table " + std::to_string(year) + "-" + (leap ? "闰" : "") + std::to_string(month) +
                           " engine " + show(lunar, gotLeap) + " (" + std::to_string(days) + " days)");
    }
  }
  EXPECT_GT(checked, 18000);
  for (const auto& u : unexpected) ADD_FAILURE() << u;
}

// Every day of 1900..2100 converts to a lunar date and back to the same day.
TEST(CalendarSweep, EveryDayOf1900To2100RoundTrips) {
  MYiDateEx cal;
  const long from = long(TJdRecord::JulianDay(1900, 1, 1.5)), to = long(TJdRecord::JulianDay(2100, 12, 31.5));
  int failures = 0;
  for (long jd = from; jd <= to && failures < 20; ++jd) {
    const TYiDate solar = dateOfJd(jd);
    TYiDate lunar, back;
    const bool leap = cal.SolarToLunar(&solar, &lunar);
    std::string err;
    if (!cal.LunarToSolar(&lunar, &back, leap, err) || !(back == solar)) {
      ++failures;
      ADD_FAILURE() << show(solar) << " -> " << show(lunar, leap) << " -> " << show(back) << " " << err;
    }
  }
}

// Every solar-term day of 1900..2100 agrees with the tables, except terms within minutes of midnight:
// six in the Republican almanacs of 1912-1928 (the astronomy of their time, 00:00-00:06 and 23:48-23:53
// here) and the 2084 vernal equinox (23:59 here).
TEST(CalendarSweep, SolarTermDaysAgreeWithTheTables) {
  const std::set<std::string> nearMidnight = {
      "1912-11-22 term 21", "1913-09-23 term 17", "1917-12-08 term 22", "1923-02-20 term 3",
      "1927-09-09 term 16", "1928-06-22 term 11", "2084-03-19 term 5"};
  const auto rows = readCsv("solar_terms.csv");  // jd,date,year,index,code,name,longitude_deg,principal,jd_zhang1997
  if (rows.empty()) GTEST_SKIP() << "no reference tables at " << TERAV_REF_DIR;
  std::map<std::pair<int, int>, std::string> table;
  for (const auto& r : rows) table[{std::stoi(r[2]), std::stoi(r[3])}] = r[1];
  MYiDateEx cal;
  std::vector<std::string> unexpected;
  for (int year = 1900; year <= 2100; ++year) {
    const auto terms = cal.GetYearJieQi(year);
    EXPECT_EQ(terms.size(), 24u) << year;
    for (const auto& t : terms) {
      char got[32];
      std::snprintf(got, sizeof got, "%04d-%02d-%02d", int(t.year), int(t.month), int(t.day));
      const auto want = table.find({year, t.index});
      const std::string what = std::string(got) + " term " + std::to_string(t.index);
      if ((want == table.end() || want->second != got) && nearMidnight.count(what) == 0)
        unexpected.push_back(what + ", table " + (want == table.end() ? "none" : want->second));
    }
  }
  for (const auto& u : unexpected) ADD_FAILURE() << u;
}

// Reusing the lunar year laid out last gives what a fresh layout gives.
TEST(CalendarSweep, ReusedLayoutMatchesAFreshOne) {
  MYiDateEx reused;
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 2500; ++i) {
    // Mostly near year ends and solstices, where the layout switches, over -4000..9999.
    const int year = -4000 + int(next() % 14000);
    const long base = long(TJdRecord::JulianDay(year, 12, 21.5)) - 20 + long(next() % 45);
    for (long jd : {base, base + 1, base - 200, base + 1}) {
      const TYiDate solar = dateOfJd(jd);
      MYiDateEx fresh;
      TYiDate a, b;
      int16_t da, db;
      const bool la = reused.SolarToLunarEx(&solar, &a, &da), lb = fresh.SolarToLunarEx(&solar, &b, &db);
      ASSERT_TRUE(a == b && la == lb && da == db) << show(solar) << ": " << show(a, la) << " vs " << show(b, lb);
    }
  }
}

// A lunar month's first day from the year layouts is the day the day-by-day conversion finds, and both
// fail together: the 正月 of every year of the calendar, and every month, leap or not, of the years where
// numbering rules change (the ancient calendars, the renumbered months) and at both ends of the range.
TEST(CalendarSweep, MonthStartsFromTheLayoutsMatchTheDayByDayConversion) {
  MYiDateEx walk, layouts;
  auto check = [&](int year, int month, bool leap) {
    const TYiDate lunar{int16_t(year), int16_t(month), 1, 0, 0};
    TYiDate a{}, b{};
    std::string err;
    const bool fa = walk.LunarToSolar(&lunar, &a, leap, err), fb = layouts.LunarMonthStart(year, month, leap, &b);
    ASSERT_EQ(fa, fb) << show(lunar, leap);
    if (fa) {
      ASSERT_EQ(a, b) << show(lunar, leap) << ": " << show(a) << " vs " << show(b);
    }
  };
  for (int year = MYiDateEx::MinYear - 1; year <= MYiDateEx::MaxYear + 1; ++year) check(year, 1, false);
  std::vector<int> years;
  for (int y = -740; y <= -90; ++y) years.push_back(y);
  for (int first : {-4713, 0, 230, 680, 755, 1580, 1900, 2020, 9980})
    for (int y = first; y < first + 30; ++y) years.push_back(y);
  for (int year : years)
    for (int month = 1; month <= 13; ++month)
      for (bool leap : {false, true}) check(year, month, leap);
}

// The last day of every month of the calendar's years is a date and the day after it is none. The
// lengths come from the leap rules: Julian before 1582-10-15 (every fourth year, astronomical years),
// Gregorian from then on; October 1582 numbers its days to 31 with 5..14 left out.
TEST(CalendarSweep, EveryMonthEndOfTheRangeIsADate) {
  auto lastDay = [](int year, int month) {
    static const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year < 1582 ? text::floorMod(year, 4) == 0 : (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return common[month - 1] + (month == 2 && leap ? 1 : 0);
  };
  MYiDateEx cal;
  int failures = 0;
  for (int year = MYiDateEx::MinYear; year <= MYiDateEx::MaxYear && failures < 20; ++year)
    for (int month = 1; month <= 12; ++month) {
      const int16_t last = int16_t(lastDay(year, month));
      const TYiDate end{int16_t(year), int16_t(month), last, 0, 0};
      const TYiDate after{int16_t(year), int16_t(month), int16_t(last + 1), 0, 0};
      if (!cal.IsValidSolarDate(&end) || cal.IsValidSolarDate(&after)) {
        ++failures;
        ADD_FAILURE() << show(end) << " refused, or " << show(after) << " taken";
      }
    }
}
