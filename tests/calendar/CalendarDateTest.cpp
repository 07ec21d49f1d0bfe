#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/CalendarDate.h"

namespace {

TYiDate D(int y, int m, int d, int h = 0, int mi = 0) {
  return TYiDate{int16_t(y), int16_t(m), int16_t(d), int16_t(h), int16_t(mi)};
}

std::string show(const TYiDate& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) + " " +
         std::to_string(d.hour) + ":" + std::to_string(d.minute);
}

}  // namespace

TEST(CalendarDate, SolarToLunar) {
  struct Case {
    TYiDate solar, lunar;
    bool leap;
    int days;  // 0: not checked
  } cases[] = {
      {D(2000, 1, 1), D(1999, 11, 25), false, 0},
      {D(2000, 2, 5), D(2000, 1, 1), false, 0},
      {D(2024, 2, 10, 23, 59), D(2024, 1, 1, 23, 59), false, 29},  // by civil day, time copied
      {D(2023, 3, 22), D(2023, 2, 1), true, 29},
      {D(2023, 4, 20), D(2023, 3, 1), false, 0},
      {D(1933, 7, 22), D(1933, 5, 30), true, 30},  // Republican calendar, corrected digits
      {D(1954, 2, 3), D(1954, 1, 1), false, 0},
      // Mean historical calendars (Julian-calendar dates)
      {D(1, 1, 1), D(0, 11, 18), false, 30},
      {D(100, 3, 1), D(100, 2, 3), false, 29},
      {D(237, 3, 15), D(237, 2, 2), false, 0},
      {D(237, 4, 12), D(237, 4, 1), false, 0},  // 景初: 237 has no third month
      {D(9, 1, 15), D(9, 1, 1), false, 0},      // 王莽's 建丑 year
      {D(23, 12, 2), D(23, 12, 1), false, 0},
      {D(239, 12, 13), D(239, 12, 1), false, 0},
      {D(240, 1, 12), D(239, 12, 1), false, 29},  // 后十二月, numbered 12 too
      {D(500, 6, 15), D(500, 5, 3), false, 0},
      {D(600, 1, 1), D(599, 12, 10), false, 0},
      {D(-150, 6, 1), D(-150, 5, 1), false, 0},
      {D(-104, 12, 25), D(-104, 11, 1), false, 0},
      {D(-103, 1, 23), D(-104, 11, 30), false, 0},
      {D(-104, 11, 1), D(-104, 10, 6), false, 30},
      {D(-104, 12, 1), D(-104, 10, 6), false, 29},  // the thirteenth month, numbered 10 again
  };
  MYiDateEx cal;
  for (const auto& c : cases) {
    TYiDate lunar;
    int16_t days = 0;
    EXPECT_EQ(cal.SolarToLunarEx(&c.solar, &lunar, &days), c.leap) << show(c.solar);
    EXPECT_EQ(lunar, c.lunar) << show(c.solar) << " -> " << show(lunar);
    if (c.days) {
      EXPECT_EQ(days, c.days) << show(c.solar);
    }
    TYiDate again;
    EXPECT_EQ(cal.SolarToLunar(&c.solar, &again), c.leap);
    EXPECT_EQ(again, lunar);
  }
}

