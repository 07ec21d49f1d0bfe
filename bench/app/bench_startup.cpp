// Start-up of the main window on a program folder with 1,000 stored cases: the process-wide objects,
// the window, its first show (settings, store, tree, scripts) until the window is on screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/MainWindow.h"
#include "cases/CaseStore.h"
#include "cases/SqlDb.h"
#include "platform/Format.h"
#include "platform/FontSetup.h"
#include "tests/support/FakeUiDialogs.h"

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_app";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* q = new QApplication(argc, argv);
        fonts::install();
        return q;
    }();
    return *a;
}

// A program folder with n cases, set as TERAV_HOME.
std::string makeFolder(int n) {
    namespace fs = std::filesystem;
    std::string root = (fs::temp_directory_path() / strfmt("terav-bench-%d", static_cast<int>(getpid()))).string() + "/";
    fs::remove_all(root);
    for (const char* d : {"dat", "script", "doc", "skins", "Terav_f"}) fs::create_directories(root + d);
    setenv("TERAV_HOME", root.c_str(), 1);
    MRecordBase store;
    store.Open(root + "dat/Terav.db", nullptr, false);
    sqldb::Connection c;
    c.Open(root + "dat/Terav.db", false);
    std::string cols, marks;
    for (const std::string& col : MRecordBase::ColumnNames()) {
        cols += (cols.empty() ? "" : ",") + col;
        marks += marks.empty() ? "?" : ",?";
    }
    const std::string insert = "insert into case_data(" + cols + ") values (" + marks + ");";
    const char* classes[] = {"家人", "亲戚朋友", "历史人物", "临时保存"};
    c.Exec("begin;");
    for (int i = 1; i <= n; ++i) {
        TRecordData r;
        r.id = i;
        r.name = strfmt("张%d", i);
        r.date[0] = static_cast<int16_t>(1900 + i % 120);
        r.date[1] = static_cast<int16_t>(1 + i % 12);
        r.date[2] = static_cast<int16_t>(1 + i % 28);
        r.date[3] = static_cast<int16_t>(i % 24);
        r.date[4] = static_cast<int16_t>(i % 60);
        r.bMale = static_cast<uint8_t>(i % 2);
        r.className = classes[i % 4];
        r.iProv = 34;
        r.addrName = "未知地";
        r.remarkFile = strfmt("张%d_x", i);
        c.Exec(insert.c_str(), MRecordBase::BuildValues(r));
    }
    c.Exec("update case_extra set primaryId=?;", {TSqlValue::Int(n)});
    c.Exec("commit;");
    return root;
}

void BM_StartupWith1000Cases(benchmark::State& state) {
    app();
    std::string root = makeFolder(1000);
    setDialogs(std::make_shared<FakeUiDialogs>());
    for (auto _ : state) {
        TeravProcess process;
        TFrmMain w;
        w.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.caseCount);
        state.PauseTiming();
        if (w.caseCount != 1000) state.SkipWithError("the tree does not hold 1000 cases");
        w.close();
        state.ResumeTiming();
    }
    setDialogs(nullptr);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_StartupWith1000Cases)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
