// A headless natal cast (options, validation, calendar work and every computation step, no picture,
// no report) in a real program folder, and a full redraw of the chart into a QImage with the pinned
// font. The "_Today" runs measure the paths these replaced.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "bench/support/BenchRatio.h"
#include "bench/support/ProgramFolder.h"
#include "calendar/CalendarCache.h"
#include "chart/ChartEngine.h"
#include "platform/AppPaths.h"
#include "platform/FontSetup.h"
#include "platform/IniFile.h"
#include "platform/QtImageCanvas.h"
#include "tests/support/PainterPerCallCanvas.h"

namespace {

TMlInfo Person(int i) {
    TMlInfo p;
    p.name = "张三";
    p.addrName = "北京市";
    p.bMale = static_cast<uint8_t>(i % 2);
    p.date[0] = static_cast<int16_t>(1950 + i % 70);
    p.date[1] = static_cast<int16_t>(1 + i % 12);
    p.date[2] = static_cast<int16_t>(1 + (i * 7) % 28);
    p.date[3] = static_cast<int16_t>((i * 5) % 24);
    p.date[4] = static_cast<int16_t>((i * 13) % 60);
    p.iPanStyle = 1;
    return p;
}

// Warm: the births cycle through 70 years, whose calendar work is kept after the first round.
void BM_NatalCast(benchmark::State& state) {
    BenchProgramFolder home;
    calendar_cache::SetEnabled(true);
    MTeravEx e;
    int i = 0;
    for (auto _ : state) {
        TMlInfo p = Person(i++);
        benchmark::DoNotOptimize(e.Cast(&p));
    }
}
BENCHMARK(BM_NatalCast)->Unit(benchmark::kMicrosecond);

// Today's cast: every year solved afresh, and the options read key by key (the file read once per
// key, twenty times; the cast's own read is the twentieth).
void BM_NatalCast_Today(benchmark::State& state) {
    BenchProgramFolder home;
    calendar_cache::SetEnabled(false);
    MTeravEx e;
    int i = 0;
    const char* keys[] = {"tg5",     "tg7",  "tg9",      "tm",     "run",   "showfu", "showxiao",
                          "save",    "idate", "ileft",   "miaoxian", "iYunLi", "zishi", "bZiHua",
                          "iMiaoSymbol", "bPreSymbol", "bExplainNeutral", "bExplainGood", "bExplainBad"};
    for (auto _ : state) {
        IniFile ini(app_paths::DatDir() + "set.ini");
        int sum = 0;
        for (const char* k : keys) sum += ini.ReadInteger("terav", k, 0);
        benchmark::DoNotOptimize(sum);
        TMlInfo p = Person(i++);
        benchmark::DoNotOptimize(e.Cast(&p));
    }
    calendar_cache::SetEnabled(true);
}
BENCHMARK(BM_NatalCast_Today)->Unit(benchmark::kMicrosecond);

// A redraw of the cast chart (modern layout) into the picture.
template <class Canvas>
void Redraw(benchmark::State& state) {
    BenchProgramFolder home;
    Canvas canvas;
    MTeravEx e;
    e.AttachView(&canvas, nullptr, static_cast<int>(state.range(0)), "宋体", 1);
    TMlInfo p = Person(3);
    e.Cast(&p);
    for (auto _ : state) e.DrawChart(e.LifeBranch());
}

void BM_Redraw(benchmark::State& state) { Redraw<QtImageCanvas>(state); }
BENCHMARK(BM_Redraw)->Arg(9)->Arg(12)->Unit(benchmark::kMillisecond);

// Today's canvas: a painter and a font made for every call.
void BM_Redraw_Today(benchmark::State& state) { Redraw<PainterPerCallCanvas>(state); }
BENCHMARK(BM_Redraw_Today)->Arg(9)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    fonts::install();
    bench_ratio::Limit("BM_NatalCast", 25e-6);
    return bench_ratio::Run(argc, argv);
}
