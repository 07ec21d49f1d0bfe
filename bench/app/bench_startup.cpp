// Start-up of the main window on a program folder with 1,000 stored cases: the process-wide objects,
// the window, its first show (settings, store, tree, scripts) until the window is on screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QLineEdit>
#include <QTextEdit>

#include "app/MainWindow.h"
#include "bench/support/BenchApp.h"
#include "cases/CaseDialogs.h"
#include "platform/ModalRunner.h"
#include "cases/CaseStore.h"
#include "cases/SqlDb.h"
#include "platform/Format.h"
#include "tests/cases/CaseFixtures.h"
#include "tests/support/FakeUiDialogs.h"

namespace {

// Every benchmark calls this first, so the Qt widgets built afterwards have a process-wide
// application object.
QApplication& app() { return benchApp(); }

// A program folder with n cases, set as TERAV_HOME.
std::string makeFolder(int n) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps parallel benchmark processes apart. The trailing
    // slash lets later code append "dat/..." directly. remove_all clears what an earlier run with
    // the same id left.
    std::string root = (fs::temp_directory_path() / strfmt("terav-bench-%d", static_cast<int>(getpid()))).string() + "/";
    fs::remove_all(root);
    for (const char* d : {"dat", "script", "doc", "skins", "Terav_f"}) fs::create_directories(root + d);
    // Overwrites any TERAV_HOME already set, so the process objects and window built afterwards
    // use this folder.
    setenv("TERAV_HOME", root.c_str(), 1);
    // The inserts below assume case_data and case_extra already exist in this file once the store
    // has opened it. The raw connection then writes the rows itself.
    MRecordBase store;
    store.Open(root + "dat/Terav.db", false);
    sqldb::Connection c;
    c.Open(root + "dat/Terav.db", false);
    std::string cols, marks;
    // Builds the column list and a matching list of placeholders from the same names, so both stay
    // in step: columns a, b and c give "a,b,c" and "?,?,?".
    for (const std::string& col : MRecordBase::ColumnNames()) {
        cols += (cols.empty() ? "" : ",") + col;
        marks += marks.empty() ? "?" : ",?";
    }
    const std::string insert = "insert into case_data(" + cols + ") values (" + marks + ");";
    const char* classes[] = {"家人", "亲戚朋友", "历史人物", "临时保存"};
    // One transaction around all n inserts, so the file is committed once and not once per row.
    c.Exec("begin;");
    for (int i = 1; i <= n; ++i) {
        TRecordData r;
        r.id = i;
        r.name = strfmt("张%d", i);
        case_fixtures::SpreadBirth(r, i);
        // i % 4 cycles through the four classes: i = 1 gets classes[1] and i = 4 gets classes[0].
        r.className = classes[i % 4];
        r.iProv = 34;
        r.addrName = "未知地";
        r.remarkFile = strfmt("张%d_x", i);
        c.Exec(insert.c_str(), MRecordBase::BuildValues(r));
    }
    // primaryId is set to n, the highest id inserted above.
    c.Exec("update case_extra set primaryId=?;", {TSqlValue::Int(n)});
    c.Exec("commit;");
    return root;
}

// The timed part is building the process objects and the window, showing it, and one event pass.
// The check and the close run with timing paused.
void BM_StartupWith1000Cases(benchmark::State& state) {
    app();
    std::string root = makeFolder(1000);
    setDialogs(std::make_shared<FakeUiDialogs>());
    for (auto _ : state) {
        // Declared before the window, so the window is destroyed first at the end of each
        // iteration.
        TeravProcess process;
        TFrmMain w;
        w.show();
        // Lets the work that show() queued run inside the timed part, so the count checked below
        // is the loaded one.
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.caseCount);
        state.PauseTiming();
        if (w.caseCount != 1000) state.SkipWithError("the tree does not hold 1000 cases");
        w.close();
        state.ResumeTiming();
    }
    // Runs after the loop, so every iteration shares one folder and one fake dialog set.
    setDialogs(nullptr);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_StartupWith1000Cases)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same start-up on a store of 100,000 cases: the tree still shows the newest thousand, so the
// window is usable as quickly.
void BM_StartupWith100000Cases(benchmark::State& state) {
    app();
    std::string root = makeFolder(100000);
    setDialogs(std::make_shared<FakeUiDialogs>());
    for (auto _ : state) {
        TeravProcess process;
        TFrmMain w;
        w.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.caseCount);
        state.PauseTiming();
        // The count is 1000 here too, although the store holds 100,000 rows.
        if (w.caseCount != 1000) state.SkipWithError("the tree does not hold 1000 cases");
        w.close();
        state.ResumeTiming();
    }
    setDialogs(nullptr);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_StartupWith100000Cases)->Unit(benchmark::kMillisecond)->Iterations(5);

// 显示全部命例 on 100,000 cases: from the command to the rebuilt tree, the window answering meanwhile.
void BM_LoadAll100000Cases(benchmark::State& state) {
    app();
    std::string root = makeFolder(100000);
    setDialogs(std::make_shared<FakeUiDialogs>());
    {
        TeravProcess process;
        TFrmMain w;
        w.show();
        QApplication::processEvents();
        for (auto _ : state) {
            // Starts the load. The unnumbered loop below polls events for at most 5 ms at a time
            // until treeBusy clears, so the timing includes the whole rebuild.
            w.pop_s_fullClick();
            while (w.treeBusy) QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (w.caseCount != 100000) state.SkipWithError("the tree does not hold every case");
        }
        w.close();
    }
    setDialogs(nullptr);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_LoadAll100000Cases)->Unit(benchmark::kMillisecond)->Iterations(2);

// Saving one new case with its remark file (category chosen, record added, node added), on a store
// that already holds 1,000 cases.
void BM_SaveOneCase(benchmark::State& state) {
    app();
    std::string root = makeFolder(1000);
    setDialogs(std::make_shared<FakeUiDialogs>());
    // Stands in for running the category dialog modally. It shows the form, presses OK and returns
    // the result, so SaveCase never waits on the user.
    modal::setHook("FrmFenLei", [](QDialog* d) {
        auto* f = static_cast<TFrmFenLei*>(d);
        f->FormShow();
        f->BtnokClick();
        return f->result();
    });
    {
        TeravProcess process;
        TFrmMain w;
        w.show();
        QApplication::processEvents();
        w.EdtName->setText("李四");
        w.EdtYear->setText("1985");
        w.BtnpaiClick();
        QString remark;
        // Forty copies of the same line, built once outside the loop.
        for (int i = 0; i < 40; ++i) remark += QStringLiteral("命宫紫微天府，财帛武曲化禄，官禄廉贞。\n");
        for (auto _ : state) {
            // Resetting, recomputing and filling the remark run untimed, so each measurement
            // covers SaveCase alone. A return value other than 1 counts as not saved.
            state.PauseTiming();
            w.ResetCase();
            w.BtnpaiClick();
            w.RedtPingYu->setPlainText(remark);
            state.ResumeTiming();
            if (w.SaveCase() != 1) state.SkipWithError("not saved");
        }
        w.close();
    }
    // Hooks are cleared before the dialogs are reset, in the reverse order of setting them.
    modal::clearHooks();
    setDialogs(nullptr);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SaveOneCase)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
