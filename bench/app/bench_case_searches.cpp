// The case searches in a real program folder: the keyword search and the condition search over
// 100,000 stored cases, each with its remark file, and the chart-feature search over 10,000 cases
// through its dialog. The "_Today" run of the keyword search loads every case by its id and reads
// every remark file, as the search is described step by step.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QTextDocument>
#include <cstdlib>
#include <memory>

#include "bench/support/BenchRatio.h"
#include "bench/support/ProgramFolder.h"
#include "bench/support/SearchCases.h"
#include "cases/CaseSearch.h"
#include "cases/CaseStore.h"
#include "cases/SearchDialogs.h"
#include "chart/ChartEngine.h"
#include "platform/FontSetup.h"
#include "platform/RichTextFile.h"
#include "platform/UiDialogs.h"
#include "tests/support/FakeUiDialogs.h"

namespace {

BenchProgramFolder& folder100000() {
    static std::unique_ptr<BenchProgramFolder> f = search_cases::MakeFolder(100000);
    setenv("TERAV_HOME", f->path().c_str(), 1);
    return *f;
}

BenchProgramFolder& folder10000() {
    static std::unique_ptr<BenchProgramFolder> f = search_cases::MakeFolder(10000);
    setenv("TERAV_HOME", f->path().c_str(), 1);
    return *f;
}

void openStore(MRecordBase& store, BenchProgramFolder& f) { store.Open(f.dat("Terav.db"), false); }

// A remark file's text through a whole document, as searches read them before.
std::string documentText(MRecordBase& store, const std::string& stem) {
    QTextDocument doc;
    rich_text_file::Load(store.RemarkFilePath(stem), &doc);
    return doc.toPlainText().toStdString();
}

// Two words, a surname and a year, searched again: the rows the first search read and the remark
// texts it needed are kept while the file and the remark folder stay unchanged.
void BM_KeywordSearch100000(benchmark::State& state) {
    MRecordBase store;
    openStore(store, folder100000());
    std::vector<int> ids;
    store.FuzzySearch({"张", "1990"}, ids);
    for (auto _ : state) store.FuzzySearch({"张", "1990"}, ids);
    state.counters["found"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_KeywordSearch100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first search of a run: every row is read from the file and the remark files it needs (those
// of cases that hold one of the two words) are read and converted to plain text.
void BM_KeywordSearch100000FirstRun(benchmark::State& state) {
    std::vector<int> ids;
    for (auto _ : state) {
        MRecordBase store;
        openStore(store, folder100000());
        store.FuzzySearch({"张", "1990"}, ids);
    }
    state.counters["found"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_KeywordSearch100000FirstRun)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same words, each case loaded by its id and its remark file read, whatever its other fields.
void BM_KeywordSearch100000_Today(benchmark::State& state) {
    MRecordBase store;
    openStore(store, folder100000());
    const std::vector<std::string> words{"张", "1990"};
    std::vector<int> ids;
    for (auto _ : state) {
        ids.clear();
        store.OpenSession();
        std::vector<std::string> fields;
        for (int id = 1; id <= store.LastId(); ++id) {
            TRecordData r;
            if (!store.LoadRecordInSession(id, &r)) continue;
            MRecordBase::RecordToFields(r, fields);
            fields.push_back(documentText(store, r.remarkFile));
            std::vector<std::string> left = words;
            for (const std::string& f : fields)
                for (auto it = left.begin(); it != left.end(); ++it)
                    if (f.find(*it) != std::string::npos) {
                        left.erase(it);
                        break;
                    }
            if (left.empty()) ids.push_back(id);
        }
        store.CloseSession();
    }
    state.counters["found"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_KeywordSearch100000_Today)->Unit(benchmark::kMillisecond)->Iterations(1);

// One word that only remarks hold: every remark file is read.
void BM_KeywordSearchInRemarks100000(benchmark::State& state) {
    MRecordBase store;
    openStore(store, folder100000());
    std::vector<int> ids;
    for (auto _ : state) store.FuzzySearch({"第777例"}, ids);
    state.counters["found"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_KeywordSearchInRemarks100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same-name search of the name box, after an earlier search.
void BM_SameNameSearch100000(benchmark::State& state) {
    MRecordBase store;
    openStore(store, folder100000());
    TSearchCondition c;
    c.nameMode = 2;
    c.name = "张伟伟";
    std::vector<int> ids;
    store.Search(c, ids);
    for (auto _ : state) store.Search(c, ids);
    state.counters["found"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_SameNameSearch100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first search of a run, reading every row from the file.
void BM_SameNameSearch100000FirstRun(benchmark::State& state) {
    TSearchCondition c;
    c.nameMode = 2;
    c.name = "张伟伟";
    std::vector<int> ids;
    for (auto _ : state) {
        MRecordBase store;
        openStore(store, folder100000());
        store.Search(c, ids);
    }
    state.counters["found"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_SameNameSearch100000FirstRun)->Unit(benchmark::kMillisecond)->Iterations(3);

// 紫微 in the life palace, every case cast through the dialog's run (progress included).
void BM_ChartFeatureSearch10000(benchmark::State& state) {
    MRecordBase store;
    openStore(store, folder10000());
    MTeravEx engine;
    TChartCondition cond;
    cond.palace = 0;
    cond.star = 0;
    TFrmSearchEx dlg;
    dlg.condition = &cond;
    dlg.store = &store;
    dlg.engine = &engine;
    for (auto _ : state) {
        dlg.FormShow();
        dlg.ChkGongWei->item(0)->setChecked(true);
        dlg.ChkXing->item(0)->setChecked(true);
        dlg.BtnSearchClick();
    }
    state.counters["found"] = static_cast<double>(dlg.foundIds.size());
}
BENCHMARK(BM_ChartFeatureSearch10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    fonts::install();
    setDialogs(std::make_shared<FakeUiDialogs>());
    return bench_ratio::Run(argc, argv);
}
