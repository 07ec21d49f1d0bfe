// The natal reading of one cast chart (birth-year lines and the nine topics) on the program folder
// the build assembles: built and dropped, and written into the reading pane as the window shows it
// (with the pattern analysis); and how often each pattern holds over a thousand random births.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "chart/ChartEngine.h"
#include "interpret/ChartReport.h"
#include "interpret/PatternAnalysis.h"
#include "platform/FontSetup.h"
#include "platform/QtReportPane.h"

namespace {

TMlInfo Person(int i) {
    TMlInfo p;
    p.name = "张三";
    p.bMale = static_cast<uint8_t>(i % 2);
    p.date[0] = static_cast<int16_t>(1930 + (i * 7) % 90);
    p.date[1] = static_cast<int16_t>(1 + i % 12);
    p.date[2] = static_cast<int16_t>(1 + (i * 11) % 28);
    p.date[3] = static_cast<int16_t>((i * 5) % 24);
    p.iPanStyle = 1;
    return p;
}

// Engines with a report, each holding a different cast chart.
std::vector<std::unique_ptr<MTeravEx>> CastCharts(int n, ReportPane* pane) {
    std::vector<std::unique_ptr<MTeravEx>> out;
    for (int i = 0; i < n; ++i) {
        auto e = std::make_unique<MTeravEx>();
        e->SetReport(std::make_unique<MTeravReport>());
        e->AttachView(nullptr, pane, 12, "宋体", 1);
        TMlInfo p = Person(i);
        e->Cast(&p);
        out.push_back(std::move(e));
    }
    return out;
}

void BM_NatalReadingWithoutPane(benchmark::State& state) {
    auto charts = CastCharts(32, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        MTeravEx& e = *charts[i++ % charts.size()];
        auto* report = static_cast<MTeravReport*>(e.Report());
        report->WriteNatal(e, nullptr);
        benchmark::DoNotOptimize(report->fired.data());
    }
}
BENCHMARK(BM_NatalReadingWithoutPane)->Unit(benchmark::kMicrosecond);

void BM_NatalReadingIntoPane(benchmark::State& state) {
    QTextEdit edit;
    QtReportPane pane(&edit);
    auto charts = CastCharts(32, &pane);
    size_t i = 0;
    for (auto _ : state) {
        MTeravEx& e = *charts[i++ % charts.size()];
        e.ExplainNatal();
    }
}
BENCHMARK(BM_NatalReadingIntoPane)->Unit(benchmark::kMillisecond);

// The share of 1,000 seeded random births for which each pattern holds, as counters p01..p59
// (a pattern that never or always holds would be a fault in its test).
void BM_PatternShares(benchmark::State& state) {
    std::mt19937 rng(20261214);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    MTeravEx e;
    e.SetReport(std::make_unique<MTeravReport>());
    int held[kPatternCount + 1] = {};
    const int births = 1000;
    for (auto _ : state) {
        for (int i = 0; i < births; ++i) {
            TMlInfo p;
            p.date[0] = static_cast<int16_t>(pick(1900, 2050));
            p.date[1] = static_cast<int16_t>(pick(1, 12));
            p.date[2] = static_cast<int16_t>(pick(1, 28));
            p.date[3] = static_cast<int16_t>(pick(0, 23));
            p.bMale = static_cast<uint8_t>(pick(0, 1));
            e.Cast(&p);
            auto* report = static_cast<MTeravReport*>(e.Report());
            for (int n : HeldPatterns(RuleContext(e, report->analysis))) ++held[n];
        }
    }
    for (int n = 1; n <= kPatternCount; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "p%02d", n);
        state.counters[name] = double(held[n]) / births;
    }
}
BENCHMARK(BM_PatternShares)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TERAV_HOME", TERAV_PROGRAM_DIR "/", 1);
    QApplication app(argc, argv);
    fonts::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
