// A headless natal cast (validation, calendar work and every computation step, no picture, no
// report), and a full redraw of the chart into a QImage with the pinned font.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "chart/ChartEngine.h"
#include "platform/FontSetup.h"
#include "platform/QtImageCanvas.h"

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

void BM_NatalCast(benchmark::State& state) {
    setenv("TERAV_HOME", "/nonexistent-terav-bench/", 1);  // no set.ini: engine defaults
    MTeravEx e;
    int i = 0;
    for (auto _ : state) {
        TMlInfo p = Person(i++);
        benchmark::DoNotOptimize(e.Cast(&p));
    }
}
BENCHMARK(BM_NatalCast)->Unit(benchmark::kMicrosecond);

void BM_Redraw(benchmark::State& state) {
    setenv("TERAV_HOME", "/nonexistent-terav-bench/", 1);
    QtImageCanvas canvas;
    MTeravEx e;
    e.AttachView(&canvas, nullptr, static_cast<int>(state.range(0)), "宋体", 1);
    TMlInfo p = Person(3);
    e.Cast(&p);
    for (auto _ : state) e.DrawChart(e.LifeBranch());
}
BENCHMARK(BM_Redraw)->Arg(9)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    fonts::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
