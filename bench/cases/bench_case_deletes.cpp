// Deleting cases from a real program folder of 100,000 cases with their RTF remark files, with the
// kept remark texts a search left (dat/Terav_f.db) set against the same deletes in a copy of the
// folder without them (X_Floor), measured in the same run: one case deleted from the tree (its row
// read, deleted by id, its remark file removed, as the window does), and a category of 2,000 cases
// deleted in one transaction (as the category editor does), and a save of an edited remark. Each run
// deletes or saves cases of its own, the same ids in both folders.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "bench/support/BenchRatio.h"
#include "bench/support/SearchCases.h"
#include "cases/CaseStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCases = 100000;
constexpr int kCategory = 2000;

// The folder with the kept texts, and a copy of it without them.
struct Folders {
    std::unique_ptr<BenchProgramFolder> kept, bare;
    Folders() {
        kept = search_cases::MakeFolder(kCases);
        // Left alone for a few seconds as any user's files are, so the search keeps their texts.
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        {
            MRecordBase store;
            store.Open(kept->dat("Terav.db"), false);
            std::vector<int> ids;
            store.FuzzySearch({"第777例"}, ids);
        }
        bare = std::make_unique<BenchProgramFolder>();
        fs::copy_file(kept->dat("Terav.db"), bare->dat("Terav.db"), fs::copy_options::overwrite_existing);
        fs::copy(kept->path() + "Terav_f", bare->path() + "Terav_f",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ::sync();
    }
};

Folders& folders() {
    static Folders f;
    return f;
}

// The running program on one of the folders: its store, and the stamp its tree was read under.
struct Program {
    MRecordBase store;
    TStoreStamp tree;
    explicit Program(const BenchProgramFolder& folder) {
        setenv("TERAV_HOME", folder.path().c_str(), 1);
        store.Open(folder.dat("Terav.db"), false);
        tree = store.Stamp();
    }
};

Program& program(bool kept) {
    static Program withKept(*folders().kept), without(*folders().bare);
    setenv("TERAV_HOME", (kept ? folders().kept : folders().bare)->path().c_str(), 1);
    return kept ? withKept : without;
}

// 删除 in the tree's menu: the case's row read for its remark file, the row deleted by id, the
// file removed. The cases of the first category (ids 6, 12, 18 ...), one after another.
void deleteFromTree(benchmark::State& state, bool kept) {
    Program& p = program(kept);
    static int next[2] = {6, 6};
    int& id = next[kept ? 1 : 0];
    for (auto _ : state) {
        TRecordData r;
        if (!p.store.LoadRecord(id, &r) || !p.store.DeleteRecord(id, p.tree, TCaseIdentity::Of(r))) state.SkipWithError("not deleted");
        std::error_code ec;
        fs::remove(p.store.RemarkFilePath(r.remarkFile), ec);
        id += 6;
    }
}
void BM_DeleteFromTree100000(benchmark::State& state) { deleteFromTree(state, true); }
void BM_DeleteFromTree100000_Floor(benchmark::State& state) { deleteFromTree(state, false); }
BENCHMARK(BM_DeleteFromTree100000)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(5);
BENCHMARK(BM_DeleteFromTree100000_Floor)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(5);

// 删除 in 编辑类别: 2,000 cases of the second category (ids 1, 7, 13 ...) in one transaction.
void deleteCategory(benchmark::State& state, bool kept) {
    Program& p = program(kept);
    static int next[2] = {1, 1};
    int& from = next[kept ? 1 : 0];
    for (auto _ : state) {
        // The category editor holds each case's identity from the read that listed it.
        state.PauseTiming();
        std::vector<TCaseIdentity> shown(kCategory);
        for (int k = 0; k < kCategory; ++k) {
            TRecordData r;
            if (p.store.LoadRecord(from + 6 * k, &r)) shown[k] = TCaseIdentity::Of(r);
        }
        state.ResumeTiming();
        MRecordBase::Transaction t(p.store);
        bool ok = t.Active();
        for (int k = 0; k < kCategory && ok; ++k) ok = p.store.DeleteRecord(from + 6 * k, p.tree, shown[k]).Done();
        if (!ok || !t.Commit()) state.SkipWithError("not deleted");
        from += 6 * kCategory;
    }
}
void BM_DeleteCategory2000Of100000(benchmark::State& state) { deleteCategory(state, true); }
void BM_DeleteCategory2000Of100000_Floor(benchmark::State& state) { deleteCategory(state, false); }
BENCHMARK(BM_DeleteCategory2000Of100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_DeleteCategory2000Of100000_Floor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// 存旧 of a case the window shows, its remark edited: the row read, then saved by id with the case's
// identity, which drops its kept text in the same step. Cases of the third category (ids 2, 8, 14 ...).
void saveEditedRemark(benchmark::State& state, bool kept) {
    Program& p = program(kept);
    static int next[2] = {2, 2};
    int& id = next[kept ? 1 : 0];
    for (auto _ : state) {
        TRecordData r;
        if (!p.store.LoadRecord(id, &r)) state.SkipWithError("not read");
        const TCaseIdentity shown = TCaseIdentity::Of(r);
        r.remarkText += "改";
        if (!p.store.UpdateRecord(id, &r, p.tree, shown)) state.SkipWithError(p.store.lastMessage.c_str());
        id += 6;
    }
}
void BM_SaveEditedRemark100000(benchmark::State& state) { saveEditedRemark(state, true); }
void BM_SaveEditedRemark100000_Floor(benchmark::State& state) { saveEditedRemark(state, false); }
BENCHMARK(BM_SaveEditedRemark100000)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(5);
BENCHMARK(BM_SaveEditedRemark100000_Floor)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    bench_ratio::Goal("BM_DeleteFromTree100000", 2.0);
    bench_ratio::Goal("BM_DeleteCategory2000Of100000", 3.0);
    bench_ratio::Goal("BM_SaveEditedRemark100000", 2.0);
    return bench_ratio::Run(argc, argv);
}
