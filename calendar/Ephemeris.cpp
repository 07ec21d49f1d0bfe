/*
 * Converts calendar dates to and from Julian days, models Delta T as piecewise cubics with a
 * parabolic tail, and sums truncated Earth and Moon series, plus nutation and aberration, into the
 * Sun's apparent longitude and the Moon–Sun elongation. The solvers invert those angles. Each
 * starts from a mean rate, corrects with a few series terms, then refines with more terms, giving
 * T in dynamical-time centuries. Angles are in radians. Every function is pure and reads only the
 * constant tables.
 */
#include "calendar/Ephemeris.h"

#include <cmath>

#include "calendar/CalendarDate.h"

namespace eph {

// Twenty rows of five numbers, each a cubic in t that runs from 0 to 10 across the row's span;
// indices 100 and 101 hold the closing year and value.
const double DeltaTTable[102] = {
    -4000, 108371.7, -13036.8, 392.0, 0.0,
    -500, 17201.0, -627.82, 16.17, -0.3413,
    -150, 12200.6, -346.41, 5.403, -0.1593,
    150, 9113.8, -328.13, -1.647, 0.0377,
    500, 5707.5, -391.41, 0.915, 0.3145,
    900, 2203.4, -283.45, 13.034, -0.1778,
    1300, 490.1, -57.35, 2.085, -0.0072,
    1600, 120.0, -9.81, -1.532, 0.1403,
    1700, 10.2, -0.91, 0.51, -0.037,
    1800, 13.4, -0.72, 0.202, -0.0193,
    1830, 7.8, -1.81, 0.416, -0.0247,
    1860, 8.3, -0.13, -0.406, 0.0292,
    1880, -5.4, 0.32, -0.183, 0.0173,
    1900, -2.3, 2.06, 0.169, -0.0135,
    1920, 21.2, 1.69, -0.304, 0.0167,
    1940, 24.2, 1.22, -0.064, 0.0031,
    1960, 33.2, 0.51, 0.231, -0.0109,
    1980, 51.0, 1.29, -0.026, 0.0032,
    2000, 63.87, 0.1, 0.0, 0.0,
    2005, 64.7, 0.4, 0.0, 0.0,
    2015, 69};

const double NutationTable[50] = {
    2.1824, -33.75705, 0.000036, -1720, 920,
    3.5069, 1256.66393, 0.000011, -132, 57,
    1.3375, 16799.4182, -0.000051, -23, 10,
    4.3649, -67.5141, 0.000072, 21, -9,
    0.04, -628.302, 0, -14, 0,
    2.36, 8328.691, 0, 7, 0,
    3.46, 1884.966, 0, -5, 2,
    5.44, 16833.175, 0, -4, 2,
    3.69, 25128.11, 0, -3, 0,
    3.55, 628.362, 0, 2, 0};

int32_t FloorInt(double x) { return static_cast<int32_t>(std::floor(x)); }

// trunc keeps the sign of the input, so the result lies in (-2π, 2π) and the two callers fold it
// into their own range.
static double reduceTurns(double x) { return x - std::trunc(x / (2 * Pi)) * (2 * Pi); }

double NormalizeAngle(double angle) {
  double r = reduceTurns(angle);
  if (r < 0) r += 2 * Pi;
  return r;
}

// Example: 3π/2 reduces to 3π/2, which is above π, so it becomes -π/2.
double NormalizeAngleSigned(double angle) {
  double r = reduceTurns(angle);
  if (r <= -Pi)
    r += 2 * Pi;
  else if (r > Pi)
    r -= 2 * Pi;
  return r;
}

void EclipticToEquatorial(const double in[3], double e, double out[3]) {
  const double lon = in[0], lat = in[1], dist = in[2];
  // The ecliptic-to-equatorial rotation by the obliquity e; atan2 keeps the right quadrant and the
  // result is folded into [0, 2π).
  out[0] = NormalizeAngle(std::atan2(std::sin(lon) * std::cos(e) - std::tan(lat) * std::sin(e), std::cos(lon)));
  out[1] = std::asin(std::cos(e) * std::sin(lat) + std::sin(e) * std::cos(lat) * std::sin(lon));
  out[2] = dist;
}

double DeltaTExtrapolated(double y, double k) {
  const double u = (y - 1820) / 100;
  return -20 + k * u * u;
}

double DeltaTSeconds(double y) {
  constexpr int rows = 20;
  // Index 100 is the closing year (2015) and index 101 its value (69).
  const double lastYear = DeltaTTable[rows * 5], lastValue = DeltaTTable[rows * 5 + 1];
  if (y >= lastYear) {
    const double ext = DeltaTExtrapolated(y, 31);
    // At y = lastYear the blend gives exactly lastValue, and at lastYear + 100 the blend term is
    // zero, so the curve joins both ends without a jump.
    if (y > lastYear + 100) return ext;
    // Blends from the closing value into the pure extrapolation over a century.
    return ext - (lastYear + 100 - y) * (DeltaTExtrapolated(lastYear, 31) - lastValue) / 100;
  }
  int i = 0;
  while (i < rows - 1 && y >= DeltaTTable[(i + 1) * 5]) ++i;
  const double* r = DeltaTTable + i * 5;
  // For the last row, i + 1 = 20 reaches the closing pair, so 2015 serves as that row's end year.
  const double t = 10 * (y - r[0]) / (DeltaTTable[(i + 1) * 5] - r[0]);
  return r[1] + r[2] * t + r[3] * t * t + r[4] * t * t * t;
}

// Days from J2000 become a decimal year by the Gregorian mean year.
double DeltaTDays(double t) { return DeltaTSeconds(t / 365.2425 + 2000) / 86400; }

double TJdRecord::JulianDay(int32_t year, int32_t month, double day) {
  // Example: 1582-10-15 gives 588504 + 310 + 15 = 588829, which is Gregorian; 1582-10-04 gives
  // 588818, which is Julian.
  const bool gregorian = year * 372 + month * 31 + std::floor(day) >= 588829;
  int32_t y = year, m = month;
  // January and February count as months 13 and 14 of the previous year, so the leap day falls at
  // the end of the counted year.
  if (m <= 2) {
    m += 12;
    y -= 1;
  }
  int32_t n = 0;
  if (gregorian) {
    n = y / 100;
    n = 2 - n + n / 4;
  }
  // Example: 2000-01-01, day 1.5: y = 1999, m = 13, n = -13, giving 2452653 + 428 + 1.5 - 13 -
  // 1524.5 = 2451545.
  return std::floor(365.25 * (y + 4716)) + std::floor(30.6001 * (m + 1)) + day + n - 1524.5;
}

TJdRecord TJdRecord::FromJulianDay(double jd) {
  TJdRecord r;
  // Adding 0.5 moves the day boundary to midnight: D is the civil day and F the fraction of it
  // since midnight.
  double D = std::floor(jd + 0.5);
  double F = jd + 0.5 - D;
  // The Gregorian correction starts from the same day that JulianDay switches on, so the two
  // functions invert each other across 1582.
  if (D >= 2299161) {
    const double c = std::floor((D - 1867216.25) / 36524.25);
    D += 1 + c - std::floor(c / 4);
  }
  D += 1524;
  const double Y = std::floor((D - 122.1) / 365.25);
  D -= std::floor(365.25 * Y);
  const double M = std::floor(D / 30.601);
  D -= std::floor(30.601 * M);
  r.day = static_cast<int32_t>(D);
  // An M above 13 means January or February, which belong to the next year of the March-based
  // count.
  if (M > 13) {
    r.month = static_cast<int32_t>(M - 13);
    r.year = static_cast<int32_t>(Y - 4715);
  } else {
    r.month = static_cast<int32_t>(M - 1);
    r.year = static_cast<int32_t>(Y - 4716);
  }
  F *= 24;
  r.hour = static_cast<int32_t>(std::floor(F));
  F = (F - r.hour) * 60;
  r.minute = static_cast<int32_t>(std::floor(F));
  F = (F - r.minute) * 60;
  // Seconds are truncated, not rounded; ToYiDate does the rounding.
  r.second = static_cast<int32_t>(std::trunc(F));
  return r;
}

double TJdRecord::ToJulianDay() const {
  return JulianDay(year, month, day + ((second / 60.0 + minute) / 60.0 + hour) / 24.0);
}

void TJdRecord::ToYiDate(double jd, TYiDate* out) {
  TJdRecord r = FromJulianDay(jd);
  // The moment is rebuilt 65 s after the start of its minute, so any carry, even into a new day or
  // month, comes from a fresh conversion. Example: 10:59:45 becomes 11:00:05, written as 11:00.
  if (r.second > 30) r = FromJulianDay(jd - r.second / 86400.0 + 60 / 86400.0 + 5 / 86400.0);
  out->year = static_cast<int16_t>(r.year);
  out->month = static_cast<int16_t>(r.month);
  out->day = static_cast<int16_t>(r.day);
  out->hour = static_cast<int16_t>(r.hour);
  out->minute = static_cast<int16_t>(r.minute);
}

// The polynomial is in arcseconds; dividing by ArcsecPerRad gives radians.
double MeanObliquity(double T) {
  const double T2 = T * T, T3 = T2 * T, T4 = T3 * T, T5 = T4 * T;
  return (84381.406 - 46.836769 * T - 0.0001831 * T2 + 0.0020034 * T3 - 5.76e-7 * T4 - 4.34e-8 * T5) /
         ArcsecPerRad;
}

// Only the longitude column of each row is read. The first row's amplitude also drifts by
// -1.742·T, and amplitudes are in 0.01".
double NutationInLongitude(double T) {
  const double T2 = T * T;
  double sum = 0;
  for (int i = 0; i < 10; ++i) {
    const double* r = NutationTable + i * 5;
    const double k = i == 0 ? -1.742 * T : 0;
    sum += (r[3] + k) * std::sin(r[0] + r[1] * T + r[2] * T2);
  }
  return sum * 0.01 / ArcsecPerRad;
}

// ---- Sun and Moon ----

double EarthSeries(double T, int n) {
  // The Earth series is in powers of tau, millennia from J2000; EarthSeriesTerms counts terms, and
  // three numbers make one term.
  const double tau = T / 10;
  const int n0 = EarthSeriesTerms[0] * 3;
  double total = 0, tk = 1;
  int s = 0;
  for (int k = 0; k < 6; ++k) {
    const int len = EarthSeriesTerms[k] * 3;
    int stop = len;  // in numbers, relative to the sub-series start
    if (n >= 0) {
      // The leading sub-series takes n terms and each later one a rounded proportional share plus
      // one term. Example, n = 10: L0 sums 30 numbers (10 terms), and L1 sums floor(30·342/558 +
      // 0.5) + 3 = 21 numbers (7 terms).
      stop = static_cast<int>(std::floor(3.0 * n * len / n0 + 0.5)) + (k > 0 ? 3 : 0);
      if (stop > len) stop = len;
    }
    double sum = 0;
    for (int p = 0; p < stop; p += 3) {
      const double* t = EarthSeriesTable + s + p;
      sum += t[0] * std::cos(t[1] + t[2] * tau);
    }
    // Sub-series k is weighted by tau^k.
    total += sum * tk;
    tk *= tau;
    s += len;
  }
  // Amplitudes are in units of 1e-10 rad; the small added polynomial is an arcsecond correction
  // turned into radians.
  total /= 1e10;
  return total + (-0.0728 - 2.7702 * tau - 1.1019 * tau * tau - 0.0996 * tau * tau * tau) / ArcsecPerRad;
}

double EarthLongitude(double T, int n) { return EarthSeries(T, n); }

double MoonSeries(double T, int n) {
  const double T2 = T * T, T3 = T2 * T, T4 = T3 * T, T5 = T4 * T;
  // v builds the mean longitude in arcseconds: a polynomial in radians scaled by ArcsecPerRad,
  // plus a precession polynomial already in arcseconds.
  double v = (3.81034409 + 8399.684730072 * T - 3.319e-5 * T2 + 3.11e-8 * T3 - 2.033e-10 * T4) * ArcsecPerRad +
             5028.792262 * T + 1.1124406 * T2 + 0.00007699 * T3 - 0.000023479 * T4 - 0.0000000178 * T5;
  if (T - 10 > 0) {  // after AD 3000
    const double x = T - 10;
    v += -0.866 + 1.43 * x + 0.054 * x * x;
  }
  // These prescaled powers of T are the argument multipliers for c2, c3 and c4 of each term.
  const double t2 = T2 * 1e-4, t3 = T3 * 1e-8, t4 = T4 * 1e-8;
  // p counts numbers, six per term: 6·n for n terms, or the whole leading power when n < 0.
  const int p = n < 0 ? MoonSeriesCounts[0] : 6 * n;
  double tk = 1;
  int s = 0;
  for (int k = 0; k < 4; ++k) {
    const int c = MoonSeriesCounts[k];
    // The product is taken in 64 bits so a large n cannot overflow; later powers get a
    // proportional share plus one term.
    int stop = static_cast<int>(static_cast<long long>(p) * c / MoonSeriesCounts[0]) + (k > 0 ? 6 : 0);
    if (stop > c) stop = c;
    double sum = 0;
    for (int q = 0; q < stop; q += 6) {
      const double* t = MoonSeriesTable + s + q;
      sum += t[0] * std::cos(t[1] + t[2] * T + t[3] * t2 + t[4] * t3 + t[5] * t4);
    }
    v += sum * tk;
    tk *= T;
    s += c;
  }
  return v / ArcsecPerRad;
}

double MoonLongitude(double T, int n) { return MoonSeries(T, n); }

double SunAberration(double T) {
  const double M = -0.043126 + 628.301955 * T - 0.000002732 * T * T;
  const double e = 0.016708634 - 0.000042037 * T - 0.0000001267 * T * T;
  return -20.49552 * (1 + e * std::cos(M)) / ArcsecPerRad;
}

// Constant lunar aberration, in radians.
double MoonAberration(double) { return -3.4e-6; }

// The Earth's rate in longitude, in radians per century, used as the Newton step divisor.
double EarthSpeed(double T) {
  const double f = 628.307585 * T;
  return 628.332 + 21 * std::sin(1.527 + f) + 0.44 * std::sin(1.48 + 2 * f) + 0.129 * std::sin(5.82 + f) * T +
         0.00055 * std::sin(4.21 + f) * T * T;
}

double MoonSpeed(double T) {
  return 8399.71 - 914 * std::sin(0.7848 + 8328.691425 * T + 0.0001523 * T * T) -
         179 * std::sin(2.543 + 15542.7543 * T) - 160 * std::sin(0.1874 + 7214.0629 * T) -
         62 * std::sin(3.14 + 16657.3828 * T) - 34 * std::sin(4.827 + 16866.9323 * T) -
         22 * std::sin(4.9 + 23871.4457 * T) - 12 * std::sin(2.59 + 14914.4523 * T) -
         7 * std::sin(0.23 + 6585.7609 * T) - 5 * std::sin(0.9 + 25195.624 * T) -
         5 * std::sin(2.32 - 7700.3895 * T) - 5 * std::sin(3.88 + 8956.9934 * T) -
         5 * std::sin(0.49 + 7771.3771 * T);
}

double SunApparentLongitude(double T, int n) {
  // Adding π turns the heliocentric Earth longitude into the geocentric Sun.
  return EarthLongitude(T, n) + NutationInLongitude(T) + SunAberration(T) + Pi;
}

double MoonSunElongation(double T, int nMoon, int nEarth) {
  // The angle is left unnormalized, so it grows steadily and a solver can aim at W = k·2π for the
  // k-th new moon.
  return MoonLongitude(T, nMoon) + MoonAberration(T) - (EarthLongitude(T, nEarth) + SunAberration(T) + Pi);
}

double EquationOfTimeDays(double T) {
  const double T2 = T * T, T3 = T2 * T, T4 = T3 * T, T5 = T4 * T;
  // The Sun's mean longitude in units of 1e-9 rad, minus the aberration constant.
  const double L = (1753470142 + 628331965331.8 * T + 5296.74 * T2 + 0.432 * T3 - 0.1124 * T4 - 0.00009 * T5) * 1e-9 +
                   Pi - 20.5 / ArcsecPerRad;
  const double a = 2.1824 - 33.75705 * T;
  // One-term approximations of nutation in longitude and obliquity.
  const double dL = -17.2 * std::sin(a) / ArcsecPerRad;
  const double dE = 9.2 * std::cos(a) / ArcsecPerRad;
  const double E = MeanObliquity(T) + dE;
  double sun[3];
  sun[0] = EarthSeries(T, 50) + Pi + SunAberration(T) + dL;
  sun[1] = -(2796 * std::cos(3.1987 + 8433.46616 * T) + 1016 * std::cos(5.4225 + 550.75532 * T) +
             804 * std::cos(3.88 + 522.3694 * T)) *
           1e-9;
  sun[2] = 1;
  double eq[3];
  EclipticToEquatorial(sun, E, eq);
  const double alpha = eq[0] - dL * std::cos(E);
  // The signed difference over 2π is a fraction of a turn, which equals a fraction of a day.
  return NormalizeAngleSigned(L - alpha) / (2 * Pi);
}

// The first guess comes from the mean rate. A 3-term pass follows, the rate is then taken from
// MoonSpeed − EarthSpeed, and two passes with more terms finish the solve.
double SolveElongation(double W) {
  double v = 7771.37714500204;
  double t = (W + 1.08472) / v;
  t += (W - MoonSunElongation(t, 3, 3)) / v;
  v = MoonSpeed(t) - EarthSpeed(t);
  t += (W - MoonSunElongation(t, 20, 10)) / v;
  t += (W - MoonSunElongation(t, -1, 60)) / v;
  return t;
}

// The same scheme for the Sun: a guess from the mean rate, then Newton steps using EarthSpeed with
// 10 terms and then with all terms.
double SolveSunLongitude(double W) {
  double v = 628.3319653318;
  double t = (W - 1.75347 - Pi) / v;
  v = EarthSpeed(t);
  t += (W - SunApparentLongitude(t, 10)) / v;
  v = EarthSpeed(t);
  t += (W - SunApparentLongitude(t, -1)) / v;
  return t;
}

// One correction from the main periodic terms, then a single step against the Moon's series and a
// simplified Sun longitude.
double SolveElongationLow(double W) {
  double v = 7771.37714500204;
  double t = (W + 1.08472) / v;
  const double t2 = t * t;
  t -= (-0.00003309 * t2 + 0.10976 * std::cos(0.784758 + 8328.6914246 * t + 0.000152292 * t2) +
        0.02224 * std::cos(0.1874 + 7214.0628654 * t - 0.00021848 * t2) -
        0.03342 * std::cos(4.669257 + 628.307585 * t)) /
       v;
  const double L = MoonLongitude(t, 20) -
                   (4.8950632 + 628.3319653318 * t + 0.000005297 * t * t +
                    0.0334166 * std::cos(4.669257 + 628.307585 * t) +
                    0.0002061 * std::cos(2.67823 + 628.307585 * t) * t + 0.000349 * std::cos(4.6261 + 1256.61517 * t) -
                    20.5 / ArcsecPerRad);
  v = 7771.38 - 914 * std::sin(0.7848 + 8328.691425 * t + 0.0001523 * t * t) -
      179 * std::sin(2.543 + 15542.7543 * t) - 160 * std::sin(0.1874 + 7214.0629 * t);
  t += (W - L) / v;
  return t;
}

double SolveSunLongitudeLow(double W) {
  const double v = 628.3319653318;
  double t = (W - 1.75347 - Pi) / v;
  t -= (0.000005297 * t * t + 0.0334166 * std::cos(4.669257 + 628.307585 * t) +
        0.0002061 * std::cos(2.67823 + 628.307585 * t) * t) /
       v;
  // Nutation and aberration are approximated inline here instead of calling SunApparentLongitude.
  t += (W - EarthLongitude(t, 8) - Pi + (20.5 + 17.2 * std::sin(2.1824 - 33.75705 * t)) / ArcsecPerRad) / v;
  return t;
}

}  // namespace eph
