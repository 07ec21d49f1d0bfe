/*
 * Tests the ephemeris layer: Julian-day conversion across the 1582 calendar switch, rounding to
 * the minute, ΔT, angle and nutation helpers, the Earth and Moon series tables and their
 * truncation, and the solvers for solar terms and new moons against published Beijing times. The
 * helpers in the anonymous namespace rebuild what the engine does so the tests can compare with
 * it. beijingJd turns a solver's moment into a Beijing Julian day, and minutesOff measures the gap
 * to a published minute. fnv1a pins the exact bits of the tables. earthWithCounts and
 * moonWithCounts re-sum the series with chosen term counts, which the tests compare for exact
 * equality with EarthSeries and MoonSeries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "calendar/Ephemeris.h"
#include "calendar/CalendarDate.h"

using namespace eph;

namespace {

// Expected calendar fields, compared one by one by expectRecord.
struct YMDHMS {
  int y, m, d, h, mi, s;
};

// Each field gets its own EXPECT_EQ, so a failure names the field that differs rather than the
// whole record.
void expectRecord(const TJdRecord& r, const YMDHMS& e) {
  EXPECT_EQ(r.year, e.y);
  EXPECT_EQ(r.month, e.m);
  EXPECT_EQ(r.day, e.d);
  EXPECT_EQ(r.hour, e.h);
  EXPECT_EQ(r.minute, e.mi);
  EXPECT_EQ(r.second, e.s);
}

// Beijing-time Julian day of a moment T (centuries of dynamical time), as the calendar object does it.
double beijingJd(double T) { return T * 36525 + 2451545 + 1.0 / 3 - DeltaTDays(T * 36525); }

// Minutes between a moment (rounded to the minute like every shown time) and a published minute.
double minutesOff(double jd, int y, int m, int d, int h, int mi) {
  // ToYiDate rounds to the minute, so the computed moment is compared at the same resolution as
  // the published time.
  TYiDate got;
  TJdRecord::ToYiDate(jd, &got);
  // Both sides are rebuilt as Julian days from day, hour and minute alone; the difference in days
  // times 1440 gives minutes, so one minute off reads as 1.0.
  const double a = TJdRecord::JulianDay(got.year, got.month, got.day + (got.hour + got.minute / 60.0) / 24);
  const double b = TJdRecord::JulianDay(y, m, d + (h + mi / 60.0) / 24);
  return (a - b) * 1440;
}

// 64-bit FNV-1a over the raw bytes of each double, taken with memcpy in memory order, so any
// change to a single bit of the table changes the hash.
uint64_t fnv1a(const double* v, int n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < n; ++i) {
    unsigned char b[8];
    std::memcpy(b, &v[i], 8);
    for (unsigned char c : b) h = (h ^ c) * 0x100000001b3ull;
  }
  return h;
}

// Sums the series with explicit term counts per sub-series, to check the engine's selection.
double earthWithCounts(double T, const int counts[6]) {
  // The Earth series runs in millennia, so T in centuries is divided by 10.
  const double tau = T / 10;
  double total = 0, tk = 1;
  int s = 0;
  for (int k = 0; k < 6; ++k) {
    double sum = 0;
    for (int i = 0; i < counts[k]; ++i) {
      // Each term is three numbers A, B, C, contributing A·cos(B + C·tau).
      const double* t = EarthSeriesTable + s + 3 * i;
      sum += t[0] * std::cos(t[1] + t[2] * tau);
    }
    // Sub-series k is weighted by tau to the power k, which tk accumulates.
    total += sum * tk;
    tk *= tau;
    // The offset advances by the full length of sub-series k, not by counts[k], so a truncated sum
    // still starts the next sub-series at its first term.
    s += EarthSeriesTerms[k] * 3;
  }
  // Table amplitudes are in units of 1e-10 radian. The trailing polynomial is in arcseconds, so it
  // is divided by ArcsecPerRad.
  return total / 1e10 + (-0.0728 - 2.7702 * tau - 1.1019 * tau * tau - 0.0996 * tau * tau * tau) / ArcsecPerRad;
}

double moonWithCounts(double T, const int counts[4]) {
  const double T2 = T * T, T3 = T2 * T, T4 = T3 * T, T5 = T4 * T;
  // The mean-longitude polynomial is in radians and is scaled to arcseconds, so it can be added to
  // the arcsecond precession terms. The whole sum goes back to radians at the end.
  double v = (3.81034409 + 8399.684730072 * T - 3.319e-5 * T2 + 3.11e-8 * T3 - 2.033e-10 * T4) * ArcsecPerRad +
             5028.792262 * T + 1.1124406 * T2 + 0.00007699 * T3 - 0.000023479 * T4 - 0.0000000178 * T5;
  double tk = 1;
  int s = 0;
  for (int k = 0; k < 4; ++k) {
    double sum = 0;
    for (int i = 0; i < counts[k]; ++i) {
      // Each Moon term is six numbers: amplitude, then a phase polynomial in T whose T², T³ and T⁴
      // coefficients are stored scaled by 1e4, 1e8 and 1e8.
      const double* t = MoonSeriesTable + s + 6 * i;
      sum += t[0] * std::cos(t[1] + t[2] * T + t[3] * T2 * 1e-4 + t[4] * T3 * 1e-8 + t[5] * T4 * 1e-8);
    }
    v += sum * tk;
    tk *= T;
    // MoonSeriesCounts is in numbers, not terms, so it is added directly, unlike the ×3 in the
    // Earth loop.
    s += MoonSeriesCounts[k];
  }
  return v / ArcsecPerRad;
}

}  // namespace

// Pi is the shortened 3.14159265, and the expected ArcsecPerRad equals 648000 divided by that
// value rather than by full-precision pi.
TEST(Ephemeris, ConstantsUseTheNineDigitPi) {
  EXPECT_EQ(Pi, 3.14159265);
  EXPECT_NEAR(ArcsecPerRad, 206264.8064827883, 1e-9);
  EXPECT_EQ(TwoPi, 2 * Pi);
}

// A fractional day selects the time of day: 1.5 is noon, so 2000-01-01.5 is Julian day 2451545.
// The day 1582-10-10 lies in the gap and is read as Gregorian, giving Oct 20.
TEST(Ephemeris, JulianDayAcrossTheCalendarSwitch) {
  struct Case {
    int y, m;
    double d, jd;
  } cases[] = {
      {2000, 1, 1.5, 2451545.0}, {-4712, 1, 1.5, 0.0},     {0, 1, 1.5, 1721058.0},
      {1582, 10, 15, 2299160.5}, {1582, 10, 4, 2299159.5}, {1582, 10, 10, 2299165.5},  // = Gregorian 10-20
      {-4713, 1, 1.5, -365.0},  // -4713 is a common year
  };
  for (const auto& c : cases) EXPECT_EQ(TJdRecord::JulianDay(c.y, c.m, c.d), c.jd) << c.y << "-" << c.m;

  struct Back {
    double jd;
    YMDHMS r;
  } backs[] = {
      {2299160.5, {1582, 10, 15, 0, 0, 0}},
      {0.0, {-4712, 1, 1, 12, 0, 0}},
      {-0.5, {-4712, 1, 1, 0, 0, 0}},
      {-365.0, {-4713, 1, 1, 12, 0, 0}},
      {-366.0, {-4714, 12, 31, 12, 0, 0}},
  };
  // Going back, Julian day −366 lands on −4714-12-31 noon, because −4713 is a common year.
  for (const auto& b : backs) expectRecord(TJdRecord::FromJulianDay(b.jd), b.r);
}

TEST(Ephemeris, DayRoundTripOverCenturiesAndThe1582Gap) {
  // Every noon from -4712 to 2100 (in steps) and every day around the switch reads back unchanged.
  auto check = [](double jd) {
    const TJdRecord r = TJdRecord::FromJulianDay(jd);
    // Whole Julian days are noons, so the day is rebuilt with +0.5 and must match exactly.
    ASSERT_EQ(TJdRecord::JulianDay(r.year, r.month, r.day + 0.5), jd);
  };
  for (double jd = 0; jd < 2488070; jd += 37) check(jd);
  for (double jd = 2299100; jd < 2299200; jd += 1) check(jd);
  // The day after Julian 1582-10-04 must be Gregorian 10-15.
  const TJdRecord after = TJdRecord::FromJulianDay(TJdRecord::JulianDay(1582, 10, 4.5) + 1);
  EXPECT_EQ(after.month * 100 + after.day, 1015);
}

// ToYiDate rounds to the nearest minute and carries into the hour, day, month and year. It also
// carries across the 1582 gap: 10-04 23:59:40 becomes 10-15 00:00.
TEST(Ephemeris, RoundingToTheMinute) {
  struct Case {
    double jd;
    int y, m, d, h, mi;
  } cases[] = {
      {2451545 + 30.4 / 86400, 2000, 1, 1, 12, 0},   // :30 is dropped
      {2451545 + 31.5 / 86400, 2000, 1, 1, 12, 1},   // :31 carries
      {2451545 + 31.0 / 86400, 2000, 1, 1, 12, 0},   // reads back as :30 in double arithmetic
      {TJdRecord::JulianDay(2023, 12, 31 + (23 * 3600 + 59 * 60 + 45) / 86400.0), 2024, 1, 1, 0, 0},
      {TJdRecord::JulianDay(2024, 2, 28 + (23 * 3600 + 59 * 60 + 50) / 86400.0), 2024, 2, 29, 0, 0},
      {TJdRecord::JulianDay(1582, 10, 4 + (23 * 3600 + 59 * 60 + 40) / 86400.0), 1582, 10, 15, 0, 0},
  };
  for (const auto& c : cases) {
    TYiDate out;
    TJdRecord::ToYiDate(c.jd, &out);
    EXPECT_EQ(out, (TYiDate{int16_t(c.y), int16_t(c.m), int16_t(c.d), int16_t(c.h), int16_t(c.mi)}))
        << out.year << "-" << out.month << "-" << out.day << " " << out.hour << ":" << out.minute;
  }
  // A default TJdRecord is J2000 noon, and ToJulianDay counts its seconds field.
  TJdRecord r;  // 2000-01-01 12:00:00 by construction
  EXPECT_EQ(r.ToJulianDay(), 2451545.0);
  r.second = 1;
  EXPECT_EQ(r.ToJulianDay(), 2451545.0 + 1.0 / 86400);
}

// DeltaTSeconds takes a decimal year. The tight tolerances from 1900 to 2015 pin tabulated rows,
// while the looser ones cover blends and extrapolation.
TEST(Ephemeris, DeltaTRowsBlendAndExtrapolation) {
  struct Case {
    double y, dt, tol;
  } cases[] = {
      {-4713, 136556.305, 1e-3}, {-4000, 108371.7, 1e-9}, {-500, 17201.0, 1e-9}, {0, 10583.712, 1e-3},
      {1000, 1573.459, 1e-3},    {1645, 57.617, 1e-3},    {1900, -2.3, 1e-12},  {1960, 33.2, 1e-12},
      {2000, 63.87, 1e-12},      {2005, 64.7, 1e-12},     {2014.999, 68.7, 1e-2}, {2015, 69.0, 1e-12},
      {2024, 82.731, 1e-3},      {2100, 218.708, 1e-3},   {2115, 249.778, 1e-3}, {2116, 251.61, 1e-2},
      {9999, 207357.73, 1e-2},
  };
  for (const auto& c : cases) EXPECT_NEAR(DeltaTSeconds(c.y), c.dt, c.tol) << c.y;
  EXPECT_DOUBLE_EQ(DeltaTDays(0), DeltaTSeconds(2000) / 86400);
  // DeltaTDays takes days from J2000: 365.2425×24 days is 24 Gregorian years, so it must equal
  // DeltaTSeconds(2024)/86400.
  EXPECT_DOUBLE_EQ(DeltaTDays(365.2425 * 24), DeltaTSeconds(2024) / 86400);
}

TEST(Ephemeris, AnglesObliquityNutation) {
  EXPECT_NEAR(NormalizeAngle(-0.1), 2 * Pi - 0.1, 1e-12);
  EXPECT_NEAR(NormalizeAngle(7 * Pi), Pi, 1e-12);
  // The signed range includes +π but not −π, so both map to +π.
  EXPECT_EQ(NormalizeAngleSigned(Pi), Pi);
  EXPECT_EQ(NormalizeAngleSigned(-Pi), Pi);
  EXPECT_NEAR(NormalizeAngleSigned(1.5 * Pi), -0.5 * Pi, 1e-12);
  EXPECT_NEAR(MeanObliquity(0), 84381.406 / ArcsecPerRad, 1e-15);
  EXPECT_NEAR(MeanObliquity(0), 0.409092600133, 1e-12);
  EXPECT_NEAR(NutationInLongitude(0), -6.755811e-5, 1e-11);
  EXPECT_NEAR(NutationInLongitude(0.25), 7.78174e-7, 1e-11);

  // The equinox point of the ecliptic stays put; 90 degrees of longitude rises to the obliquity.
  const double e = MeanObliquity(0);
  const double a[3] = {0, 0, 2}, b[3] = {Pi / 2, 0, 1};
  double out[3];
  // The input is longitude, latitude and distance; the distance passes through unchanged.
  EclipticToEquatorial(a, e, out);
  EXPECT_NEAR(out[0], 0, 1e-12);
  EXPECT_NEAR(out[1], 0, 1e-12);
  EXPECT_EQ(out[2], 2);
  EclipticToEquatorial(b, e, out);
  EXPECT_NEAR(out[0], Pi / 2, 1e-9);
  EXPECT_NEAR(out[1], e, 1e-12);
}

TEST(Ephemeris, SeriesTablesHoldThePublishedLargestTerms) {
  // The whole Earth table is 376 terms of 3 numbers; the Moon table totals 3762 numbers across its
  // four sub-series.
  EXPECT_EQ(fnv1a(EarthSeriesTable, 376 * 3), 0x4d9fbf1c5a0281c2ull);
  EXPECT_EQ(fnv1a(MoonSeriesTable, 2652 + 894 + 204 + 12), 0x7faa05f1f64d0817ull);

  struct Term {
    int pos;
    double a, b, c;
  } earth[] = {
      {0, 17534704567, 0, 0},           {3, 334165646, 4.669256804, 6283.075849991},
      {6, 3489428, 4.6261024, 12566.1517}, {558, 62833196674749, 0, 0},
      {561, 20605886, 2.67823456, 6283.07584999}, {900, 5291887, 0, 0},
      {903, 871984, 1.072097, 6283.07585}, {1080, 28923, 5.84384, 6283.07585},
  };
  // Earth sub-series start at 0, 558 (186×3), 900 (558 + 114×3) and 1080 (900 + 60×3).
  for (const auto& t : earth) {
    EXPECT_EQ(EarthSeriesTable[t.pos], t.a) << t.pos;
    EXPECT_NEAR(EarthSeriesTable[t.pos + 1], t.b, 5e-6) << t.pos;  // the quoted values are rounded
    EXPECT_NEAR(EarthSeriesTable[t.pos + 2], t.c, 5e-5) << t.pos;
  }
  const double moon[][7] = {
      {0, 22639.586, 0.78475822, 8328.691424623, 1.5229241, 25.0719, -0.123598},
      {6, 4586.438, 0.1873974, 7214.06286536, -2.184756, -18.86, 0.0828},
      {2652, 1.6768, 4.66926, 628.301955, -0.0266, 0.1, -0.005},
      {2652 + 894 + 204, 0.000012, 1.041, -2.3012, 1.52, 25.0, -0.1},
      {2652 + 894 + 204 + 6, 0.0000017, 0.31, -0.711, 0, 0, 0},
  };
  // The quoted values are rounded (and the tiny T^3, T^4 coefficients of the higher powers cut), so
  // compare A to 0.5 % and the phase polynomial to its printed digits.
  for (const auto& t : moon) {
    const double* got = MoonSeriesTable + int(t[0]);
    EXPECT_NEAR(got[0], t[1], std::fabs(t[1]) * 5e-3) << t[0];
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(got[i], t[i + 1], 5e-3 * std::fmax(1, std::fabs(t[i + 1]))) << t[0] << ":" << i;
    // Only the T⁰ Moon sub-series has its T³ and T⁴ phase coefficients checked.
    if (t[0] < 2652) {
      for (int i = 4; i < 6; ++i) EXPECT_NEAR(got[i], t[i + 1], 1e-4 * std::fmax(1, std::fabs(t[i + 1]))) << t[0] << ":" << i;
    }
  }
  // Amplitudes within each Earth sub-series never increase, which is what makes taking a prefix of
  // terms a valid truncation.
  for (int s = 0, k = 0; k < 6; s += EarthSeriesTerms[k] * 3, ++k)
    for (int i = 1; i < EarthSeriesTerms[k]; ++i)
      EXPECT_GE(std::fabs(EarthSeriesTable[s + 3 * (i - 1)]), std::fabs(EarthSeriesTable[s + 3 * i]));
}

TEST(Ephemeris, TermSelectionTakesProportionalSharesPlusOne) {
  for (double T : {-20.0, 0.0, 0.2417, 5.0}) {
    const int e8[6] = {8, 6, 4, 2, 2, 2}, eAll[6] = {186, 114, 60, 8, 4, 4}, e0[6] = {0, 1, 1, 1, 1, 1};
    // EXPECT_EQ, not NEAR: the engine must sum the same terms in the same order for the result to
    // match bit for bit.
    EXPECT_EQ(EarthSeries(T, 8), earthWithCounts(T, e8)) << T;
    EXPECT_EQ(EarthSeries(T, -1), earthWithCounts(T, eAll)) << T;
    EXPECT_EQ(EarthSeries(T, 0), earthWithCounts(T, e0)) << T;
    const int m20[4] = {20, 8, 3, 1}, mAll[4] = {442, 149, 34, 2}, m3[4] = {3, 2, 2, 1};  // T^2: stop 7 numbers, so terms at 0 and 6
    EXPECT_EQ(MoonSeries(T, 20), moonWithCounts(T, m20)) << T;
    EXPECT_EQ(MoonSeries(T, -1), moonWithCounts(T, mAll)) << T;
    EXPECT_EQ(MoonSeries(T, 3), moonWithCounts(T, m3)) << T;
  }
}

TEST(Ephemeris, MoonCorrectionOnlyAfterAD3000) {
  const int all[4] = {442, 149, 34, 2};
  EXPECT_EQ(MoonSeries(10.0, -1), moonWithCounts(10.0, all));
  // Beyond T = 10 (AD 3000) a correction in x = T − 10 is added; at x = 0.5 it is −0.866 + 0.715 +
  // 0.0135 ≈ −0.138 arcseconds.
  const double x = 0.5, extra = (-0.866 + 1.43 * x + 0.054 * x * x) / ArcsecPerRad;
  EXPECT_NEAR(MoonSeries(10.5, -1) - moonWithCounts(10.5, all), extra, 1e-10);
}

TEST(Ephemeris, AberrationAndSpeeds) {
  // The Moon's aberration is a constant, independent of T.
  EXPECT_EQ(MoonAberration(0), -3.4e-6);
  EXPECT_EQ(MoonAberration(12.3), -3.4e-6);
  EXPECT_NEAR(SunAberration(0), -1.0102380e-4, 1e-11);
  EXPECT_NEAR(EarthSpeed(0), 649.750050549, 1e-8);
  EXPECT_NEAR(MoonSpeed(0), 7663.971721277, 1e-8);
}

TEST(Ephemeris, SolarTermsOf2023And2024MatchPublishedBeijingTimes) {
  struct Term {
    int y, index, m, d, h, mi;
  } terms[] = {
      // 2023 (Beijing time, to the minute)
      {2023, 0, 1, 5, 23, 5},   {2023, 1, 1, 20, 16, 30}, {2023, 2, 2, 4, 10, 43},  {2023, 3, 2, 19, 6, 34},
      {2023, 4, 3, 6, 4, 36},   {2023, 5, 3, 21, 5, 24},  {2023, 6, 4, 5, 9, 13},   {2023, 7, 4, 20, 16, 14},
      {2023, 8, 5, 6, 2, 19},   {2023, 9, 5, 21, 15, 9},  {2023, 10, 6, 6, 6, 18},  {2023, 11, 6, 21, 22, 58},
      {2023, 12, 7, 7, 16, 31}, {2023, 13, 7, 23, 9, 50}, {2023, 14, 8, 8, 2, 23},  {2023, 15, 8, 23, 17, 1},
      {2023, 16, 9, 8, 5, 27},  {2023, 17, 9, 23, 14, 50}, {2023, 18, 10, 8, 21, 16}, {2023, 19, 10, 24, 0, 21},
      {2023, 20, 11, 8, 0, 36}, {2023, 21, 11, 22, 22, 3}, {2023, 22, 12, 7, 17, 33}, {2023, 23, 12, 22, 11, 27},
      // 2024 (published to the second; here to the nearest minute)
      {2024, 0, 1, 6, 4, 49},   {2024, 1, 1, 20, 22, 7},  {2024, 2, 2, 4, 16, 27},  {2024, 3, 2, 19, 12, 13},
      {2024, 4, 3, 5, 10, 23},  {2024, 5, 3, 20, 11, 6},  {2024, 6, 4, 4, 15, 2},   {2024, 7, 4, 19, 22, 0},
      {2024, 8, 5, 5, 8, 10},   {2024, 9, 5, 20, 20, 59}, {2024, 10, 6, 5, 12, 10}, {2024, 11, 6, 21, 4, 51},
      {2024, 12, 7, 6, 22, 20}, {2024, 13, 7, 22, 15, 44}, {2024, 14, 8, 7, 8, 9},  {2024, 15, 8, 22, 22, 55},
      {2024, 16, 9, 7, 11, 11}, {2024, 17, 9, 22, 20, 43}, {2024, 18, 10, 8, 3, 0}, {2024, 19, 10, 23, 6, 15},
      {2024, 20, 11, 7, 6, 20}, {2024, 21, 11, 22, 3, 56}, {2024, 22, 12, 6, 23, 17}, {2024, 23, 12, 21, 17, 20},
  };
  for (const auto& t : terms) {
    // W is the target solar longitude counted in whole turns from 2000: index 0 gives −75°, that
    // is 285°, and index 23 gives 270°, the winter solstice. The extra +1 turn keeps W positive
    // for 2000.
    const double W = (t.y - 2000 + (15 * t.index - 75) / 360.0 + 1) * 2 * Pi;
    // 1.001 minutes allows the published and computed times to round to neighbouring minutes.
    EXPECT_LE(std::fabs(minutesOff(beijingJd(SolveSunLongitude(W)), t.y, t.m, t.d, t.h, t.mi)), 1.001)
        << t.y << " term " << t.index;
  }
  // The 2024 winter solstice falls on 17:20 exactly.
  TYiDate out;
  TJdRecord::ToYiDate(beijingJd(SolveSunLongitude((24 + 270 / 360.0 + 1) * 2 * Pi)), &out);
  EXPECT_EQ(out, (TYiDate{2024, 12, 21, 17, 20}));
}

TEST(Ephemeris, NewMoonsOf2023And2024MatchPublishedBeijingTimes) {
  struct Moon {
    int y, m, d, h, mi;
  } moons[] = {
      {2000, 1, 7, 2, 14},    {2023, 1, 22, 4, 53},  {2023, 2, 20, 15, 6},  {2023, 3, 22, 1, 23},
      {2023, 4, 20, 12, 12},  {2023, 5, 19, 23, 53}, {2023, 6, 18, 12, 37}, {2023, 7, 18, 2, 32},
      {2023, 8, 16, 17, 38},  {2023, 9, 15, 9, 40},  {2023, 10, 15, 1, 55}, {2023, 11, 13, 17, 27},
      {2023, 12, 13, 7, 32},  {2024, 1, 11, 19, 57}, {2024, 2, 10, 6, 59},  {2024, 3, 10, 17, 0},
      {2024, 4, 9, 2, 21},    {2024, 5, 8, 11, 22},  {2024, 6, 6, 20, 38},  {2024, 7, 6, 6, 57},
      {2024, 8, 4, 19, 13},   {2024, 9, 3, 9, 55},   {2024, 10, 3, 2, 49},  {2024, 11, 1, 20, 47},
      {2024, 12, 1, 14, 21},  {2024, 12, 31, 6, 27},
  };
  for (const auto& n : moons) {
    const double jd = TJdRecord::JulianDay(n.y, n.m, n.d + 0.5);
    // k counts mean synodic months (29.5306 days) from the new moon near Julian day 2451551.
    // Adding 14 days selects the lunation nearest the given date, so the 2000-01-07 row has k = 0.
    const double k = std::floor((jd + 14 - 2451551) / 29.5306);
    EXPECT_LE(std::fabs(minutesOff(beijingJd(SolveElongation(k * 2 * Pi)), n.y, n.m, n.d, n.h, n.mi)), 1.001)
        << n.y << "-" << n.m << "-" << n.d;
  }
}

TEST(Ephemeris, LowPrecisionSolversStayNearTheFullOnes) {
  // A few minutes apart within a millennium of J2000 (they drift further out, by design).
  const double minute = 1.0 / 1440 / 36525;
  // ±12300 lunations and ±24000 steps of 15° each span roughly a millennium either side of J2000.
  for (int k = -12300; k <= 12300; k += 97) EXPECT_NEAR(SolveElongationLow(k * 2 * Pi), SolveElongation(k * 2 * Pi), 5 * minute) << k;
  for (int k = -24000; k <= 24000; k += 199) EXPECT_NEAR(SolveSunLongitudeLow(k * Pi / 12), SolveSunLongitude(k * Pi / 12), 8 * minute) << k;
}

TEST(Ephemeris, EquationOfTime) {
  auto minutes = [](int y, int m, int d) {
    // An integer day is midnight; subtracting 1/3 day shifts from Beijing time (UTC+8). Adding
    // DeltaTDays then gives dynamical time before converting to centuries.
    const double t = TJdRecord::JulianDay(y, m, d) - 2451545 - 1.0 / 3;  // Beijing midnight as universal time
    return EquationOfTimeDays((t + DeltaTDays(t)) / 36525) * 1440;
  };
  EXPECT_NEAR(minutes(2024, 2, 11), -(14 + 14 / 60.0), 0.5);
  EXPECT_NEAR(minutes(2024, 11, 3), 16 + 25 / 60.0, 0.5);
  EXPECT_NEAR(minutes(2024, 2, 14), -14.2, 0.2);
  EXPECT_NEAR(minutes(2024, 11, 4), 16.5, 0.2);
}
