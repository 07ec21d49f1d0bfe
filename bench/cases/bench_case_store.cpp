// Case store speed: saving cases one by one and filling the case tree with the newest cases.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "cases/CaseStore.h"

namespace fs = std::filesystem;

namespace {

// A program folder of its own in the temp folder (the store looks for dat/ and Terav_f/ there).
struct BenchFolder {
    std::string path;
    BenchFolder() {
        std::string tmpl = (fs::temp_directory_path() / "terav-bench-XXXXXX").string();
        path = std::string(mkdtemp(tmpl.data())) + "/";
        fs::create_directories(path + "dat");
        fs::create_directories(path + "Terav_f");
        setenv("TERAV_HOME", path.c_str(), 1);
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string db(int n = 0) const { return path + "dat/Terav" + (n ? std::to_string(n) : "") + ".db"; }
};

TRecordData benchCase(int i) {
    TRecordData r;
    r.name = "测试案例" + std::to_string(i);
    r.className = "亲戚朋友";
    r.date[0] = static_cast<int16_t>(1950 + i % 60);
    r.date[1] = static_cast<int16_t>(1 + i % 12);
    r.date[2] = static_cast<int16_t>(1 + i % 28);
    r.date[3] = static_cast<int16_t>(i % 24);
    r.date[4] = static_cast<int16_t>(i % 60);
    r.iProv = 3;
    r.iCity = 5;
    r.index[0] = 2;
    r.addrName = "北京市海淀区";
    r.fLong = 116.4f;
    r.fLat = 39.9f;
    r.remarkFile = r.name + "_195001010000";
    r.remarkText = "输入自己的评语：性格开朗，做事认真，喜欢读书。";
    return r;
}

constexpr int kCases = 1000;

// Each add is its own transaction on its own connection, as the save command does it.
void BM_Add1000Cases(benchmark::State& state) {
    BenchFolder folder;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MRecordBase store;
        store.Open(folder.db(++n), nullptr, false);
        state.ResumeTiming();
        for (int i = 0; i < kCases; ++i) {
            TRecordData r = benchCase(i);
            if (store.AddRecord(&r) < 0) state.SkipWithError("add failed");
        }
    }
}
BENCHMARK(BM_Add1000Cases)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same adds on one session connection (imports), still one transaction per case.
void BM_Add1000CasesInSession(benchmark::State& state) {
    BenchFolder folder;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MRecordBase store;
        store.Open(folder.db(++n), nullptr, false);
        state.ResumeTiming();
        store.OpenSession();
        for (int i = 0; i < kCases; ++i) {
            TRecordData r = benchCase(i);
            if (store.AddRecordInSession(&r) < 0) state.SkipWithError("add failed");
        }
        store.CloseSession();
    }
}
BENCHMARK(BM_Add1000CasesInSession)->Unit(benchmark::kMillisecond)->Iterations(3);

// Filling the case tree: the newest 1,000 of 5,000 cases, from the last id down, in one session.
void BM_LoadNewest1000(benchmark::State& state) {
    BenchFolder folder;
    MRecordBase store;
    store.Open(folder.db(), nullptr, false);
    store.OpenSession();
    for (int i = 0; i < 5 * kCases; ++i) {
        TRecordData r = benchCase(i);
        store.AddRecordInSession(&r);
    }
    store.CloseSession();
    for (auto _ : state) {
        int loaded = 0;
        store.OpenSession();
        TRecordData r;
        for (int id = store.LastId(); id > store.LastId() - kCases; --id)
            if (store.LoadRecordInSession(id, &r)) ++loaded;
        store.CloseSession();
        if (loaded != kCases) state.SkipWithError("cases missing");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LoadNewest1000)->Unit(benchmark::kMillisecond);

// Opening one case (its own connection).
void BM_LoadOneCase(benchmark::State& state) {
    BenchFolder folder;
    MRecordBase store;
    store.Open(folder.db(), nullptr, false);
    TRecordData r = benchCase(1);
    store.AddRecord(&r);
    for (auto _ : state) benchmark::DoNotOptimize(store.LoadRecord(1, &r));
}
BENCHMARK(BM_LoadOneCase)->Unit(benchmark::kMicrosecond);

}  // namespace
