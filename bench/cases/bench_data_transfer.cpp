// Whole-store work on 10,000 cases with their remark files, in a real program folder: a backup,
// a compaction, an import of a database file (which writes every case's remark file), and imports of
// birthday files whose lines all name one person at one time (each case needs a suffix of its own),
// a save of the shown case, and a restore refused for its backup's schema.
// The compaction, in the folder as a search left it (its remark texts kept in dat/Terav_f.db), is set
// against its floor: one renumbering insert ... select of every row into a work file that has its
// tables.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QGuiApplication>
#include <chrono>
#include <filesystem>
#include <thread>

#include "bench/support/BenchRatio.h"
#include "bench/support/ProgramFolder.h"
#include "cases/StoreFiles.h"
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
}

// One folder of 10,000 cases and its export, made once for all runs, and left alone for a few
// seconds, as any user's files are, before a search keeps their remark texts.
struct Source {
    BenchProgramFolder folder;
    std::string exported;
    Source() {
        writeRemarksAsRtf();
        case_fixtures::FillStore(folder.path(), kCases, "甲", &remark_rtf::Writer());
        MRecordBase store(&remark_rtf::Writer());
        store.Open(folder.dat("Terav.db"), false);
        exported = folder.path() + "all.db";
        store.ExportDatabase(exported, {}, true, {});
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        std::vector<int> ids;
        store.FuzzySearch({"命宫"}, ids);
    }
};

Source& source() {
    static Source s;
    return s;
}

void BM_Backup(benchmark::State& state) {
    Source& s = source();
    setenv("TERAV_HOME", s.folder.path().c_str(), 1);
    MRecordBase store(&remark_rtf::Writer());
    store.Open(s.folder.dat("Terav.db"), false);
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
        fs::copy_file(s.folder.dat("Terav_f.db"), work.dat("Terav_f.db"), fs::copy_options::overwrite_existing);
        MRecordBase store(&remark_rtf::Writer());
        store.Open(work.dat("Terav.db"), false);
        state.ResumeTiming();
        if (store.Compact({}) != kCases) state.SkipWithError(store.lastMessage.c_str());
    }
}
BENCHMARK(BM_Compact)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

void BM_Compact_Floor(benchmark::State& state) {
    Source& s = source();
    BenchProgramFolder work;
    const std::string target = work.dat("work.db");
    auto exec = [&](sqlite3* db, const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
    };
    for (auto _ : state) {
        state.PauseTiming();
        store_files::RemoveDatabase(target);
        {
            MRecordBase made(&remark_rtf::Writer());  // the tables and the extra row, as a compaction's work file has them
            made.Open(target, false);
        }
        sqlite3* db = nullptr;
        sqlite3_open(target.c_str(), &db);
        const std::string attach = "attach database '" + s.folder.dat("Terav.db") + "' as source;";
        state.ResumeTiming();
        exec(db, attach.c_str());
        exec(db, "begin;");
        exec(db, "insert into main.case_data(id,name,sex,className,dateY,dateNum,dateStyle,addrInd,addrName,addrNum,"
                 "remarkFile,tag1,tag2,remarkText) select row_number() over (order by id),name,sex,className,dateY,"
                 "dateNum,dateStyle,addrInd,addrName,addrNum,remarkFile,tag1,tag2,remarkText from source.case_data "
                 "order by id;");
        exec(db, "commit;");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Compact_Floor)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

void BM_ImportDatabase(benchmark::State& state) {
    Source& s = source();
    for (auto _ : state) {
        state.PauseTiming();
        auto work = std::make_unique<BenchProgramFolder>();
        MRecordBase store(&remark_rtf::Writer());
        store.Open(work->dat("Terav.db"), false);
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
        MRecordBase store(&remark_rtf::Writer());
        store.Open(work->dat("Terav.db"), false);
        state.ResumeTiming();
        if (store.ImportBirthdayFile(work->path() + "家人.txt") != state.range(0))
            state.SkipWithError("not every line imported");
        state.PauseTiming();
        work.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportEqualBirthdayLines)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 存旧 of the case a window shows, in the folder of 10,000 cases: the save by id, checked against the
// file the case was read from, set against the unchecked save it replaces.
void saveShownCase(benchmark::State& state, bool checked) {
    Source& s = source();
    BenchProgramFolder work;
    fs::copy_file(s.folder.dat("Terav.db"), work.dat("Terav.db"), fs::copy_options::overwrite_existing);
    MRecordBase store(&remark_rtf::Writer());
    store.Open(work.dat("Terav.db"), false);
    const TStoreStamp readFrom = store.Stamp();
    TRecordData shown;
    if (!store.LoadRecord(5000, &shown)) state.SkipWithError("no case 5000");
    for (auto _ : state) {
        shown.remarkText = shown.remarkText == "甲" ? "乙" : "甲";
        if (!(checked ? store.UpdateRecord(5000, &shown, readFrom, TCaseIdentity::Of(shown))
                      : store.UpdateRecord(5000, &shown)))
            state.SkipWithError(store.lastMessage.c_str());
    }
}
void BM_SaveShownCase(benchmark::State& state) { saveShownCase(state, true); }
void BM_SaveShownCase_Today(benchmark::State& state) { saveShownCase(state, false); }
BENCHMARK(BM_SaveShownCase)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);
BENCHMARK(BM_SaveShownCase_Today)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);

