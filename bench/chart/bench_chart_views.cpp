// The views a user waits for after a cast in the 中州派 layout of a fresh settings file: a full redraw
// of the chart picture, the period grid laid out around "now" and drawn on the picker's picture, and
// the flow view of a flow time.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "chart/ChartEngine.h"
#include "platform/FontSetup.h"
#include "platform/QtImageCanvas.h"

namespace {

TMlInfo Worked() {
    TMlInfo p;
    p.name = "张三";
    p.addrName = "北京市";
    p.bMale = 0;
    const int16_t date[5] = {2000, 8, 16, 4, 0};
    for (int i = 0; i < 5; ++i) p.date[i] = date[i];
    p.iPanStyle = 0;
    return p;
}

void BM_RedrawZhongZhou(benchmark::State& state) {
    QtImageCanvas canvas;
    MTeravEx e;
    e.AttachView(&canvas, nullptr, static_cast<int>(state.range(0)), "宋体", 0);
    TMlInfo p = Worked();
    e.Cast(&p);
    for (auto _ : state) e.DrawChart(e.LifeBranch());
}
BENCHMARK(BM_RedrawZhongZhou)->Arg(9)->Arg(12)->Unit(benchmark::kMillisecond);

// A redraw of the chart and of the period grid on the picker's picture.
void BM_RedrawWithPeriodGrid(benchmark::State& state) {
    QtImageCanvas canvas, picker;
    picker.Resize(1123, 230);
    picker.SetFont({"宋体", 12});
    MTeravEx e;
    e.AttachView(&canvas, nullptr, 9, "宋体", 0);
    TMlInfo p = Worked();
    e.Cast(&p);
    e.SetFlowNow();
    for (auto _ : state) {
        e.DrawChart(e.LifeBranch());
        e.DrawPeriodGrid(&picker, 2);
    }
}
BENCHMARK(BM_RedrawWithPeriodGrid)->Unit(benchmark::kMillisecond);

// The grid laid out around "now", as after every cast (all five levels and their selections).
void BM_FlowNow(benchmark::State& state) {
    MTeravEx e;
    TMlInfo p = Worked();
    e.Cast(&p);
    for (auto _ : state) e.SetFlowNow();
}
BENCHMARK(BM_FlowNow)->Unit(benchmark::kMillisecond);

// Every year of a life picked in turn on the picker: the month, day and hour rows of each year built.
void BM_EveryYearOfALife(benchmark::State& state) {
    MTeravEx e;
    TMlInfo p = Worked();
    e.Cast(&p);
    e.SetFlowNow();
    for (auto _ : state) {
        for (int d = 0; d < e.periodGrid[0].cellCount; ++d) {
            e.gridRows[0].selected = static_cast<int16_t>(d);
            e.rebuildFrom = 0;
            e.BuildPeriodGrid();
            for (int y = 0; y < e.periodGrid[1].cellCount; ++y) {
                e.gridRows[1].selected = static_cast<int16_t>(y);
                e.rebuildFrom = 1;
                e.BuildPeriodGrid();
            }
        }
    }
}
BENCHMARK(BM_EveryYearOfALife)->Unit(benchmark::kMillisecond);

// The 流年 button: the flow time set and the flow view drawn, in each layout.
void BM_FlowDateAndRedraw(benchmark::State& state) {
    QtImageCanvas canvas;
    MTeravEx e;
    e.AttachView(&canvas, nullptr, 9, "宋体", static_cast<int>(state.range(0)));
    TMlInfo p = Worked();
    p.iPanStyle = static_cast<uint8_t>(state.range(0));
    e.Cast(&p);
    TYiDate t{2023, 8, 19, 3, 12};
    const double jd = e.calendar.DateToJd(&t);
    for (auto _ : state) benchmark::DoNotOptimize(e.SetFlowDate(jd));
}
BENCHMARK(BM_FlowDateAndRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TERAV_HOME", TERAV_PROGRAM_FOLDER, 1);  // the assembled program folder
    QGuiApplication app(argc, argv);
    fonts::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