TEST(CalendarDate, LeapMonthsOfTheMeanCalendars) {
  struct Case {
    int year, number;
    TYiDate first;
    int days;
  } cases[] = {
      {2, 8, D(2, 9, 26), 0},      {5, 5, D(5, 6, 26), 0},      {8, 1, D(8, 2, 25), 30},
      {10, 10, D(10, 10, 27), 0},  {100, 5, D(100, 6, 25), 0},  {103, 1, D(103, 2, 24), 30},
      {236, 1, D(236, 2, 25), 0},  {238, 11, D(238, 11, 24), 30}, {502, 5, D(502, 6, 21), 0},
      {600, 1, D(600, 2, 20), 0},  {602, 10, D(602, 11, 20), 0}, {605, 7, D(605, 8, 20), 0},
      {608, 3, D(608, 4, 20), 30}, {610, 11, D(610, 12, 21), 0}, {613, 9, D(613, 10, 20), 0},
      {616, 5, D(616, 6, 20), 30}, {-98, 3, D(-98, 4, 27), 0},   {-96, 12, D(-95, 1, 25), 0},
      {-93, 9, D(-93, 10, 26), 0},
  };
  MYiDateEx cal;
  for (const auto& c : cases) {
    TYiDate lunar;
    int16_t days;
    EXPECT_TRUE(cal.SolarToLunarEx(&c.first, &lunar, &days)) << c.year;
    EXPECT_EQ(lunar, D(c.year, c.number, 1)) << c.year << ": " << show(lunar);
    if (c.days) {
      EXPECT_EQ(days, c.days) << c.year;
    }
  }
  // Lunar years without a leap month.
  for (int year : {1, 3, 4, 6, 7, 9, 11, 101, 102, 237, 239, 240, 500, 501, 503, 601, 603, 604, 606, 607, 609, 612,
                   614, 615}) {
    for (int m = 1; m <= 12; ++m) {
      const TYiDate lunar = D(year, m, 1);
      TYiDate solar;
      std::string err;
      EXPECT_FALSE(cal.LunarToSolar(&lunar, &solar, true, err)) << year << " leap " << m;
    }
  }
}

TEST(CalendarDate, LunarToSolar) {
  struct Case {
    TYiDate lunar;
    bool leap, ok;
    TYiDate solar;
  } cases[] = {
      {D(2023, 2, 1, 8, 30), true, true, D(2023, 3, 22, 8, 30)},
      {D(2024, 1, 1), false, true, D(2024, 2, 10)},
      {D(2023, 2, 30), true, false, {}},  // that leap month has 29 days
      {D(2024, 5, 1), true, false, {}},   // 2024 has no leap fifth month
      {D(2024, 12, 30), false, false, {}},
      {D(1933, 5, 30), true, true, D(1933, 7, 22)},
      {D(2024, 2, 30), false, true, D(2024, 4, 8)},  // day lowered to 28 only for the start of the search
      {D(237, 2, 1), false, true, D(237, 3, 14)},
      {D(237, 4, 1), false, true, D(237, 4, 12)},
      {D(237, 3, 1), false, false, {}},
      {D(239, 12, 1), false, true, D(239, 12, 13)},  // the first of the two twelfth months
      {D(8, 1, 1), true, true, D(8, 2, 25)},
      {D(8, 1, 1), false, true, D(8, 1, 27)},
      {D(100, 5, 29), true, true, D(100, 7, 23)},
      {D(100, 5, 30), true, false, {}},
      {D(603, 1, 1), true, false, {}},
      {D(-150, 10, 1), false, true, D(-150, 10, 26)},
  };
  MYiDateEx cal;
  for (const auto& c : cases) {
    TYiDate solar;
    std::string err;
    const bool ok = cal.LunarToSolar(&c.lunar, &solar, c.leap, err);
    ASSERT_EQ(ok, c.ok) << show(c.lunar) << (c.leap ? " leap" : "");
    if (ok) {
      EXPECT_EQ(solar, c.solar) << show(c.lunar) << " -> " << show(solar);
      EXPECT_TRUE(err.empty());
    } else {
      EXPECT_EQ(err, "不存在这个农历日期，无法转换到公历！");
    }
  }
  // One record for both: the request is read before the record is used as scratch.
  TYiDate both = D(2023, 2, 1, 6, 5);
  std::string err;
  ASSERT_TRUE(cal.LunarToSolar(&both, &both, true, err));
  EXPECT_EQ(both, D(2023, 3, 22, 6, 5));
}

