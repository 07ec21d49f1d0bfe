#pragma once
// The calendar object MYiDateEx: solar <-> lunar dates with the leap flag, solar terms, Julian days,
// day pillar, weekday, true solar time and local mean time.
//
// All dates and times are Beijing time (UTC+8); years are astronomical (0 = 1 BC); solar
// dates before 1582-10-15 are Julian-calendar dates. An object keeps work state between the
// steps of one call, so each user owns its own object; objects are cheap to build.

#include <cstdint>
#include <string>
#include <vector>

#include "calendar/Ephemeris.h"
#include "calendar/LunarYear.h"

// A solar or lunar date and time. For a lunar date, year is the lunar year (named by the
// solar year in which its 正月 begins), month 1..12 (13, or a second 10, for a thirteenth
// month in -721..-104) and day 1..30 (31 in a few historical months); the leap flag travels
// beside the record.
struct TYiDate {
  int16_t year = 0;
  int16_t month = 0;
  int16_t day = 0;
  int16_t hour = 0;
  int16_t minute = 0;

  bool operator==(const TYiDate&) const = default;
};

// One solar term: its moment (to the minute) and index 0 = 小寒, 1 = 大寒 ... 23 = 冬至.
struct TJieQiTime {
  int16_t year = 0;
  int16_t month = 0;
  int16_t day = 0;
  int16_t hour = 0;
  int16_t minute = 0;
  int16_t spare = 0;  // not written by the calendar
  int16_t index = 0;
};

class MYiDateEx : public LunarCalc {
 public:
  eph::TJdRecord jdRecord;  // work record of the last conversion
  int32_t dayNumber = 0;    // day number of the day converted last

  MYiDateEx();

  // The years the calendar knows. The conversions, the date check and the solar terms of a year
  // refuse a year outside them (a conversion as a failure, the terms as an empty list).
  static constexpr int MinYear = -4713;
  static constexpr int MaxYear = 9999;
  static bool YearInRange(int year) { return year >= MinYear && year <= MaxYear; }
  static const char* const YearRangeMessage;  // "时间越界，年份在-4713到9999之间"

  // Lunar date of a solar date (by its civil day; hour and minute are copied through).
  // Returns true when the lunar month is a leap month; *monthDays = that month's length.
  // A year outside the calendar gives an all-zero date, false and length 0.
  bool SolarToLunarEx(const TYiDate* solar, TYiDate* lunar, int16_t* monthDays);
  bool SolarToLunar(const TYiDate* solar, TYiDate* lunar);

  // Solar date of a lunar date (hour and minute copied through); where the lunar date names two days
  // (historical years whose month numbers repeat or restart), the first of them. On failure returns false,
  // sets errText to "不存在这个农历日期，无法转换到公历！" (or the year-range message for a year
  // outside the calendar), and solar holds no meaningful date.
  // lunar and solar may be the same record.
  bool LunarToSolar(const TYiDate* lunar, TYiDate* solar, bool leap, std::string& errText);
  // The first day of a lunar month at 00:00: the day LunarToSolar gives for day 1 of it, found among the
  // new-moon days of the year layouts instead of day by day. False where LunarToSolar fails.
  bool LunarMonthStart(int year, int month, bool leap, TYiDate* solar);
  // The first day of a lunar year at 00:00: its 正月初一, or where the calendar has no such day (-721,
  // whose first month the calendar numbers from its 12th day) the first day it gives that year. False
  // for a year outside the calendar or one without a first month.
  bool LunarYearStart(int year, TYiDate* solar);

  // Moment of the 节 (jie) or 中气 (!jie) of a Gregorian month 1..12 of the year.
  void GetJieQiTime(int year, int month, bool jie, TYiDate* out);
  // out[0] = the 节 on or before the date, out[1] = the 中气 after it, out[2] = the next 节.
  // Returns the branch of the solar month holding the date (0 = 亥, 1 = 子 ... 11 = 戌).
  int GetMonthJieQi(const TYiDate* date, TYiDate out[3]);
  // The solar terms whose moments fall in the year, in time order: usually 24, but 25 or 23
  // in some years; empty for years outside the calendar. (No closing record: use the size.)
  std::vector<TJieQiTime> GetYearJieQi(int year);

  // Sexagenary index 0..59 (0 = 癸亥, 1 = 甲子) of a stem 0..9 (0 = 癸) and a branch 0..11
  // (0 = 亥) of the same parity.
  static int GanZhiOf(int stem, int branch);

  // Julian day of the date and clock time (the second taken as 1).
  double DateToJd(const TYiDate* date);
  // Date and time of a Julian day, rounded to the minute.
  static void JdToDate(double jd, TYiDate* out);

  // Chinese numeral: 1..9 一..九, 10 十, 11..19 十一.., 20 二十, 21..29 廿一.., 30 三十; 0 and
  // 31..9999 digit by digit (○ for zero, 0 gives ○○○○); negatives 前 and the digits.
  static std::string ChineseNumber(int n);

  // Tests only the day against the month's length, and rejects 1582-10-05..14 and years outside
  // the calendar.
  bool IsValidSolarDate(const TYiDate* date);
  // Advances the date by one day in place, keeping the time of day.
  void NextDay(TYiDate* date);

  // mode 1: true solar time, 2: local mean time, for a longitude in degrees east. Shifts the
  // date in place and returns the equation of time in whole seconds (0 in mode 2). Any other
  // mode leaves the date unchanged and returns 0.
  int ApplySolarTime(float longitude, TYiDate* date, int mode);

  int WeekDay(const TYiDate* date);    // 0 = Sunday
  int DayGanZhi(const TYiDate* date);  // 0..59, the day counted from midnight
  // Equation of time in seconds, positive when the true Sun is ahead of the mean Sun.
  double EquationOfTime(const TYiDate* date);
  // x rounded to n decimals, an exact half to the lower value.
  static double RoundTo(double x, int n);

  static const char* const NoSuchLunarDate;

 private:
  bool lunarOfDay(int32_t d, TYiDate* lunar, int16_t* monthDays);  // the shared step; returns leap
  // The days LunarToSolar tests for a lunar date, in its order: count days from firstJd by step (±1).
  struct TSearchSpan {
    double firstJd;
    int count;
    int step;
  };
  TSearchSpan lunarSearchSpan(const TYiDate& want, bool leap);
  // LunarToSolar's test of a day of the span: whether day d (from J2000) is the lunar date wanted.
  bool isLunarDay(int32_t d, const TYiDate& want, bool leap);
  double termMoment(int year, double a);
};
