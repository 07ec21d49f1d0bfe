// Case store speed: adding cases in bulk and one by one, reading the newest 1,000 of 100,000 cases
// for the tree and reading all of them. The "_Today" runs measure the paths the bulk forms replace.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "bench/support/BenchRatio.h"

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

// 1,000 new cases in one bulk operation (an import), one transaction.
void BM_Add1000Cases(benchmark::State& state) {
    BenchFolder folder;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MRecordBase store;
        store.Open(folder.db(++n), false);
        std::vector<TRecordData> batch;
        for (int i = 0; i < kCases; ++i) batch.push_back(benchCase(i));
        state.ResumeTiming();
        if (store.AddRecords(batch) != kCases) state.SkipWithError("add failed");
    }
}
BENCHMARK(BM_Add1000Cases)->Unit(benchmark::kMillisecond)->Iterations(10);

// Today: each add its own transaction, as a single save is (and stays).
void BM_Add1000Cases_Today(benchmark::State& state) {
    BenchFolder folder;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MRecordBase store;
        store.Open(folder.db(++n), false);
        state.ResumeTiming();
        for (int i = 0; i < kCases; ++i) {
            TRecordData r = benchCase(i);
            if (store.AddRecord(&r) < 0) state.SkipWithError("add failed");
        }
    }
}
BENCHMARK(BM_Add1000Cases_Today)->Unit(benchmark::kMillisecond)->Iterations(2);

// A store of 100,000 cases, made once for the reading benchmarks.
MRecordBase& bigStore() {
    static BenchFolder folder;
    static MRecordBase store;
    static bool made = [] {
        store.Open(folder.db(), false);
        for (int k = 0; k < 100; ++k) {
            std::vector<TRecordData> batch;
            for (int i = 0; i < kCases; ++i) batch.push_back(benchCase(k * kCases + i));
            store.AddRecords(batch);
        }
        return true;
    }();
    (void)made;
    return store;
}

std::vector<int> newestIds(const MRecordBase& store, int count) {
    std::vector<int> ids;
    for (int id = store.LastId(); id >= 1 && static_cast<int>(ids.size()) < count; --id) ids.push_back(id);
    return ids;
}

// The tree's read at start-up: the newest 1,000 ids, in one select.
template <bool Today>
void ReadNewest(benchmark::State& state, int count) {
    MRecordBase& store = bigStore();
    const std::vector<int> ids = newestIds(store, count);
    for (auto _ : state) {
        int loaded = 0;
        store.OpenSession();
        if constexpr (Today) {
            TRecordData r;
            for (int id : ids)
                if (store.LoadRecordInSession(id, &r)) ++loaded;
        } else {
            store.ReadRecords(ids, [&](const TRecordData&) { return ++loaded > 0; });
        }
        store.CloseSession();
        if (loaded != count) state.SkipWithError("cases missing");
    }
}
void BM_LoadNewest1000Of100000(benchmark::State& state) { ReadNewest<false>(state, kCases); }
BENCHMARK(BM_LoadNewest1000Of100000)->Unit(benchmark::kMillisecond);
void BM_LoadNewest1000Of100000_Today(benchmark::State& state) { ReadNewest<true>(state, kCases); }
BENCHMARK(BM_LoadNewest1000Of100000_Today)->Unit(benchmark::kMillisecond);
// Every case, as the loader of the whole tree reads them (the records only; bench_app fills the tree).
void BM_LoadAll100000(benchmark::State& state) { ReadNewest<false>(state, 100 * kCases); }
BENCHMARK(BM_LoadAll100000)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_LoadAll100000_Today(benchmark::State& state) { ReadNewest<true>(state, 100 * kCases); }
BENCHMARK(BM_LoadAll100000_Today)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening one case.
void BM_LoadOneCase(benchmark::State& state) {
    BenchFolder folder;
    MRecordBase store;
    store.Open(folder.db(), false);
    TRecordData r = benchCase(1);
    store.AddRecord(&r);
    for (auto _ : state) benchmark::DoNotOptimize(store.LoadRecord(1, &r));
}
BENCHMARK(BM_LoadOneCase)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench_ratio::Run(argc, argv); }