// Where month numbers repeat or restart, a lunar date can name two days: the conversion gives the first,
// and a date that exists is always found. Expected days from a day-by-day walk of the solar calendar.
TEST(CalendarDate, LunarToSolarWhereMonthNumbersRepeat) {
  struct Case {
    TYiDate lunar, solar;
  } cases[] = {
      {D(-221, 11, 1), D(-221, 10, 1)},  // the same date again on -221-11-29
      {D(10, 11, 1), D(10, 11, 25)},     // the start guess lands in a leap month and searched backwards
      {D(13, 9, 5), D(13, 9, 28)},
      {D(238, 12, 1), D(238, 12, 24)},
      {D(691, 1, 1), D(690, 12, 6)},     // 正月 of the 建子 year; 一月 1 is 691-02-04
      {D(691, 1, 4), D(690, 12, 9)},
      {D(690, 12, 7), D(691, 1, 11)},
      {D(762, 4, 29), D(762, 3, 29)},
      {D(762, 5, 4), D(762, 4, 2)},
  };
  MYiDateEx cal;
  for (const auto& c : cases) {
    TYiDate solar, back;
    std::string err;
    ASSERT_TRUE(cal.LunarToSolar(&c.lunar, &solar, false, err)) << show(c.lunar);
    EXPECT_EQ(solar, c.solar) << show(c.lunar) << " -> " << show(solar);
    EXPECT_FALSE(cal.SolarToLunar(&c.solar, &back));
    EXPECT_EQ(back, c.lunar) << show(c.solar);
  }
}

TEST(CalendarDate, SolarTermMoments) {
  MYiDateEx cal;
  TYiDate out;
  cal.GetJieQiTime(2024, 12, false, &out);
  EXPECT_EQ(out, D(2024, 12, 21, 17, 20));  // 冬至
  cal.GetJieQiTime(2024, 2, true, &out);
  EXPECT_EQ(out, D(2024, 2, 4, 16, 27));  // 立春

  const auto year = cal.GetYearJieQi(2024);
  ASSERT_EQ(year.size(), 24u);
  EXPECT_EQ(D(year[0].year, year[0].month, year[0].day), D(2024, 1, 6));
  EXPECT_EQ(year[0].index, 0);
  EXPECT_EQ(D(year[23].year, year[23].month, year[23].day, year[23].hour, year[23].minute), D(2024, 12, 21, 17, 20));
  for (int i = 0; i < 24; ++i) EXPECT_EQ(year[i].index, i);

  // A term can fall on both 1 January and 31 December; the years beside such a year hold 23.
  struct Case {
    int year;
    size_t count;
    int firstIndex, lastIndex;
  } cases[] = {{-3448, 25, 22, 22}, {-3447, 23, 23, 21}, {1582, 23, 1, 23}};
  for (const auto& c : cases) {
    const auto list = cal.GetYearJieQi(c.year);
    ASSERT_EQ(list.size(), c.count) << c.year;
    EXPECT_EQ(list.front().index, c.firstIndex) << c.year;
    EXPECT_EQ(list.back().index, c.lastIndex) << c.year;
    for (const auto& t : list) EXPECT_EQ(t.year, c.year);
  }
  EXPECT_TRUE(cal.GetYearJieQi(10000).empty());
}

TEST(CalendarDate, YearsOutsideTheCalendarAreRefused) {
  MYiDateEx cal;
  for (int year : {-4714, 10000, 27005, -32768, 32767}) {
    TYiDate out = D(1, 1, 1);
    std::string err;
    EXPECT_FALSE(cal.LunarToSolar(&(out = D(year, 1, 1)), &out, false, err)) << year;
    EXPECT_EQ(err, MYiDateEx::YearRangeMessage) << year;
    int16_t days = 7;
    EXPECT_FALSE(cal.SolarToLunarEx(&(out = D(year, 6, 1)), &out, &days)) << year;
    EXPECT_EQ(out, TYiDate{}) << year;
    EXPECT_EQ(days, 0) << year;
    EXPECT_FALSE(cal.IsValidSolarDate(&(out = D(year, 6, 1)))) << year;
    EXPECT_TRUE(cal.GetYearJieQi(year).empty()) << year;
  }
  // The ends themselves still convert.
  TYiDate lunar;
  cal.SolarToLunar(&(lunar = D(9999, 12, 31)), &lunar);
  EXPECT_EQ(lunar.year, 9999);
  EXPECT_TRUE(cal.IsValidSolarDate(&(lunar = D(-4713, 1, 1))));
}

