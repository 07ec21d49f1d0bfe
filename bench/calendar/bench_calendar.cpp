/*
 * Times the ephemeris solvers, each in a full and a Low form, and the calendar object's
 * conversions between solar and lunar dates. The inputs come from a counter i that advances each
 * iteration, so successive calls see different arguments. The calendar objects are built once
 * outside the loop, except in the benchmarks that time construction itself. Julian days are turned
 * into dates through dateOfJd.
 */
#include <benchmark/benchmark.h>

#include "calendar/Ephemeris.h"

using namespace eph;

namespace {

// Targets spread over 1900..2100 so the series see varied arguments.
double newMoonTarget(int i) { return (-1236 + (i * 37) % 2473) * 2 * Pi; }
// (i*71) % 4800 runs from 0 to 4799, so targets are -2400..2399 multiples of Pi/12. For example, i
// = 0 gives -200 Pi and i = 1 gives -2329 Pi/12.
double termTarget(int i) { return (-2400 + (i * 71) % 4800) * Pi / 12; }

void BM_SolveElongation(benchmark::State& state) {
  int i = 0;
  // The post-increment hands each iteration a new target, so no result repeats from the previous
  // call.
  for (auto _ : state) benchmark::DoNotOptimize(SolveElongation(newMoonTarget(i++)));
}
BENCHMARK(BM_SolveElongation);

void BM_SolveElongationLow(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SolveElongationLow(newMoonTarget(i++)));
}
BENCHMARK(BM_SolveElongationLow);

void BM_SolveSunLongitude(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SolveSunLongitude(termTarget(i++)));
}
BENCHMARK(BM_SolveSunLongitude);

void BM_SolveSunLongitudeLow(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SolveSunLongitudeLow(termTarget(i++)));
}
BENCHMARK(BM_SolveSunLongitudeLow);

}  // namespace

#include "calendar/CalendarDate.h"

namespace {

// Builds a TYiDate from a Julian day through TJdRecord::ToYiDate.
TYiDate dateOfJd(double jd) {
  TYiDate d;
  TJdRecord::ToYiDate(jd, &d);
  return d;
}

void BM_ConstructCalendar(benchmark::State& state) {
  for (auto _ : state) {
    MYiDateEx cal;
    // Passing the address keeps the otherwise unused construction from being optimised away.
    benchmark::DoNotOptimize(&cal);
  }
}
BENCHMARK(BM_ConstructCalendar);

// What the first calendar object of a process pays once: unpacking both digit strings.
void BM_ExpandCorrections(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(LunarCalc::ExpandCorrections(lunar_data::NewMoonCorrPacked));
    benchmark::DoNotOptimize(LunarCalc::ExpandCorrections(lunar_data::TermCorrPacked));
  }
}
BENCHMARK(BM_ExpandCorrections);

// Each conversion in another year (a fresh lunar-year layout every time), 1900..2100.
void BM_SolarToLunarSpread(benchmark::State& state) {
  MYiDateEx cal;
  int i = 0;
  for (auto _ : state) {
    // The offset stays below 73413 days. A step of 7919 days, over 21 years, lands each call in
    // another year: i = 1 gives 2422940.
    const TYiDate solar = dateOfJd(2415021 + (i++ * 7919) % 73413);
    TYiDate lunar;
    benchmark::DoNotOptimize(cal.SolarToLunar(&solar, &lunar));
  }
}
BENCHMARK(BM_SolarToLunarSpread);

// The same spread over historical years (-720..1959): mean tables and corrected formulas.
void BM_SolarToLunarHistorical(benchmark::State& state) {
  MYiDateEx cal;
  int i = 0;
  for (auto _ : state) {
    // The same stepping over a window 978000 days wide, starting at 1458000.
    const TYiDate solar = dateOfJd(1458000 + (i++ * 7919) % 978000);
    TYiDate lunar;
    benchmark::DoNotOptimize(cal.SolarToLunar(&solar, &lunar));
  }
}
BENCHMARK(BM_SolarToLunarHistorical);

void BM_LunarToSolar(benchmark::State& state) {
  MYiDateEx cal;
  int i = 0;
  std::string err;
  for (auto _ : state) {
    // Year 1900..2099, month 1..12, day 1..29. For example, i = 13 gives 1981-2-14.
    const TYiDate lunar{int16_t(1900 + (i * 37) % 200), int16_t(1 + i % 12), int16_t(1 + i % 29), 12, 0};
    ++i;
    TYiDate solar;
    benchmark::DoNotOptimize(cal.LunarToSolar(&lunar, &solar, false, err));
  }
}
BENCHMARK(BM_LunarToSolar);

// The slowest call: a lunar date that does not exist searches 181 days.
void BM_LunarToSolarMissing(benchmark::State& state) {
  MYiDateEx cal;
  std::string err;
  // The true passed as the leap flag below asks for the leap form of this month.
  const TYiDate lunar{2024, 5, 1, 12, 0};
  for (auto _ : state) {
    TYiDate solar;
    benchmark::DoNotOptimize(cal.LunarToSolar(&lunar, &solar, true, err));
  }
}
BENCHMARK(BM_LunarToSolarMissing);

void BM_GetYearJieQi(benchmark::State& state) {
  MYiDateEx cal;
  int i = 0;
  // Years cycle through 1900..2099 in steps of 37.
  for (auto _ : state) benchmark::DoNotOptimize(cal.GetYearJieQi(1900 + (i++ * 37) % 200));
}
BENCHMARK(BM_GetYearJieQi);

// One perpetual-calendar month: 31 day conversions by a fresh calendar object.
void BM_PerpetualCalendarMonth(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    // Built inside the loop, so each month also pays the calendar object's construction.
    MYiDateEx cal;
    const int year = 1900 + (i * 37) % 200, month = 1 + i % 12;
    ++i;
    for (int day = 1; day <= 31; ++day) {
      const TYiDate solar{int16_t(year), int16_t(month), int16_t(day), 0, 0};
      TYiDate lunar;
      benchmark::DoNotOptimize(cal.SolarToLunar(&solar, &lunar));
    }
  }
}
BENCHMARK(BM_PerpetualCalendarMonth);

}  // namespace
