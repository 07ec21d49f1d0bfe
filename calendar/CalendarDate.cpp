#include "calendar/CalendarDate.h"

#include <algorithm>
#include <cmath>

#include "calendar/CalendarCache.h"

#include "platform/Text.h"

const char* const MYiDateEx::NoSuchLunarDate = "不存在这个农历日期，无法转换到公历！";
const char* const MYiDateEx::YearRangeMessage = "时间越界，年份在-4713到9999之间";

int MYiDateEx::GanZhiOf(int stem, int branch) {
  int d = stem - branch;
  if (d < 0) d += 12;
  return stem + 10 * (d / 2);
}

std::string MYiDateEx::ChineseNumber(int n) {
  static const char* const digit[10] = {"○", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  std::string s;
  if (n >= 1 && n <= 9) return digit[n];
  if (n == 10) return "十";
  if (n >= 11 && n <= 19) return std::string("十") + digit[n % 10];
  if (n == 20) return "二十";
  if (n >= 21 && n <= 29) return std::string("廿") + digit[n % 10];
  if (n == 30) return "三十";
  int width;
  if (n < 0) {
    s = "前";
    n = -n;
    width = n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
  } else {
    width = (n >= 31 && n <= 99) ? 2 : (n >= 100 && n <= 999) ? 3 : 4;
  }
  std::string digits;
  for (int i = 0; i < width || n > 0; ++i) {
    digits.insert(0, digit[n % 10]);
    n /= 10;
  }
  return s + digits;
}

double MYiDateEx::RoundTo(double x, int n) {
  const double p = std::pow(10.0, n);
  const double y = x * p;
  const double c = std::ceil(y), f = std::floor(y);
  return (c - y >= y - f) ? f / p : c / p;
}

using namespace eph;

namespace {

TJdRecord recordOf(const TYiDate& d, int hour, int minute, int second) {
  TJdRecord r;
  r.year = d.year;
  r.month = d.month;
  r.day = d.day;
  r.hour = hour;
  r.minute = minute;
  r.second = second;
  return r;
}

// Direction key of the lunar-to-solar search: roughly days since year 0 of the lunar calendar.
double searchKey(const TYiDate& d, bool leap) {
  return std::floor(d.month * 29.5) + 354.0 * d.year + d.day + (leap ? 30 : 0);
}

// Lunar years whose month numbers repeat or restart (the thirteenth month numbered 10 before -103, the
// renumbered months of 9-23, 237-239, 689-700 and 761-762), with a year of margin on each side. A
// lunar date there can name two days, and the direction key can point the search away from the first.
bool monthNumbersRepeat(int lunarYear) {
  static const int spans[][2] = {{-222, -103}, {8, 25}, {236, 241}, {688, 701}, {760, 763}};
  for (const auto& s : spans)
    if (lunarYear >= s[0] && lunarYear <= s[1]) return true;
  return false;
}

// Days either side of the start guess that the lunar year of a date can reach.
constexpr int kRepeatSearchDays = 400;

}  // namespace

MYiDateEx::MYiDateEx() { LoadCorrections(); }

bool MYiDateEx::lunarOfDay(int32_t d, TYiDate* lunar, int16_t* monthDays) {
  LayoutLunarYear(d);
  int k = FloorInt((d - newMoonDay[0]) / 30.0);
  // The layout holds 14 months; a day it does not cover must not index past them.
  k = k < 0 ? 0 : k > 13 ? 13 : k;
  if (k < 13 && newMoonDay[k + 1] <= d) k += 1;
  lunar->day = static_cast<int16_t>(d - newMoonDay[k] + 1);
  lunar->month = static_cast<int16_t>(monthNo[k]);
  if (monthDays) *monthDays = static_cast<int16_t>(this->monthDays[k]);
  const bool leap = leapIndex != 0 && k == leapIndex;

  double v = newMoonDay[2];
  for (int i = 0; i < 14; ++i) {
    if (leapIndex != 0 && i == leapIndex) continue;
    if (monthNo[i] != 1) continue;
    v = newMoonDay[i];
    if (v > d) {
      v -= 365;
      break;
    }
  }
  // Day -5810 is 1984-02-04: whole years of 365.2422 days from there, to the nearest.
  lunar->year = static_cast<int16_t>(FloorInt((v + 5810) / 365.2422 + 0.5) + 1984);
  return leap;
}

bool MYiDateEx::SolarToLunarEx(const TYiDate* solar, TYiDate* lunar, int16_t* monthDays) {
  const TYiDate in = *solar;
  if (!YearInRange(in.year)) {
    *lunar = TYiDate{};
    if (monthDays) *monthDays = 0;
    return false;
  }
  jdRecord = recordOf(in, 12, 0, 1);
  dayNumber = FloorInt(jdRecord.ToJulianDay()) - 2451545;
  const bool leap = lunarOfDay(dayNumber, lunar, monthDays);
  lunar->hour = in.hour;
  lunar->minute = in.minute;
  return leap;
}

bool MYiDateEx::SolarToLunar(const TYiDate* solar, TYiDate* lunar) {
  int16_t days;
  return SolarToLunarEx(solar, lunar, &days);
}

MYiDateEx::TSearchSpan MYiDateEx::lunarSearchSpan(const TYiDate& want, bool leap) {
  TYiDate start = want;
  if (start.month == 2 && start.day > 28) start.day = 28;
  start.hour = 12;
  start.minute = 0;
  const double jd = recordOf(start, 12, 0, 1).ToJulianDay();
  // Every day the lunar year can cover, earliest first, so the first of two same-named days wins.
  if (monthNumbersRepeat(want.year)) return {jd - kRepeatSearchDays, 2 * kRepeatSearchDays + 1, 1};
  TYiDate got;
  int16_t days;
  const bool gotLeap = SolarToLunarEx(&start, &got, &days);
  return {jd, 181, searchKey(want, leap) >= searchKey(got, gotLeap) ? 1 : -1};
}

bool MYiDateEx::LunarToSolar(const TYiDate* lunar, TYiDate* solar, bool leap, std::string& errText) {
  const TYiDate want = *lunar;  // solar is written below and may be the same record
  if (!YearInRange(want.year)) {
    errText = YearRangeMessage;
    return false;
  }
  const TSearchSpan span = lunarSearchSpan(want, leap);
  double day = span.firstJd;
  for (int i = 0; i < span.count; ++i, day += span.step) {
    if (!isLunarDay(FloorInt(day) - 2451545, want, leap)) continue;
    TJdRecord::ToYiDate(day, solar);
    solar->hour = want.hour;
    solar->minute = want.minute;
    return true;
  }
  errText = NoSuchLunarDate;
  return false;
}

bool MYiDateEx::isLunarDay(int32_t d, const TYiDate& want, bool leap) {
  TYiDate got;
  dayNumber = d;
  const bool gotLeap = lunarOfDay(d, &got, nullptr);
  return got.year == want.year && got.month == want.month && got.day == want.day && gotLeap == leap;
}

bool MYiDateEx::LunarMonthStart(int year, int month, bool leap, TYiDate* solar) {
  if (!YearInRange(year)) return false;
  const TYiDate want{static_cast<int16_t>(year), static_cast<int16_t>(month), 1, 0, 0};
  const TSearchSpan span = lunarSearchSpan(want, leap);
  const int32_t first = FloorInt(span.firstJd) - 2451545;
  const int32_t last = first + (span.count - 1) * span.step;
  const int32_t lo = std::min(first, last), hi = std::max(first, last);
  // The walk's test of a day, and its answer.
  auto matches = [&](int32_t d) { return isLunarDay(d, want, leap); };
  auto answer = [&](int32_t d) {
    TJdRecord::ToYiDate(span.firstJd + (d - first), solar);
    solar->hour = 0;
    solar->minute = 0;
    return true;
  };
  // A day whose lunar day is 1 is a new-moon day of the layout it is converted with, and a layout serves a
  // run of consecutive days. So the new-moon days of the span, taken in the walk's order, are all the days
  // the walk can stop at.
  auto startsOf = [&](int32_t* out, int n) {
    for (int32_t d : newMoonDay)
      if (d >= lo && d <= hi) out[n++] = d;
    return n;
  };
  auto inWalkOrder = [&](int32_t* starts, int n) {
    std::sort(starts, starts + n);
    n = static_cast<int>(std::unique(starts, starts + n) - starts);
    if (span.step < 0) std::reverse(starts, starts + n);
    return n;
  };
  // The second pass below probes at most this many layouts: spans reach 2 * kRepeatSearchDays + 1 days.
  constexpr size_t kProbes = (2 * kRepeatSearchDays) / 300 + 2;
  int32_t starts[kProbes * (sizeof newMoonDay / sizeof newMoonDay[0])];

  // Mostly the answer lies in the layout of the span's first day. While the days tested are converted
  // with that layout, so is every day the walk passes before them, and its month starts are all tested.
  LayoutLunarYear(first);
  const double firstYear = LaidOutYear();
  int n = inWalkOrder(starts, startsOf(starts, 0));
  for (int i = 0; i < n; ++i) {
    const bool found = matches(starts[i]);
    if (LaidOutYear() != firstYear) break;
    if (found) return answer(starts[i]);
  }

  // Otherwise the new-moon days of every layout serving a day of the span: probes 300 days apart meet
  // each, as a layout serves a whole solstice year.
  n = 0;
  for (int32_t probe = lo;; probe = std::min(probe + 300, hi)) {
    LayoutLunarYear(probe);
    n = startsOf(starts, n);
    if (probe == hi) break;
  }
  n = inWalkOrder(starts, n);
  for (int i = 0; i < n; ++i)
    if (matches(starts[i])) return answer(starts[i]);
  return false;
}

double MYiDateEx::termMoment(int year, double a) {
  const double W = (year - 2000 + a / 360 + 1) * 2 * Pi;
  double jd;
  if (calendar_cache::FindTermMoment(W, &jd)) return jd;
  const double t = SolveSunLongitude(W) * 36525;
  jd = t + 2451545 + 1.0 / 3 - DeltaTDays(t);
  calendar_cache::KeepTermMoment(W, jd);
  return jd;
}

void MYiDateEx::GetJieQiTime(int year, int month, bool jie, TYiDate* out) {
  const int k = 2 * (month - 1) + (jie ? 0 : 1);
  TJdRecord::ToYiDate(termMoment(year, 15 * k - 75), out);
}

int MYiDateEx::GetMonthJieQi(const TYiDate* date, TYiDate out[3]) {
  const TYiDate in = *date;
  const double jd = DateToJd(&in);
  int a = 30 * (in.month - 1) - 75;
  double j1, j2;
  for (;;) {
    j1 = termMoment(in.year, a);
    j2 = termMoment(in.year, a + 30);
    if (jd < j1)
      a -= 30;
    else if (jd >= j2)
      a += 30;
    else
      break;
  }
  TJdRecord::ToYiDate(j1, &out[0]);
  TJdRecord::ToYiDate(termMoment(in.year, a + 15), &out[1]);
  TJdRecord::ToYiDate(j2, &out[2]);
  while (a < 0) a += 360;
  int c = a - 285;
  if (c < 0) c += 360;
  return text::floorMod(c / 30 + 2, 12);
}

std::vector<TJieQiTime> MYiDateEx::GetYearJieQi(int year) {
  std::vector<TJieQiTime> list;
  if (!YearInRange(year)) return list;
  int a = -60;
  TYiDate d;
  do {
    a -= 15;
    TJdRecord::ToYiDate(termMoment(year, a), &d);
  } while (d.year == year && d.year > -4714);
  for (;;) {
    a += 15;
    TJdRecord::ToYiDate(termMoment(year, a), &d);
    if (d.year != year || d.year > 9999) break;
    int c = text::floorMod(a + 36000, 360) - 285;
    if (c < 0) c += 360;
    TJieQiTime t;
    t.year = d.year;
    t.month = d.month;
    t.day = d.day;
    t.hour = d.hour;
    t.minute = d.minute;
    t.index = static_cast<int16_t>(text::floorMod(c / 15, 24));
    list.push_back(t);
  }
  return list;
}

double MYiDateEx::DateToJd(const TYiDate* date) {
  jdRecord = recordOf(*date, date->hour, date->minute, 1);
  return jdRecord.ToJulianDay();
}

void MYiDateEx::JdToDate(double jd, TYiDate* out) { TJdRecord::ToYiDate(jd, out); }

bool MYiDateEx::IsValidSolarDate(const TYiDate* date) {
  const TYiDate in = *date;
  if (!YearInRange(in.year)) return false;
  const bool oct1582 = in.year == 1582 && in.month == 10;
  if (oct1582 && in.day >= 5 && in.day <= 14) return false;
  const int dd = (oct1582 && in.day >= 15) ? in.day - 10 : in.day;
  TYiDate first{in.year, in.month, 1, 12, 1};
  TYiDate next = first;
  if (in.month == 12) {
    next.year = static_cast<int16_t>(in.year + 1);
    next.month = 1;
  } else {
    next.month = static_cast<int16_t>(in.month + 1);
  }
  // Rounded, not floored: each Julian day carries the 12:01:01 rounded at its own magnitude, so their
  // difference can fall just short of the whole days (April of -4694 gives 29.999999999999).
  const double length = std::round(DateToJd(&next) - DateToJd(&first));
  return length >= dd;
}

void MYiDateEx::NextDay(TYiDate* date) { TJdRecord::ToYiDate(DateToJd(date) + 1, date); }

int MYiDateEx::ApplySolarTime(float longitude, TYiDate* date, int mode) {
  if (mode != 1 && mode != 2) return 0;
  const double jd = DateToJd(date);
  const int e = mode == 1 ? static_cast<int>(std::trunc(EquationOfTime(date))) : 0;
  // Four minutes of time per degree west of 120 E.
  const int shift = e - FloorInt((120.0 - longitude) * 4 * 60);
  TJdRecord::ToYiDate(jd + shift / 86400.0, date);
  return e;
}

int MYiDateEx::WeekDay(const TYiDate* date) {
  jdRecord = recordOf(*date, 12, 0, 1);
  return text::floorMod(FloorInt(jdRecord.ToJulianDay()) + 1, 7);
}

int MYiDateEx::DayGanZhi(const TYiDate* date) {
  jdRecord = recordOf(*date, 12, 0, 1);
  return text::floorMod(FloorInt(jdRecord.ToJulianDay()) + 50, 60);
}

double MYiDateEx::EquationOfTime(const TYiDate* date) {
  const double jd = TJdRecord::JulianDay(date->year, date->month, date->day + (date->hour + date->minute / 60.0) / 24);
  double t = jd - 2451545 - 1.0 / 3;  // universal time
  t += DeltaTDays(t);
  return EquationOfTimeDays(t / 36525) * 86400;
}

bool MYiDateEx::LunarYearStart(int year, TYiDate* solar) {
  if (LunarMonthStart(year, 1, false, solar)) return true;
  // 正月 starts later than its day 1: walk back from the second month's first day while the day before
  // still belongs to the year (a month has at most 31 days).
  TYiDate second;
  if (!LunarMonthStart(year, 2, false, &second)) return false;
  double jd = DateToJd(&second);
  TYiDate day, lunar;
  for (int i = 0; i < 31; ++i) {
    TJdRecord::ToYiDate(jd - 1, &day);
    if (!YearInRange(day.year)) break;
    SolarToLunar(&day, &lunar);
    if (lunar.year != year) break;
    jd -= 1;
  }
  TJdRecord::ToYiDate(jd, solar);
  solar->hour = 0;
  solar->minute = 0;
  return true;
}