// 删除 of a case the tree shows, in the folder of 10,000 cases: the delete by id, checked against the
// file and the case the id was read from, set against the unchecked delete it replaces.
void deleteShownCase(benchmark::State& state, bool checked) {
    Source& s = source();
    BenchProgramFolder work;
    fs::copy_file(s.folder.dat("Terav.db"), work.dat("Terav.db"), fs::copy_options::overwrite_existing);
    MRecordBase store(&remark_rtf::Writer());
    store.Open(work.dat("Terav.db"), false);
    TRecordData shown;
    if (!store.LoadRecord(5000, &shown)) state.SkipWithError("no case 5000");
    for (auto _ : state) {
        state.PauseTiming();
        const TStoreStamp readFrom = store.Stamp();
        const int id = store.AddRecord(&shown);
        state.ResumeTiming();
        if (!(checked ? store.DeleteRecord(id, readFrom, TCaseIdentity::Of(shown)) : store.DeleteRecord(id)))
            state.SkipWithError(store.lastMessage.c_str());
    }
}
void BM_DeleteShownCase(benchmark::State& state) { deleteShownCase(state, true); }
void BM_DeleteShownCase_Today(benchmark::State& state) { deleteShownCase(state, false); }
BENCHMARK(BM_DeleteShownCase)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);
BENCHMARK(BM_DeleteShownCase_Today)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3);

// A restore from a backup of 8 cases whose case_data has an index on an expression that makes 30 MB
// for every row, into the folder of 10,000 cases: refused from the schema alone. "_Today" runs the
// integrity check that used to come first and evaluated the expression for every row.
struct ExpressionBackup {
    BenchProgramFolder folder;
    std::string backup;
    ExpressionBackup() {
        writeRemarksAsRtf();
        case_fixtures::FillStore(folder.path(), 8, "乙", &remark_rtf::Writer());
        MRecordBase store(&remark_rtf::Writer());
        store.Open(folder.dat("Terav.db"), false);
        backup = folder.path() + "bk/";
        fs::create_directory(backup);
        store.Backup(backup);
        sqlite3* db = nullptr;
        sqlite3_open((backup + "Terav.db").c_str(), &db);
        sqlite3_exec(db, "create index slow on case_data(length(printf('%.*c', 30000000, name)));", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
};

void BM_RestoreOfAnExpressionIndex(benchmark::State& state) {
    static ExpressionBackup b;
    Source& s = source();
    BenchProgramFolder work;
    fs::copy_file(s.folder.dat("Terav.db"), work.dat("Terav.db"), fs::copy_options::overwrite_existing);
    MRecordBase store(&remark_rtf::Writer());
    store.Open(work.dat("Terav.db"), false);
    for (auto _ : state)
        if (store.Restore(b.backup) || store.lastMessage.find("建在表达式上") == std::string::npos)
            state.SkipWithError("not refused for its index");
}
void BM_RestoreOfAnExpressionIndex_Today(benchmark::State& state) {
    static ExpressionBackup b;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2((b.backup + "Terav.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (sqlite3_exec(db, "pragma integrity_check;", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
    }
}
BENCHMARK(BM_RestoreOfAnExpressionIndex)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RestoreOfAnExpressionIndex_Today)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    bench_ratio::Goal("BM_Compact", 2.0);
    return bench_ratio::Run(argc, argv);
}
