// The period part of the reading on the program folder the build assembles: the period tables for
// every age of one cast chart, as the report and a script walking the ages build them, and the whole
// period report of the chart built and dropped, and written into the reading pane.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextEdit>
#include <cstdlib>
#include <memory>

#include "chart/ChartEngine.h"
#include "interpret/ChartReport.h"
#include "interpret/PeriodRelations.h"
#include "interpret/PeriodTables.h"
#include "platform/FontSetup.h"
#include "platform/QtReportPane.h"

namespace {

TMlInfo Person() {
    TMlInfo p;
    p.name = "张三";
    p.date[0] = 1990;
    p.date[1] = 3;
    p.date[2] = 11;
    p.date[3] = 2;
    return p;
}

// Tables (and relations) of ages 1 .. bureau + 99 of one chart.
void BM_PeriodTablesAllAges(benchmark::State& state) {
    MTeravEx e;
    TMlInfo p = Person();
    e.Cast(&p);
    TPeriodTables t;
    const int last = e.chart.bureau + 99;
    for (auto _ : state) {
        for (int age = 1; age <= last; ++age) {
            SetPeriodAge(e, static_cast<short>(age));
            BuildPeriodTables(PeriodSourceOf(e), t);
            benchmark::DoNotOptimize(t.yearGrid);
        }
    }
    state.counters["ages"] = last;
}
BENCHMARK(BM_PeriodTablesAllAges)->Unit(benchmark::kMicrosecond);

void BM_PeriodTablesAndRelationsAllAges(benchmark::State& state) {
    MTeravEx e;
    TMlInfo p = Person();
    e.Cast(&p);
    TPeriodTables t;
    TPeriodRelationData d;
    TPeriodRelation out[31];
    const int last = e.chart.bureau + 99;
    for (auto _ : state) {
        for (int age = 1; age <= last; ++age) {
            SetPeriodAge(e, static_cast<short>(age));
            FillPeriodPalaces(PeriodSourceOf(e), d);
            benchmark::DoNotOptimize(FindPeriodRelations(d, out));
            BuildPeriodTables(PeriodSourceOf(e), t);
            benchmark::DoNotOptimize(t.yearGrid);
        }
    }
}
BENCHMARK(BM_PeriodTablesAndRelationsAllAges)->Unit(benchmark::kMicrosecond);

// The period report of one chart: built and dropped, and into the reading pane as the window shows it.
void BM_PeriodReportWithoutPane(benchmark::State& state) {
    MTeravEx e;
    e.SetReport(std::make_unique<MTeravReport>());
    TMlInfo p = Person();
    e.Cast(&p);
    auto* report = static_cast<MTeravReport*>(e.Report());
    for (auto _ : state) {
        report->WritePeriods(e, nullptr);
        benchmark::DoNotOptimize(report->periodFired.data());
    }
}
BENCHMARK(BM_PeriodReportWithoutPane)->Unit(benchmark::kMillisecond);

void BM_PeriodReportIntoPane(benchmark::State& state) {
    QTextEdit edit;
    QtReportPane pane(&edit);
    MTeravEx e;
    e.SetReport(std::make_unique<MTeravReport>());
    e.AttachView(nullptr, &pane, 12, "宋体", 1);
    TMlInfo p = Person();
    e.Cast(&p);
    for (auto _ : state) {
        state.PauseTiming();
        e.ExplainNatal();  // the pane as the cast leaves it before the period part
        state.ResumeTiming();
        e.ExplainPeriods();
    }
    state.counters["blocks"] = e.chart.bureau + 99;
}
BENCHMARK(BM_PeriodReportIntoPane)->Unit(benchmark::kMillisecond);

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
