// The first searches of a run over 100,000 cases in a real program folder, each case with its RTF
// remark file written as the program writes it, set against their floor: one SQL LIKE over the
// remark column, on a fresh connection, measured in the same run (run them with
// --benchmark_enable_random_interleaving=true on a busy machine). "First" is the first search of a
// store (a program run): no row and no remark text of this run is kept yet; what earlier runs learned
// about the remark files (dat/Terav_f.db) is. BM_RemarkSearchNothingKept100000 is the first search
// ever in a folder, which reads every remark file; BM_StatEveryRemarkFile100000 is one stat of every
// remark file, the least a first search over every remark must do besides the floor. Each search and
// its floor also count the CPU time spent on all threads (cpu_ms), which a busy machine moves far less
// than the time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "bench/support/BenchRatio.h"
#include "bench/support/ProcessCpu.h"
#include "bench/support/ProgramFolder.h"
#include "bench/support/SearchCases.h"
#include "cases/CaseSearch.h"
#include "cases/CaseStore.h"
#include "platform/FileWrite.h"

namespace {

constexpr int kCases = 100000;

// The folder, made once, then left alone for a few seconds as any user's files are.
BenchProgramFolder& folder() {
    static std::unique_ptr<BenchProgramFolder> f = [] {
        auto h = search_cases::MakeFolder(kCases);
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        return h;
    }();
    setenv("TERAV_HOME", f->path().c_str(), 1);
    return *f;
}

// The first search of a run of the program in which earlier runs searched the remarks.
void primeKeptTexts() {
    static bool primed = [] {
        MRecordBase store;
        store.Open(folder().dat("Terav.db"), false);
        std::vector<int> ids;
        store.FuzzySearch({"第777例"}, ids);
        return true;
    }();
    (void)primed;
}

// The CPU time an iteration took on all threads, in ms: what the work costs, which the machine's load
// moves far less than the time it takes.
void countCpu(benchmark::State& state, const ProcessCpu& cpu) {
    if (state.iterations() > 0) state.counters["cpu_ms"] = cpu.Ms() / static_cast<double>(state.iterations());
}

// The floor: one LIKE over the remark column on a fresh connection. Registered as the floor of each
// search below (X_Floor), so each is set against a LIKE measured beside it.
void likeRemarkColumn(benchmark::State& state) {
    BenchProgramFolder& f = folder();
    int found = 0;
    ProcessCpu cpu;
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(f.dat("Terav.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select id from case_data where remarkText like ?;", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "%第777例%", -1, SQLITE_TRANSIENT);
        state.ResumeTiming();
        cpu.Start();
        found = 0;
        while (sqlite3_step(st) == SQLITE_ROW) ++found;
        cpu.Stop();
        state.PauseTiming();
        sqlite3_finalize(st);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["found"] = found;
    countCpu(state, cpu);
}

template <typename Search>
void firstSearch(benchmark::State& state, Search search) {
    BenchProgramFolder& f = folder();
    primeKeptTexts();
    std::vector<int> ids;
    unsigned long long read = 0;
    ProcessCpu cpu;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<MRecordBase>();
        store->Open(f.dat("Terav.db"), false);
        state.ResumeTiming();
        cpu.Start();
        search(*store, ids);
        cpu.Stop();
        state.PauseTiming();
        read = store->RemarkFilesRead();
        store.reset();
        state.ResumeTiming();
    }
    state.counters["found"] = static_cast<double>(ids.size());
    state.counters["files_read"] = static_cast<double>(read);
    countCpu(state, cpu);
}

// The condition search's remark test with a word only remark files hold: every case's remark.
void BM_FirstRemarkSearch100000(benchmark::State& state) {
    firstSearch(state, [](MRecordBase& store, std::vector<int>& ids) {
        TSearchCondition c;
        c.bRemark = 1;
        c.remark = "第777例";
        store.Search(c, ids);
    });
}
BENCHMARK(BM_FirstRemarkSearch100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// The same word as the keyword search's only word.
void BM_FirstRemarkKeywordSearch100000(benchmark::State& state) {
    firstSearch(state, [](MRecordBase& store, std::vector<int>& ids) { store.FuzzySearch({"第777例"}, ids); });
}
BENCHMARK(BM_FirstRemarkKeywordSearch100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// A surname and a year: the remark is read where one word is left after the other fields.
void BM_FirstKeywordSearch100000(benchmark::State& state) {
    firstSearch(state, [](MRecordBase& store, std::vector<int>& ids) { store.FuzzySearch({"张", "1990"}, ids); });
}
BENCHMARK(BM_FirstKeywordSearch100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// The first remark search ever in the folder: every remark file is read and its text extracted.
void BM_RemarkSearchNothingKept100000(benchmark::State& state) {
    BenchProgramFolder& f = folder();
    primeKeptTexts();
    const std::string kept = f.dat("Terav_f.db");
    std::string saved;
    file_write::readFile(kept, &saved);
    std::vector<int> ids;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(kept);
        MRecordBase store;
        store.Open(f.dat("Terav.db"), false);
        state.ResumeTiming();
        store.FuzzySearch({"第777例"}, ids);
    }
    file_write::replaceFile(kept, saved);
    state.counters["found"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_RemarkSearchNothingKept100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// A search of the same store again: rows and remark texts kept, the folder watched.
void BM_RemarkSearchAgain100000(benchmark::State& state) {
    BenchProgramFolder& f = folder();
    primeKeptTexts();
    MRecordBase store;
    store.Open(f.dat("Terav.db"), false);
    std::vector<int> ids;
    store.FuzzySearch({"第777例"}, ids);
    for (auto _ : state) store.FuzzySearch({"第777例"}, ids);
    state.counters["found"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_RemarkSearchAgain100000)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// For reference, what the one look at each remark file that a first search needs costs by itself:
// one stat of every file, in one thread.
void BM_StatEveryRemarkFile100000(benchmark::State& state) {
    BenchProgramFolder& f = folder();
    const int dir = ::open((f.path() + "Terav_f").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        char name[64];
        struct stat st;
        for (int i = 1; i <= kCases; ++i) {
            std::snprintf(name, sizeof name, "case%d_x.rtf", i);
            if (::fstatat(dir, name, &st, 0) == 0) ++found;
        }
    }
    ::close(dir);
    state.counters["found"] = found;
}
BENCHMARK(BM_StatEveryRemarkFile100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const std::pair<const char*, int> searches[] = {
        {"BM_FirstRemarkSearch100000", 7}, {"BM_FirstRemarkKeywordSearch100000", 7},
        {"BM_FirstKeywordSearch100000", 7}, {"BM_RemarkSearchNothingKept100000", 3},
        {"BM_RemarkSearchAgain100000", 5},  {"BM_StatEveryRemarkFile100000", 7}};
    for (const auto& [name, repetitions] : searches)
        benchmark::RegisterBenchmark((std::string(name) + "_Floor").c_str(), likeRemarkColumn)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(repetitions);
    for (const char* name :
         {"BM_FirstRemarkSearch100000", "BM_FirstRemarkKeywordSearch100000", "BM_FirstKeywordSearch100000"})
        bench_ratio::Goal(name, 3.0);
    return bench_ratio::Run(argc, argv);
}
