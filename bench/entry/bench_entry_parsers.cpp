// Quick entry: parsing one free text (with the program folder's dat/address.ini, which a parse reads
// again only when it changed) and long ones without separators, reading pillar text, and one reverse
// four-pillar search that runs to 9999.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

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

// A pasted text of 100 to 800 KB: a unit character repeated with no separator, after nothing, a blank
// or a name and a blank. The complexity fit after each group shows whether the parse stays linear.
void ParseWithoutSeparators(benchmark::State& state, const char* lead, const char* unit) {
    useProgramFolder();
    MFuzzyInput parser;
    std::string text = lead;
    while (text.size() < static_cast<size_t>(state.range(0)) * 1024) text += unit;
    for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(text));
    state.SetComplexityN(state.range(0));
}
const int registeredLongTexts = [] {
    const struct {
        const char *name, *lead, *unit;
    } texts[] = {{"year", "", "年"}, {"blank_year", " ", "年"}, {"name_year", "张三 ", "年"},
                 {"hour", "", "时"}, {"blank_hour", " ", "时"}, {"name_hour", "张三 ", "时"}};
    for (const auto& t : texts)
        benchmark::RegisterBenchmark((std::string("ParseWithoutSeparators/") + t.name).c_str(),
                                     [t](benchmark::State& state) { ParseWithoutSeparators(state, t.lead, t.unit); })
            ->RangeMultiplier(2)
            ->Range(100, 800)
            ->Complexity(benchmark::oN)
            ->Unit(benchmark::kMillisecond);
    return 0;
}();

void BM_ParsePillarText(benchmark::State& state) {
    int16_t s[4], b[4];
    for (auto _ : state) benchmark::DoNotOptimize(ParsePillarText("年柱：己卯\n月柱：丙子\n日柱：戊午\n时柱：戊午\n", s, b));
}
BENCHMARK(BM_ParsePillarText)->Unit(benchmark::kMicrosecond);

// Every pillar set turns up within a few sixty-year steps, so one search from 4713 BC ends early. The
// search that runs to 9999 is the walk the window makes with 反推 pressed again and again: each search
// starts sixty years after the last find, and the last one finds nothing before 9999.
void BM_ReverseSearchTo9999(benchmark::State& state) {
    pillar_search::PickerItems items;  // 己卯年 丙子月 戊午日 戊午时
    items.yearStem = 5;
    items.yearBranch = 3;
    items.monthBranch = 0;
    items.dayStem = 4;
    items.dayBranch = 6;
    items.hourBranch = 6;
    int pillars[4];
    pillar_search::BuildPillars(items, pillars);
    TYiDate found;
    int searches = 0;
    for (auto _ : state) {
        searches = 0;
        for (int start = -4712;; ++searches) {
            MYiDateEx calendar;  // one calendar object per search, as the window makes
            if (!pillar_search::Search(calendar, pillars, start, &found)) break;
            start = found.year + 60;
        }
    }
    state.counters["searches"] = searches + 1;
}
BENCHMARK(BM_ReverseSearchTo9999)->Unit(benchmark::kMillisecond);

}  // namespace