TEST(CalendarDate, MonthOfSolarTerms) {
  MYiDateEx cal;
  struct Case {
    TYiDate date;
    int branch;
    TYiDate jie, qi, next;
  } cases[] = {
      {D(2024, 2, 10, 12), 3, D(2024, 2, 4, 16, 27), D(2024, 2, 19, 12, 13), D(2024, 3, 5, 10, 22)},
      {D(2024, 1, 3), 1, D(2023, 12, 7, 17, 33), D(2023, 12, 22, 11, 27), D(2024, 1, 6, 4, 49)},
      {D(2024, 1, 6, 5, 0), 2, D(2024, 1, 6, 4, 49), D(2024, 1, 20, 22, 7), D(2024, 2, 4, 16, 27)},
      {D(2024, 2, 4, 16, 0), 2, D(2024, 1, 6, 4, 49), D(2024, 1, 20, 22, 7), D(2024, 2, 4, 16, 27)},
      {D(2024, 12, 25), 1, D(2024, 12, 6, 23, 17), D(2024, 12, 21, 17, 20), D(2025, 1, 5, 10, 32)},
  };
  for (const auto& c : cases) {
    TYiDate out[3];
    EXPECT_EQ(cal.GetMonthJieQi(&c.date, out), c.branch) << show(c.date);
    EXPECT_EQ(out[0], c.jie) << show(out[0]);
    EXPECT_EQ(out[1], c.qi) << show(out[1]);
    EXPECT_EQ(out[2], c.next) << show(out[2]);
  }
}

TEST(CalendarDate, DayPillarAndWeekday) {
  struct Case {
    TYiDate date;
    int pillar, weekday;
  } cases[] = {
      {D(2000, 1, 1), 55, 6},   {D(1949, 10, 1, 23, 30), 1, 6}, {D(1582, 10, 4), 10, 4}, {D(1582, 10, 15), 11, 5},
      {D(-4712, 1, 1), 50, 1},  {D(9999, 12, 31), 54, 5},       {D(-719, 2, 22), 6, -1},
      {D(-4713, 1, 1), 45, -1},  // before JD 0: floored, never negative
  };
  MYiDateEx cal;
  for (const auto& c : cases) {
    EXPECT_EQ(cal.DayGanZhi(&c.date), c.pillar) << show(c.date);
    if (c.weekday >= 0) {
      EXPECT_EQ(cal.WeekDay(&c.date), c.weekday) << show(c.date);
    }
  }
  for (int y = -5000; y < -4700; y += 13) {
    const TYiDate d = D(y, 3, 1);
    const int p = cal.DayGanZhi(&d), w = cal.WeekDay(&d);
    EXPECT_TRUE(p >= 0 && p < 60 && w >= 0 && w < 7) << y;
  }
}

TEST(CalendarDate, FourPillarsOfJ2000Noon) {
  // 2000-01-01 12:00: 己卯 year, 丙子 month, 戊午 day, 戊午 hour, as the chart engine derives them.
  MYiDateEx cal;
  const TYiDate birth = D(2000, 1, 1, 12, 0);
  TYiDate springStart;
  cal.GetJieQiTime(birth.year, 2, true, &springStart);  // 立春
  const int termYear = cal.DateToJd(&birth) < cal.DateToJd(&springStart) ? birth.year - 1 : birth.year;
  const int yearPillar = ((termYear + 6897) % 60 + 60) % 60;
  EXPECT_EQ(yearPillar, 16);  // 己卯

  TYiDate terms[3];
  const int monthBranch = cal.GetMonthJieQi(&birth, terms);
  EXPECT_EQ(monthBranch, 1);  // 子
  const int yearStem = yearPillar % 10 == 0 ? 10 : yearPillar % 10;
  const int tigerStem = (2 * (yearStem % 5) + 1) % 10;                  // stem of the 寅 month
  const int monthStem = (tigerStem + (monthBranch - 3 + 12) % 12) % 10;  // 寅 = 3
  EXPECT_EQ(MYiDateEx::GanZhiOf(monthStem, monthBranch), 13);            // 丙子

  const int dayPillar = cal.DayGanZhi(&birth);
  EXPECT_EQ(dayPillar, 55);  // 戊午
  const int dayStem = dayPillar % 10 == 0 ? 10 : dayPillar % 10;
  const int hourBranch = (birth.hour + 1) / 2 % 12 + 1;            // 午 = 7
  const int ratStem = (2 * (dayStem % 5) - 1 + 10) % 10;           // stem of the 子 hour
  const int hourStem = (ratStem + hourBranch - 1) % 10;
  EXPECT_EQ(MYiDateEx::GanZhiOf(hourStem, hourBranch), 55);        // 戊午
  EXPECT_EQ(MYiDateEx::GanZhiOf(1, 1), 1);
  EXPECT_EQ(MYiDateEx::GanZhiOf(0, 0), 0);
  EXPECT_EQ(MYiDateEx::GanZhiOf(1, 11), 11);
}

