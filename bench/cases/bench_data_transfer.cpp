// Whole-store work on 10,000 cases with their remark files, in a real program folder: a backup,
// a compaction, an import of a database file (which writes every case's remark file), and imports of
// birthday files whose lines all name one person at one time (each case needs a suffix of its own).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <filesystem>

#include "bench/support/ProgramFolder.h"
#include "cases/RemarkRtf.h"
#include "tests/cases/CaseFixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCases = 10000;

// Remark files as the program writes them, which takes the application object.
void writeRemarksAsRtf() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(argc, argv);
    remark_rtf::Install();
}

// One folder of 10,000 cases and its export, made once for all runs.
struct Source {
    BenchProgramFolder folder;
    std::string exported;
    Source() {
        writeRemarksAsRtf();
        case_fixtures::FillStore(folder.path(), kCases, "甲");
        MRecordBase store;
        store.Open(folder.dat("Terav.db"), nullptr, false);
        exported = folder.path() + "all.db";
        store.ExportDatabase(exported, {}, true, {});
    }
};

Source& source() {
    static Source s;
    return s;
}

void BM_Backup(benchmark::State& state) {
    Source& s = source();
    setenv("TERAV_HOME", s.folder.path().c_str(), 1);
    MRecordBase store;
    store.Open(s.folder.dat("Terav.db"), nullptr, false);
    int n = 0;
    for (auto _ : state) {
        const std::string target = s.folder.path() + "backup" + std::to_string(n++) + "/";
        fs::create_directory(target);
        if (!store.Backup(target)) state.SkipWithError(store.lastMessage.c_str());
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Compact(benchmark::State& state) {
    Source& s = source();
    BenchProgramFolder work;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(s.folder.dat("Terav.db"), work.dat("Terav.db"), fs::copy_options::overwrite_existing);
        MRecordBase store;
        store.Open(work.dat("Terav.db"), nullptr, false);
        state.ResumeTiming();
        if (store.Compact({}) != kCases) state.SkipWithError(store.lastMessage.c_str());
    }
}
BENCHMARK(BM_Compact)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportDatabase(benchmark::State& state) {
    Source& s = source();
    for (auto _ : state) {
        state.PauseTiming();
        auto work = std::make_unique<BenchProgramFolder>();
        MRecordBase store;
        store.Open(work->dat("Terav.db"), nullptr, false);
        state.ResumeTiming();
        if (store.ImportDatabase(s.exported, {}) != kCases) state.SkipWithError(store.lastMessage.c_str());
        state.PauseTiming();
        work.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportEqualBirthdayLines(benchmark::State& state) {
    writeRemarksAsRtf();
    std::string lines;
    for (int i = 0; i < state.range(0); ++i) lines += "李明 男 1980-5-17-8:30 北京市朝阳区\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        auto work = std::make_unique<BenchProgramFolder>();
        work->writeFile("家人.txt", lines);
        MRecordBase store;
        store.Open(work->dat("Terav.db"), nullptr, false);
        state.ResumeTiming();
        if (store.ImportBirthdayFile(work->path() + "家人.txt") != state.range(0))
            state.SkipWithError("not every line imported");
        state.PauseTiming();
        work.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportEqualBirthdayLines)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
