/*
 * Checks the lunar calculator: the low-precision new-moon and solar-term formulas, which method
 * TermOrNewMoonDay picks for a day, how the shared correction digits expand, how LayoutLunarYear
 * numbers months and places leap months, and the era names. Days count from JD 2451545 throughout.
 * Several tests rebuild the expected day with their own index arithmetic, so a constant changed in
 * the calculator must be matched here. CustomDigits swaps in uniform correction strings so a
 * corrected day can be told apart from an uncorrected one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "calendar/Ephemeris.h"
#include "calendar/LunarYear.h"
#include "calendar/CalendarDate.h"

using namespace eph;

namespace {

// Day number of the date's noon counted from JD 2451545, so dayOf(2000, 1, 1) is 0.
int dayOf(int y, int m, int d) { return int(TJdRecord::JulianDay(y, m, d + 0.5) - 2451545); }

// A LunarCalc whose correction strings are the test's own.
struct CustomDigits : LunarCalc {
  std::string moon, term;
  // The base's pointers aim at this object's own members, so every correction it reads is the
  // repeated test digit for as long as the object lives.
  CustomDigits(char digit, size_t moonLen, size_t termLen) : moon(moonLen, digit), term(termLen, digit) {
    newMoonCorr = &moon;
    termCorr = &term;
  }
};

}  // namespace

TEST(Lunar, LowPrecisionFormulas) {
  struct Case {
    double got, want;
  } cases[] = {
      {LunarCalc::NewMoonLow(0), 5.588743},                     // 2000-01-07 02:07:47
      {LunarCalc::NewMoonLow(298 * 2 * Pi), 8805.811629},       // 2024-02-10 07:28:45
      {LunarCalc::NewMoonLow(-16000 * 2 * Pi), -472484.255324},  // 706-05-17
      {LunarCalc::TermLow(0), -286.097396},                     // 1999-03-21 09:39:45
      {LunarCalc::TermLow(42 * Pi / 12), 355.396058},           // 2000-12-21 21:30:19
      {LunarCalc::TermLow(618 * Pi / 12), 9121.216934},         // 2024-12-21 17:12:23
      {LunarCalc::TermLow(45 * Pi / 12), 399.602356},           // 2001-02-04 02:27:23
  };
  // A tolerance of 1e-6 day is under a tenth of a second; the wanted value is streamed so a
  // failure names its case.
  for (const auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-6) << c.want;
}

TEST(Lunar, MeanHistoricalTables) {
  MYiDateEx cal;
  struct Case {
    int d;
    TEventKind kind;
    int want;
  } cases[] = {
      {dayOf(100, 1, 1), TEventKind::NewMoon, dayOf(99, 12, 31)},
      {dayOf(100, 1, 1), TEventKind::Term, dayOf(99, 12, 25)},
      {dayOf(-103, 1, 22), TEventKind::NewMoon, dayOf(-103, 1, 24)},  // JD 1683460 moved to 1683461
      {dayOf(500, 7, 1), TEventKind::NewMoon, dayOf(500, 7, 12)},
      {dayOf(500, 7, 1), TEventKind::Term, dayOf(500, 7, 5)},
      {dayOf(618, 12, 1), TEventKind::NewMoon, dayOf(618, 11, 23)},
      {dayOf(1644, 12, 31), TEventKind::Term, dayOf(1645, 1, 5)},
  };
  // The event found may lie before or after d: 100-01-01 gives the new moon of 99-12-31, while
  // 500-07-01 gives the one of 500-07-12.
  for (const auto& c : cases) EXPECT_EQ(cal.TermOrNewMoonDay(c.d, c.kind), c.want) << c.d;
}

TEST(Lunar, EraBoundariesPickTheMethod) {
  // With every digit '1', a day in the corrected range lands one day after the low formula, while
  // the mean tables and the full method ignore the digits.
  CustomDigits ones('1', LunarCalc::NewMoonCorrLength, LunarCalc::TermCorrLength);
  const double j2000 = 2451545;
  // Lunations count from JD 2451551, and the +14 days pick the one whose moment lies near jd; at
  // JD 2436935 the index is floor(-14602 / 29.5306) = -495. The index times 2π is the elongation,
  // and FloorInt(x + 0.5) rounds to the nearest day.
  auto lowMoon = [](double jd) {
    return FloorInt(LunarCalc::NewMoonLow(std::floor((jd + 14 - 2451551) / 29.5306) * 2 * Pi) + 0.5);
  };
  // Terms step 24 times a year from JD 2451259 with a +7 day shift, each step π/12 of longitude;
  // at JD 2436935 the index is floor(-14317 / 365.2422 × 24) = -941.
  auto lowTerm = [](double jd) {
    return FloorInt(LunarCalc::TermLow(std::floor((jd + 7 - 2451259) / 365.2422 * 24) * Pi / 12) + 0.5);
  };
  auto highMoon = [](double jd) {
    return FloorInt(LunarCalc::NewMoonHigh(std::floor((jd + 14 - 2451551) / 29.5306) * 2 * Pi) + 0.5);
  };
  auto highTerm = [](double jd) {
    return FloorInt(LunarCalc::TermHigh(std::floor((jd + 7 - 2451259) / 365.2422 * 24) * Pi / 12) + 0.5);
  };
  // Takes the cycle start epoch + step × n for jd + 14, rounds it to a day and moves it to the
  // J2000 count. Terms pass jd − 7, which turns the +14 into +7.
  auto meanMoon = [](double jd, double epoch, double step) {
    return FloorInt(std::floor(epoch + step * std::floor((jd + 14 - epoch) / step) + 0.5) - 2451545);
  };

  // 1960-01-01 12:00 (JD 2436935) for both kinds.
  EXPECT_EQ(ones.TermOrNewMoonDay(2436935 - 0.01 - j2000, TEventKind::NewMoon), lowMoon(2436935 - 0.01) + 1);
  // From JD 2436935 on, the full solver answers and the digits no longer count.
  EXPECT_EQ(ones.TermOrNewMoonDay(2436935 - j2000, TEventKind::NewMoon), highMoon(2436935));
  EXPECT_EQ(ones.TermOrNewMoonDay(2436935 - 0.01 - j2000, TEventKind::Term), lowTerm(2436935 - 0.01) + 1);
  EXPECT_EQ(ones.TermOrNewMoonDay(2436935 - j2000, TEventKind::Term), highTerm(2436935));
  // New moons: corrected from JD 1947154 (619-01-07), mean tables from JD 1457684.231017 (-722-12-03).
  EXPECT_EQ(ones.TermOrNewMoonDay(1947154 - j2000, TEventKind::NewMoon), lowMoon(1947154) + 1);
  // A tenth of a day before the corrected range, the new-moon mean table with epoch 1939135.6753
  // answers.
  EXPECT_EQ(ones.TermOrNewMoonDay(1947153.9 - j2000, TEventKind::NewMoon),
            meanMoon(1947153.9, 1939135.6753, 29.5306));
  EXPECT_EQ(ones.TermOrNewMoonDay(1457684.231017 - j2000, TEventKind::NewMoon),
            meanMoon(1457684.231017, 1457698.231017, 29.53067166));
  // Before the earliest mean table, the full solver answers again.
  EXPECT_EQ(ones.TermOrNewMoonDay(1457684.2 - j2000, TEventKind::NewMoon), highMoon(1457684.2));
  // Terms: corrected from JD 2322140.76 (1645-09-14), mean tables from JD 1640643.479938 (-221-11-02).
  EXPECT_EQ(ones.TermOrNewMoonDay(2322140.76 - j2000, TEventKind::Term), lowTerm(2322140.76) + 1);
  EXPECT_EQ(ones.TermOrNewMoonDay(2322140.7 - j2000, TEventKind::Term),
            meanMoon(2322140.7 - 7, 2188621.191481, 15.218437494));
  EXPECT_EQ(ones.TermOrNewMoonDay(1640643.4 - j2000, TEventKind::Term), highTerm(1640643.4));
}

TEST(Lunar, DigitPositionsAtTheEndsAndPastThem) {
  // Positions 0 and the last used ones read their digit; a short string reads as no correction.
  CustomDigits ones('1', LunarCalc::NewMoonCorrLength, LunarCalc::TermCorrLength);
  CustomDigits none('1', 10, 10);
  // These are the last indices before JD 2436935: (2436935 − 1947154) / 29.5306 ≈ 16585.4 and
  // (2436935 − 2322140.76) / 15.2184 ≈ 7543.2. The extra day keeps rounding error from dropping
  // floor to the index below.
  const double lastMoonJd = 1947154 + 16585 * 29.5306 + 1, lastTermJd = 2322140.76 + 7543 * 365.2422 / 24 + 1;
  // Past JD 2436935 the full solver would answer and the digits would never be read.
  ASSERT_LT(lastMoonJd, 2436935);
  ASSERT_LT(lastTermJd, 2436935);
  EXPECT_EQ(std::floor((lastMoonJd - 1947154) / 29.5306), 16585);
  EXPECT_EQ(std::floor((lastTermJd - 2322140.76) / 365.2422 * 24), 7543);
  const int moonLow = FloorInt(LunarCalc::NewMoonLow(std::floor((lastMoonJd + 14 - 2451551) / 29.5306) * 2 * Pi) + 0.5);
  EXPECT_EQ(ones.TermOrNewMoonDay(lastMoonJd - 2451545, TEventKind::NewMoon), moonLow + 1);
  // With strings 10 long, index 16585 lies past their end, so the low day comes back unchanged.
  EXPECT_EQ(none.TermOrNewMoonDay(lastMoonJd - 2451545, TEventKind::NewMoon), moonLow);
  const int termLow = FloorInt(LunarCalc::TermLow(std::floor((lastTermJd + 7 - 2451259) / 365.2422 * 24) * Pi / 12) + 0.5);
  EXPECT_EQ(ones.TermOrNewMoonDay(lastTermJd - 2451545, TEventKind::Term), termLow + 1);
  EXPECT_EQ(none.TermOrNewMoonDay(lastTermJd - 2451545, TEventKind::Term), termLow);
}

TEST(Lunar, NearMidnightMomentsAreRecomputedWithTheFullSolver) {
  // Over 1960..2100, a low-precision moment inside the margin (20 minutes for terms, 30 for new moons)
  // takes the full solver; one outside it keeps the low-precision moment.
  int inside = 0, outside = 0;
  auto check = [&](double low, double full, double got, double margin) {
    // Day numbers are noon-based, so adding 0.5 makes the fraction count from midnight; edge is
    // the distance in seconds to the nearer midnight.
    const double s = (low + 0.5 - std::floor(low + 0.5)) * 86400;
    const double edge = std::fmin(s, 86400 - s);
    // Moments inside the margin must equal the full result exactly, and moments up to 15 minutes
    // beyond it must keep the low one. Farther moments are not checked.
    if (edge < margin) {
      EXPECT_EQ(got, full);
      ++inside;
    } else if (edge < margin + 900) {
      EXPECT_EQ(got, low);
      ++outside;
    }
  };
  // Term indices -960..2399 span about 1959 to 2099 from the 1999 equinox; the lunations
  // -495..1244 below cover the same years.
  for (int k = -960; k < 2400; ++k) {
    const double W = k * Pi / 12;
    double t = SolveSunLongitudeLow(W) * 36525;
    // Centuries become days, DeltaTDays is subtracted and eight hours are added. The full moment
    // reuses this DeltaTDays, and EXPECT_EQ on doubles needs bit-identical results.
    t = t - DeltaTDays(t) + 8.0 / 24;
    check(t, SolveSunLongitude(W) * 36525 - DeltaTDays(t) + 8.0 / 24, LunarCalc::TermHigh(W), 1200);
  }
  for (int k = -495; k < 1245; ++k) {
    const double W = k * 2 * Pi;
    double t = SolveElongationLow(W) * 36525;
    t = t - DeltaTDays(t) + 8.0 / 24;
    check(t, SolveElongation(W) * 36525 - DeltaTDays(t) + 8.0 / 24, LunarCalc::NewMoonHigh(W), 1800);
  }
  EXPECT_GT(inside, 50);
  EXPECT_GT(outside, 50);
}

TEST(Lunar, CorrectionDigitsUnpackOncePerProcess) {
  EXPECT_EQ(LunarCalc::ExpandCorrections("Fk"), std::string(10, '0') + "01");
  EXPECT_EQ(LunarCalc::ExpandCorrections("2A1"), "2" + std::string(60, '0') + "1");
  EXPECT_EQ(LunarCalc::ExpandCorrections("hJ2a"), "001001" "00" "2" "0000000001");
  EXPECT_EQ(ReplaceAll("x0x0x", "x", "ab"), "ab0ab0ab");

  MYiDateEx a, b;
  ASSERT_NE(a.newMoonCorr, nullptr);
  // Equal pointers show that every MYiDateEx reads the same expanded copy.
  EXPECT_EQ(a.newMoonCorr, b.newMoonCorr);  // one shared expansion
  EXPECT_EQ(a.termCorr, b.termCorr);
  const std::string& moon = *a.newMoonCorr;
  const std::string& term = *a.termCorr;
  ASSERT_EQ(moon.size(), 16598u);
  ASSERT_EQ(term.size(), 7567u);
  // Only 0, 1 and 2 may appear, and the digit counts pin the table's content.
  EXPECT_EQ(moon.find_first_not_of("012"), std::string::npos);
  EXPECT_EQ(term.find_first_not_of("012"), std::string::npos);
  auto count = [](const std::string& s, char c) { return std::count(s.begin(), s.end(), c); };
  EXPECT_EQ(count(moon, '1'), 1699);
  EXPECT_EQ(count(moon, '2'), 203);
  EXPECT_EQ(count(term, '1'), 104);
  EXPECT_EQ(count(term, '2'), 148);
}

TEST(Lunar, LeapMonthsOfModernYears) {
  struct Case {
    int y, m, d;  // first day of the leap month
    int number, days;
  } cases[] = {
      {2017, 7, 23, 6, 30}, {2020, 5, 23, 4, 29}, {2023, 3, 22, 2, 29}, {2033, 12, 22, 11, 29},
      {1987, 7, 26, 6, 29}, {1995, 9, 25, 8, 29}, {2006, 8, 24, 7, 29},
  };
  MYiDateEx cal;
  for (const auto& c : cases) {
    cal.LayoutLunarYear(dayOf(c.y, c.m, c.d));
    // A leapIndex of 0 means no leap month; index 0 cannot be one, since a leap month repeats the
    // number of the month before it.
    ASSERT_NE(cal.leapIndex, 0) << c.y;
    EXPECT_EQ(cal.newMoonDay[cal.leapIndex], dayOf(c.y, c.m, c.d)) << c.y;
    EXPECT_EQ(cal.monthNo[cal.leapIndex], c.number) << c.y;
    EXPECT_EQ(cal.monthNo[cal.leapIndex - 1], c.number) << c.y;  // repeats the month before
    EXPECT_EQ(cal.monthDays[cal.leapIndex], c.days) << c.y;
  }
}

TEST(Lunar, YearWithoutThirteenMonthsNumbersFromTheSolsticeMonth) {
  MYiDateEx cal;
  cal.LayoutLunarYear(dayOf(2024, 6, 1));
  EXPECT_EQ(cal.leapIndex, 0);
  // Fourteen new moons run from the month holding the solstice at termDay[0] past the next
  // solstice at termDay[24], so the numbering opens with 11 and closes with 12 again.
  EXPECT_GT(cal.newMoonDay[13], cal.termDay[24]);
  const int want[14] = {11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(cal.monthNo[i], want[i]) << i;
  EXPECT_EQ(cal.termDay[0], dayOf(2023, 12, 22));
  EXPECT_EQ(cal.termDay[24], dayOf(2024, 12, 21));
  EXPECT_EQ(cal.newMoonDay[2], dayOf(2024, 2, 10));
}

TEST(Lunar, AncientRulesBefore103BC) {
  MYiDateEx cal;
  // The solstice year opening -104: numbered by the rule from -220, thirteenth month numbered 10.
  cal.LayoutLunarYear(dayOf(-104, 6, 1));
  // This year has thirteen months but no leap index, and its extra month takes the number 10 a
  // second time.
  EXPECT_EQ(cal.leapIndex, 0);
  int tens = 0;
  for (int i = 0; i < 13; ++i) tens += cal.monthNo[i] == 10;
  EXPECT_EQ(tens, 2);
  // From the solstice opening -103 the leap-month rule applies.
  cal.LayoutLunarYear(dayOf(-98, 6, 1));
  EXPECT_NE(cal.leapIndex, 0);
  EXPECT_EQ(cal.monthNo[cal.leapIndex], 3);
  // Before -220 the thirteenth month is numbered 13.
  bool seen13 = false;
  // The loop stops once a month numbered 13 appears, and each year checked must still report no
  // leap index.
  for (int y = -480; y < -400 && !seen13; ++y) {
    cal.LayoutLunarYear(dayOf(y, 6, 1));
    EXPECT_EQ(cal.leapIndex, 0);
    for (int i = 0; i < 14; ++i) seen13 |= cal.monthNo[i] == 13;
  }
  EXPECT_TRUE(seen13);
}

TEST(Lunar, EraNames) {
  EXPECT_EQ(CalendarBase::EraNames(2024), "[当代] 中国  公历纪元2024年");
  EXPECT_EQ(CalendarBase::EraNames(1912), "[近、现代] 中华民国  民国1年");
  EXPECT_EQ(CalendarBase::EraNames(1948), "[近、现代] 中华民国  民国37年");
  EXPECT_EQ(CalendarBase::EraNames(-2070), "");
  EXPECT_EQ(CalendarBase::EraNames(-2069), "[夏] 禹至桀  夏1年");
  EXPECT_EQ(CalendarBase::EraNames(1911), "[清] 溥仪  宣统3年");
  EXPECT_EQ(CalendarBase::EraNames(-139), "[西汉] 武帝 刘彻 建元1年");
  // Concurrent courts, joined in table order; an era carried on by the next ruler continues its count.
  EXPECT_EQ(CalendarBase::EraNames(-721), "[东周] 平王 宜臼 周平王51年；[鲁] 隐公 息姑 鲁隐公1年");
  EXPECT_NE(CalendarBase::EraNames(230).find("；"), std::string::npos);
  EXPECT_NE(CalendarBase::EraNames(942).find("天福7年"), std::string::npos);
  // Every seventh year from -2069 to 9999 must yield an era name.
  for (int y = -2069; y <= 9999; y += 7) ASSERT_FALSE(CalendarBase::EraNames(y).empty()) << y;
}