TEST(CalendarDate, ChineseNumbers) {
  struct Case {
    int n;
    const char* text;
  } cases[] = {
      {1, "一"},       {9, "九"},          {10, "十"},        {11, "十一"},     {15, "十五"},
      {20, "二十"},    {21, "廿一"},       {25, "廿五"},      {30, "三十"},     {31, "三一"},
      {99, "九九"},    {100, "一○○"},     {999, "九九九"},   {1000, "一○○○"}, {2024, "二○二四"},
      {9999, "九九九九"}, {0, "○○○○"},   {-5, "前五"},      {-10, "前一○"},   {-104, "前一○四"},
      {-2069, "前二○六九"},
  };
  for (const auto& c : cases) EXPECT_EQ(MYiDateEx::ChineseNumber(c.n), c.text) << c.n;
  // By value: two numbers in one expression stay distinct.
  EXPECT_EQ(MYiDateEx::ChineseNumber(12) + "月" + MYiDateEx::ChineseNumber(3) + "日", "十二月三日");
}

TEST(CalendarDate, DatesJulianDaysAndValidity) {
  MYiDateEx cal;
  const TYiDate noon = D(2000, 1, 1, 12, 0);
  EXPECT_EQ(cal.DateToJd(&noon), 2451545 + 1.0 / 86400);  // the second is always 1
  TYiDate back;
  MYiDateEx::JdToDate(2451545.5 + (10 * 60 + 31.5) / 86400.0, &back);
  EXPECT_EQ(back, D(2000, 1, 2, 0, 11));
  MYiDateEx::JdToDate(2451545 + 31.0 / 86400, &back);  // :31 built in double reads back as :30
  EXPECT_EQ(back, D(2000, 1, 1, 12, 0));

  struct Valid {
    TYiDate date;
    bool ok;
  } valid[] = {
      {D(1582, 10, 10), false}, {D(1582, 10, 4), true},  {D(1582, 10, 31), true}, {D(1582, 10, 5), false},
      {D(1582, 10, 14), false}, {D(1582, 10, 15), true}, {D(2023, 2, 29), false}, {D(2024, 2, 29), true},
      {D(1900, 2, 29), false},  {D(1500, 2, 29), true},  {D(2024, 4, 31), false}, {D(2024, 12, 31), true},
  };
  for (const auto& v : valid) EXPECT_EQ(cal.IsValidSolarDate(&v.date), v.ok) << show(v.date);

  struct Next {
    TYiDate from, to;
  } nexts[] = {
      {D(1582, 10, 4, 8, 0), D(1582, 10, 15, 8, 0)},
      {D(2024, 12, 31, 23, 59), D(2025, 1, 1, 23, 59)},
      {D(2024, 2, 28, 0, 0), D(2024, 2, 29, 0, 0)},
      {D(-1, 12, 31, 12, 0), D(0, 1, 1, 12, 0)},
  };
  for (auto n : nexts) {
    cal.NextDay(&n.from);
    EXPECT_EQ(n.from, n.to) << show(n.to);
  }
}

