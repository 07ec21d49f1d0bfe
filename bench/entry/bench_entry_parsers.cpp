// Quick entry: parsing one free text (with the program folder's dat/address.ini, read afresh by every parse,
// as the window does), reading pillar text, and one reverse four-pillar search that runs to 9999.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "entry/FuzzyInput.h"
#include "entry/PillarSearch.h"

namespace {

void useProgramFolder() { setenv("TERAV_HOME", TERAV_PROGRAM_DIR, 1); }

void BM_ParseFreeText(benchmark::State& state) {
    useProgramFolder();
    MFuzzyInput parser;
    const std::string texts[] = {
        "王秀英，女，汉族，农历1962年腊月廿三日申时出生于湖南省长沙市 ",
        "陈志远（1975年10月8日下午3点20分），男，北京 ",
        "无名 男 民国39年10月10日戌时 ",
    };
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(texts[i++ % 3]));
}
BENCHMARK(BM_ParseFreeText)->Unit(benchmark::kMicrosecond);

void BM_ParsePillarText(benchmark::State& state) {
    int16_t s[4], b[4];
    for (auto _ : state) benchmark::DoNotOptimize(ParsePillarText("年柱：己卯\n月柱：丙子\n日柱：戊午\n时柱：戊午\n", s, b));
}
BENCHMARK(BM_ParsePillarText)->Unit(benchmark::kMicrosecond);

// Pillars that occur nowhere from 4713 BC to 9999, so every candidate year is tried.
void BM_ReverseSearchTo9999(benchmark::State& state) {
    MYiDateEx cal;
    int pillars[4] = {1, 3, 1, 1};
    TYiDate found;
    for (int day = 1; day <= 60; ++day) {
        pillars[2] = day;
        if (!pillar_search::Search(cal, pillars, -4712, &found)) break;
    }
    state.counters["pillar_found"] = pillar_search::Search(cal, pillars, -4712, &found);
    for (auto _ : state) {
        MYiDateEx calendar;  // one calendar object per search, as the window makes
        benchmark::DoNotOptimize(pillar_search::Search(calendar, pillars, -4712, &found));
    }
}
BENCHMARK(BM_ReverseSearchTo9999)->Unit(benchmark::kMillisecond);

}  // namespace
