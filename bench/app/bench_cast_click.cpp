// 本命盘 in the main window on a real program folder: the cast, the picture, the reading and the steps
// after a cast, from the click until the window has handled what the click posted, with the reading tab
// in front; its floor is the same click with the chart tab in front. The shown reading is laid out in
// steps while the window waits for input; the "LaidOut" run goes on until it is laid out to its end (as
// writing it line by line left it), to show what that costs.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <cstdlib>
#include <memory>

#include "app/MainWindow.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/ProgramFolder.h"
#include "platform/FontSetup.h"
#include "platform/IniFile.h"
#include "platform/UiDialogs.h"
#include "tests/support/FakeUiDialogs.h"

namespace {

enum class Front { Chart, Reading, ReadingLaidOut };

void ClickNatal(benchmark::State& state, Front front) {
    BenchProgramFolder home;
    {
        IniFile ini(home.dat("zdinit.ini"));
        ini.WriteInteger("window", "width", 1366);
        ini.WriteInteger("window", "height", 738);
    }
    setDialogs(std::make_shared<FakeUiDialogs>());
    {
        TeravProcess process;
        TFrmMain w;
        w.show();
        QApplication::processEvents();
        w.PageMain->setCurrentIndex(front == Front::Chart ? 0 : 1);
        w.EdtName->setText("张三");
        int i = 0;
        for (auto _ : state) {
            state.PauseTiming();
            w.EdtYear->setText(QString::number(1940 + (i * 7) % 80));
            w.CboM->setCurrentIndex(i % 12);
            w.CboD->setCurrentIndex((i * 11) % 28);
            w.CboH->setCurrentIndex((i * 5) % 24);
            ++i;
            QApplication::processEvents();
            state.ResumeTiming();
            w.BtnpaiClick();
            QApplication::processEvents();
            if (front == Front::ReadingLaidOut)
                benchmark::DoNotOptimize(w.Redt->document()->documentLayout()->documentSize());
            if (!w.bChartValid || w.Redt->document()->isEmpty()) state.SkipWithError("no chart or no reading");
        }
        w.close();
    }
    setDialogs(nullptr);
}

void BM_NatalClickReadingTab(benchmark::State& state) { ClickNatal(state, Front::Reading); }
BENCHMARK(BM_NatalClickReadingTab)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NatalClickReadingTabLaidOut(benchmark::State& state) { ClickNatal(state, Front::ReadingLaidOut); }
BENCHMARK(BM_NatalClickReadingTabLaidOut)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NatalClickReadingTab_Floor(benchmark::State& state) { ClickNatal(state, Front::Chart); }
BENCHMARK(BM_NatalClickReadingTab_Floor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_NatalClickReadingTabLaidOut_Floor(benchmark::State& state) { ClickNatal(state, Front::Chart); }
BENCHMARK(BM_NatalClickReadingTabLaidOut_Floor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    fonts::install();
    bench_ratio::Goal("BM_NatalClickReadingTab", 2.5);
    return bench_ratio::Run(argc, argv);
}
