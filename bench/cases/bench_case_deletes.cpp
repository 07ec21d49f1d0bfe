// Deleting cases from a real program folder of 100,000 cases with their RTF remark files, with the
// kept remark texts a search left (dat/Terav_f.db) set against the same deletes in a copy of the
// folder without them (X_Floor), measured in the same run: one case deleted from the tree (its row
// read, deleted by id, its remark file removed, as the window does), a category of 2,000 cases spread
// over the store and one of 2,000 neighbouring cases, each deleted in one transaction (as the category
// editor does), and a save of an edited remark; and a delete while another instance's searches read the kept file over and over, against
// the same deletes with no reader. Each run deletes or saves cases of its own, the same ids in both folders.
// Besides the times: the pages of the kept file (and its WAL) a delete reads, with 10,000 and with
// 100,000 cases, and the kept file's size against its texts' own, for the 100,000 short remarks and
// for 20,000 remarks of one to four kilobytes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "bench/support/SearchCases.h"
#include "cases/CaseStore.h"
#include "tests/support/SqliteFileLayer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCases = 100000;
constexpr int kFewerCases = 10000;
constexpr int kLongRemarks = 20000;
constexpr int kCategory = 2000;

// The reads of the kept file and of its WAL, counted by SQLite's file layer.
namespace kept_reads {

std::atomic<long> file{0}, wal{0};

bool endsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::atomic<long>* counterOf(const char* path) {
    return endsWith(path, "/Terav_f.db") ? &file : endsWith(path, "/Terav_f.db-wal") ? &wal : nullptr;
}

void Install() { sqlite_file_layer::Install("kept-reads", {counterOf, nullptr}); }

}  // namespace kept_reads

// A folder whose remark texts a search kept: its files left alone first for a few seconds, as any
// user's files are, so the search keeps their texts.
void keepTexts(const BenchProgramFolder& folder) {
    setenv("TERAV_HOME", folder.path().c_str(), 1);
    MRecordBase store;
    store.Open(folder.dat("Terav.db"), false);
    std::vector<int> ids;
    store.FuzzySearch({"第777例"}, ids);
}

