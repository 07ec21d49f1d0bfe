#pragma once
// Time scales and the base ephemeris: Julian days, Delta T, nutation, obliquity, and the
// Sun and Moon longitude series with their solvers. Stateless.
//
// Conventions: JDs are Beijing civil time unless stated; a day number is JD - 2451545;
// T is Julian centuries of dynamical time from J2000; years are astronomical.

#include <cstdint>

#include "calendar/Angles.h"

struct TYiDate;

namespace eph {

// Date-time work record; seconds are whole.
struct TJdRecord {
  int32_t year = 2000;
  int32_t month = 1;
  int32_t day = 1;
  int32_t hour = 12;
  int32_t minute = 0;
  int32_t second = 0;

  // Julian-calendar rule before 1582-10-15, Gregorian from then on; day may carry a fraction.
  static double JulianDay(int32_t year, int32_t month, double day);
  static TJdRecord FromJulianDay(double jd);
  double ToJulianDay() const;
  // Writes jd's date and time rounded to the minute (a second above 30 carries).
  static void ToYiDate(double jd, TYiDate* out);
};

// Delta T rows {first year, a, b, c, d}, 20 rows, then the closing pair {2015, 69}.
extern const double DeltaTTable[102];
// Nutation rows {phase, rate, quadratic, longitude 0.01", obliquity 0.01"}.
extern const double NutationTable[50];

int32_t FloorInt(double x);
double NormalizeAngle(double angle);        // [0, 2*Pi)
double NormalizeAngleSigned(double angle);  // (-Pi, Pi]
// {longitude, latitude, distance} -> {right ascension, declination, distance}.
void EclipticToEquatorial(const double in[3], double e, double out[3]);
double DeltaTExtrapolated(double y, double k);
double DeltaTSeconds(double y);  // y: decimal year
double DeltaTDays(double t);     // t: days from J2000
double MeanObliquity(double T);
double NutationInLongitude(double T);

// Series tables: generated from the published VSOP87D and ELP/MPP02 series (tools/ephemeris).
// Earth: per sub-series L0..L5 terms {A (1e-10 rad), B, C}, by decreasing |A|.
inline constexpr int EarthSeriesTerms[6] = {186, 114, 60, 8, 4, 4};
extern const double EarthSeriesTable[376 * 3];
// Moon: per power T^0..T^3 terms {A (arcsec), c0, c1, c2, c3, c4}, by decreasing |A|.
inline constexpr int MoonSeriesCounts[4] = {2652, 894, 204, 12};  // numbers, six per term
extern const double MoonSeriesTable[(2652 + 894 + 204 + 12)];

// n: terms of the leading sub-series, the others take a proportional share; n < 0 = all.
double EarthSeries(double T, int n);
double EarthLongitude(double T, int n);
double MoonSeries(double T, int n);
double MoonLongitude(double T, int n);
double SunAberration(double T);
double MoonAberration(double T);
double EarthSpeed(double T);
double MoonSpeed(double T);
double SunApparentLongitude(double T, int n);
double MoonSunElongation(double T, int nMoon, int nEarth);
double EquationOfTimeDays(double T);  // apparent minus mean solar time, days

// Solvers: T (centuries, dynamical time) at which the cumulative angle W is reached.
double SolveElongation(double W);
double SolveSunLongitude(double W);
double SolveElongationLow(double W);
double SolveSunLongitudeLow(double W);

}  // namespace eph
