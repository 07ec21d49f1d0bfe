#include <benchmark/benchmark.h>

#include "calendar/Ephbase.h"

using namespace eph;

namespace {

// Targets spread over 1900..2100 so the series see varied arguments.
double newMoonTarget(int i) { return (-1236 + (i * 37) % 2473) * 2 * Pi; }
double termTarget(int i) { return (-2400 + (i * 71) % 4800) * Pi / 12; }

void BM_SolveElongation(benchmark::State& state) {
  int i = 0;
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