// The kept file's size and the bytes of the texts it keeps.
struct KeptSize {
    double file = 0, texts = 0;
};
KeptSize keptSizeOf(const BenchProgramFolder& folder) {
    KeptSize size;
    const std::string kept = folder.dat("Terav_f.db");
    sqlite3* db = nullptr;
    sqlite3_open_v2(kept.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* sum = nullptr;
    sqlite3_prepare_v2(db, "select sum(length(cast(text as blob))) from remark_text;", -1, &sum, nullptr);
    if (sqlite3_step(sum) == SQLITE_ROW) size.texts = sqlite3_column_double(sum, 0);
    sqlite3_finalize(sum);
    sqlite3_close(db);
    size.file = static_cast<double>(fs::file_size(kept));
    return size;
}

// One to four kilobytes, spread over the cases.
size_t longRemark(int i) { return 1000 + static_cast<size_t>(i) * 7919 % 3001; }

// The folders with the kept texts, a copy of the large one without them, and a long remarks' one.
struct Folders {
    std::unique_ptr<BenchProgramFolder> kept, bare, fewer, longRemarks;
    KeptSize keptSize, longRemarksSize;  // as the search left them
    Folders() {
        kept = search_cases::MakeFolder(kCases);
        fewer = search_cases::MakeFolder(kFewerCases);
        longRemarks = search_cases::MakeFolder(kLongRemarks, longRemark);
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        for (const auto* folder : {kept.get(), fewer.get(), longRemarks.get()}) keepTexts(*folder);
        keptSize = keptSizeOf(*kept);
        longRemarksSize = keptSizeOf(*longRemarks);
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

Program& fewerProgram() {
    static Program fewer(*folders().fewer);
    setenv("TERAV_HOME", folders().fewer->path().c_str(), 1);
    return fewer;
}


// 删除 in the tree's menu: the case's row read for its remark file, the row deleted by id, the
// file removed.
void deleteOne(benchmark::State& state, Program& p, int id) {
    TRecordData r;
    if (!p.store.LoadRecord(id, &r) || !p.store.DeleteRecord(id, p.tree, TCaseIdentity::Of(r))) state.SkipWithError("not deleted");
    std::error_code ec;
    fs::remove(p.store.RemarkFilePath(r.remarkFile), ec);
}

// The cases of the first category (ids 6, 12, 18 ...), one after another.
void deleteFromTree(benchmark::State& state, bool kept) {
    Program& p = program(kept);
    static int next[2] = {6, 6};
    int& id = next[kept ? 1 : 0];
    for (auto _ : state) {
        deleteOne(state, p, id);
        id += 6;
    }
}
void BM_DeleteFromTree100000(benchmark::State& state) { deleteFromTree(state, true); }
void BM_DeleteFromTree100000_Floor(benchmark::State& state) { deleteFromTree(state, false); }
BENCHMARK(BM_DeleteFromTree100000)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(25);
BENCHMARK(BM_DeleteFromTree100000_Floor)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(25);

// 删除 in 编辑类别: the category editor's read of the cases it deletes, then their delete in one
// transaction.
void deleteInOneTransaction(benchmark::State& state, Program& p, const std::vector<int>& ids) {
    state.PauseTiming();
    std::vector<TCaseIdentity> shown(ids.size());
    for (size_t k = 0; k < ids.size(); ++k) {
        TRecordData r;
        if (p.store.LoadRecord(ids[k], &r)) shown[k] = TCaseIdentity::Of(r);
    }
    state.ResumeTiming();
    MRecordBase::Transaction t(p.store);
    bool ok = t.Active();
    for (size_t k = 0; k < ids.size() && ok; ++k) ok = p.store.DeleteRecord(ids[k], p.tree, shown[k]).Done();
    if (!ok || !t.Commit()) state.SkipWithError("not deleted");
}

// A category of 2,000 cases, saved over the years among the others' and so spread over the whole
// store: cases of the second category, every eighth of them (ids 1, 49, 97 ... in the first run,
// 7, 55, 103 ... in the next).
constexpr int kCategoryStep = 48;
static_assert(kCategoryStep * kCategory < kCases);
void deleteCategory(benchmark::State& state, bool kept) {
    Program& p = program(kept);
    static int next[2] = {1, 1};
    int& from = next[kept ? 1 : 0];
    for (auto _ : state) {
        std::vector<int> ids(kCategory);
        for (int k = 0; k < kCategory; ++k) ids[static_cast<size_t>(k)] = from + kCategoryStep * k;
        deleteInOneTransaction(state, p, ids);
        from += 6;
    }
}
void BM_DeleteCategory2000Of100000(benchmark::State& state) { deleteCategory(state, true); }
void BM_DeleteCategory2000Of100000_Floor(benchmark::State& state) { deleteCategory(state, false); }
BENCHMARK(BM_DeleteCategory2000Of100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_DeleteCategory2000Of100000_Floor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

// The same for a category of 2,000 cases saved one after another, so neighbours in the store: every
// id of a run from 3,001 on but the spread category's (one in six), the next run in the next repetition.
void deleteNeighbouringCategory(benchmark::State& state, bool kept) {
    Program& p = program(kept);
    static int next[2] = {3001, 3001};
    int& id = next[kept ? 1 : 0];
    for (auto _ : state) {
        std::vector<int> ids;
        for (; static_cast<int>(ids.size()) < kCategory; ++id)
            if (id % 6 != 1) ids.push_back(id);
        deleteInOneTransaction(state, p, ids);
    }
}
void BM_DeleteNeighbouringCategory2000Of100000(benchmark::State& state) { deleteNeighbouringCategory(state, true); }
void BM_DeleteNeighbouringCategory2000Of100000_Floor(benchmark::State& state) { deleteNeighbouringCategory(state, false); }
BENCHMARK(BM_DeleteNeighbouringCategory2000Of100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);
BENCHMARK(BM_DeleteNeighbouringCategory2000Of100000_Floor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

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
BENCHMARK(BM_SaveEditedRemark100000)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(25);
BENCHMARK(BM_SaveEditedRemark100000_Floor)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(25);

// 删除 in the tree while another instance's searches read the whole kept file, one after another,
// from before the first delete to after the last (ids 3, 9, 15 ...); the floor the same deletes in
// the same folder with no reader (ids 4, 10, 16 ...). What the reader held up is copied in after.
void deleteWhileKeptTextsRead(benchmark::State& state, bool read) {
    Program& p = program(true);
    static int next[2] = {4, 3};
    int& id = next[read ? 1 : 0];
    std::atomic<bool> stop{false}, reading{false};
    std::thread reader;
    if (read) {
        reader = std::thread([&] {
            sqlite3* db = nullptr;
            sqlite3_open_v2(folders().kept->dat("Terav_f.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_busy_timeout(db, 3000);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_stmt* rows = nullptr;
            sqlite3_prepare_v2(db, "select stem, text from remark_text;", -1, &rows, nullptr);
            long bytes = 0;
            while (!stop) {
                while (sqlite3_step(rows) == SQLITE_ROW) {
                    bytes += sqlite3_column_bytes(rows, 1);
                    reading = true;
                }
                sqlite3_reset(rows);
            }
            sqlite3_finalize(rows);
            sqlite3_close(db);
            benchmark::DoNotOptimize(bytes);
        });
        while (!reading) std::this_thread::yield();
    }
    for (auto _ : state) {
        deleteOne(state, p, id);
        id += 6;
    }
    stop = true;
    if (reader.joinable()) reader.join();
    p.store.SettleKeptTexts();
}
void BM_DeleteWhileKeptTextsRead100000(benchmark::State& state) { deleteWhileKeptTextsRead(state, true); }
void BM_DeleteWhileKeptTextsRead100000_Floor(benchmark::State& state) { deleteWhileKeptTextsRead(state, false); }
BENCHMARK(BM_DeleteWhileKeptTextsRead100000)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(25);
BENCHMARK(BM_DeleteWhileKeptTextsRead100000_Floor)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(25);

// The kept file's size as the search left it (the counters, in MB) against the bytes of its texts.
void keptFileSize(benchmark::State& state, const KeptSize& size) {
    for (auto _ : state) benchmark::DoNotOptimize(size.file);
    state.counters["file_MB"] = size.file / 1e6;
    state.counters["texts_MB"] = size.texts / 1e6;
    state.counters["of_texts"] = size.texts > 0 ? size.file / size.texts : 0;
}
void BM_KeptFileSize100000Short(benchmark::State& state) { keptFileSize(state, folders().keptSize); }
void BM_KeptFileSize20000Of1To4KB(benchmark::State& state) { keptFileSize(state, folders().longRemarksSize); }
BENCHMARK(BM_KeptFileSize100000Short)->Iterations(1);
BENCHMARK(BM_KeptFileSize20000Of1To4KB)->Iterations(1);

// The pages of the kept file and of its WAL one delete from the tree reads (the counters): the same
// with 10,000 cases as with 100,000, as a delete reads only the rows it drops. Ids 5, 11, 17 ...
void keptPagesADeleteReads(benchmark::State& state, Program& p) {
    int id = 5;
    long file = 0, wal = 0, deletes = 0;
    for (auto _ : state) {
        const long fileBefore = kept_reads::file, walBefore = kept_reads::wal;
        deleteOne(state, p, id);
        file += kept_reads::file - fileBefore;
        wal += kept_reads::wal - walBefore;
        ++deletes;
        id += 6;
    }
    state.counters["file_pages"] = static_cast<double>(file) / static_cast<double>(deletes);
    state.counters["wal_pages"] = static_cast<double>(wal) / static_cast<double>(deletes);
}
void BM_KeptPagesADeleteReads10000(benchmark::State& state) { keptPagesADeleteReads(state, fewerProgram()); }
void BM_KeptPagesADeleteReads100000(benchmark::State& state) { keptPagesADeleteReads(state, program(true)); }
BENCHMARK(BM_KeptPagesADeleteReads10000)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_KeptPagesADeleteReads100000)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kept_reads::Install();
    QGuiApplication app(argc, argv);
    bench_ratio::Goal("BM_DeleteFromTree100000", 2.0);
    bench_ratio::Goal("BM_DeleteCategory2000Of100000", 2.0);
    bench_ratio::Goal("BM_DeleteNeighbouringCategory2000Of100000", 2.0);
    bench_ratio::Goal("BM_SaveEditedRemark100000", 2.0);
    bench_ratio::Goal("BM_DeleteWhileKeptTextsRead100000", 2.0);
    // The disk's flushes, which these times are mostly made of, slow down and speed up with what else
    // the machine writes: the short repetitions of each pair are run in turns, not one path's all first.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) { return std::strstr(a, "interleaving"); }))
        args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    return bench_ratio::Run(count, args.data());
}