TEST(CalendarDate, SolarTimeAndRounding) {
  MYiDateEx cal;
  struct Case {
    float longitude;
    int mode;
    TYiDate in, out;
  } cases[] = {
      {90.0f, 2, D(2024, 6, 1, 12, 0), D(2024, 6, 1, 10, 0)},
      {120.0f, 2, D(2024, 6, 1, 12, 0), D(2024, 6, 1, 12, 0)},
      {116.4f, 2, D(2024, 6, 1, 12, 0), D(2024, 6, 1, 11, 46)},  // 12:00:01 - 14:23 = 11:45:38
      {87.6f, 2, D(2024, 1, 1, 1, 0), D(2023, 12, 31, 22, 50)},
      {120.0f, 7, D(2024, 6, 1, 12, 0), D(2024, 6, 1, 12, 0)},    // unknown mode: unchanged
  };
  for (const auto& c : cases) {
    TYiDate d = c.in;
    EXPECT_EQ(cal.ApplySolarTime(c.longitude, &d, c.mode), 0);
    EXPECT_EQ(d, c.out) << c.longitude << " -> " << show(d);
  }
  // True solar time adds the equation of time, truncated to whole seconds.
  TYiDate nov = D(2024, 11, 3, 12, 0);
  const double eot = cal.EquationOfTime(&nov);
  EXPECT_NEAR(eot, 16 * 60 + 25, 30);
  const int e = cal.ApplySolarTime(120.0f, &nov, 1);
  EXPECT_EQ(e, int(eot));
  EXPECT_EQ(nov, D(2024, 11, 3, 12, e / 60 + (e % 60 + 1 > 30 ? 1 : 0)));
  TYiDate feb = D(2024, 2, 14, 12, 0);
  EXPECT_NEAR(cal.EquationOfTime(&feb) / 60, -14.2, 0.2);

  EXPECT_EQ(MYiDateEx::RoundTo(2.5, 0), 2);
  EXPECT_EQ(MYiDateEx::RoundTo(-2.5, 0), -3);
  EXPECT_DOUBLE_EQ(MYiDateEx::RoundTo(1.25, 1), 1.2);
  EXPECT_DOUBLE_EQ(MYiDateEx::RoundTo(1.26, 1), 1.3);
  EXPECT_DOUBLE_EQ(MYiDateEx::RoundTo(-1.24, 1), -1.2);
}

// A lunar year starts on its first day: 正月初一 where the calendar has it. In -721 the calendar numbers 正月
// from its 12th day (-722-12-28, the day after -722-11-11 where the old year-start rules begin; found by a
// day-by-day walk), and every other year of the calendar has its 正月初一.
TEST(CalendarDate, LunarYearStartOfEveryYear) {
  MYiDateEx cal;
  TYiDate first;
  ASSERT_TRUE(cal.LunarYearStart(-721, &first));
  EXPECT_EQ(first, D(-722, 12, 28));
  EXPECT_FALSE(cal.LunarYearStart(-4714, &first));
  EXPECT_FALSE(cal.LunarYearStart(10000, &first));

  // Every year of the calendar: its first day is of that year and the day before of an earlier one.
  int years = 0;
  std::vector<int> notFirstOfFirstMonth, wrong;
  for (int year = MYiDateEx::MinYear; year <= MYiDateEx::MaxYear; ++year) {
    TYiDate lunar{}, before{}, lunarBefore{};
    if (!cal.LunarYearStart(year, &first)) {
      wrong.push_back(year);
      continue;
    }
    ++years;
    cal.SolarToLunar(&first, &lunar);
    if (lunar.month != 1 || lunar.day != 1) notFirstOfFirstMonth.push_back(year);
    eph::TJdRecord::ToYiDate(cal.DateToJd(&first) - 1, &before);
    cal.SolarToLunar(&before, &lunarBefore);
    if (first.hour != 0 || first.minute != 0 || lunar.year != year || lunarBefore.year >= year)
      wrong.push_back(year);
  }
  EXPECT_EQ(years, MYiDateEx::MaxYear - MYiDateEx::MinYear + 1);
  EXPECT_EQ(notFirstOfFirstMonth, std::vector<int>{-721});
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " years, the first " << wrong.front();
}
