// The perpetual calendar: drawing one month into the window's picture (476 x 330) with the program's fonts,
// as a redraw after a click, a picker change or a month step does.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "entry/CalendarMonth.h"
#include "platform/FontSetup.h"
#include "platform/QtImageCanvas.h"

namespace {

void ensureApp() {
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_calendar_month";
        static char* argv[] = {name, nullptr};
        auto* a = new QGuiApplication(argc, argv);
        fonts::install();
        return a;
    }();
    (void)app;
}

// Month after month from January 2020, the year's solar terms loaded when the year changes.
void BM_DrawNextMonth(benchmark::State& state) {
    ensureApp();
    QtImageCanvas canvas;
    canvas.Resize(476, 330);
    MCalendarMonth m;
    int year = 2020, month = 1;
    m.LoadYearTerms(year);
    for (auto _ : state) {
        m.curDate = TYiDate{static_cast<int16_t>(year), static_cast<int16_t>(month), 1, 12, 0};
        m.monthDays = m.MonthDays(m.curDate);
        m.DrawMonth(canvas, 9);
        benchmark::DoNotOptimize(m.ShowLabels());
        if (++month > 12) {
            month = 1;
            if (++year > 2100) year = 2020;
            m.LoadYearTerms(year);
        }
    }
}
BENCHMARK(BM_DrawNextMonth)->Unit(benchmark::kMicrosecond);

// The same month again with another day chosen (a click on the picture).
void BM_RedrawSameMonth(benchmark::State& state) {
    ensureApp();
    QtImageCanvas canvas;
    canvas.Resize(476, 330);
    MCalendarMonth m;
    m.LoadYearTerms(2034);
    int day = 1;
    for (auto _ : state) {
        m.curDate = TYiDate{2034, 1, static_cast<int16_t>(day), 12, 0};
        m.monthDays = m.MonthDays(m.curDate);
        m.DrawMonth(canvas, 9);
        benchmark::DoNotOptimize(m.ShowLabels());
        day = day % 31 + 1;
    }
}
BENCHMARK(BM_RedrawSameMonth)->Unit(benchmark::kMicrosecond);

// Loading a year's solar terms (a year step).
void BM_LoadYearTerms(benchmark::State& state) {
    MCalendarMonth m;
    int year = 1900;
    for (auto _ : state) {
        m.LoadYearTerms(year);
        if (++year > 2100) year = 1900;
    }
}
BENCHMARK(BM_LoadYearTerms)->Unit(benchmark::kMicrosecond);

}  // namespace
