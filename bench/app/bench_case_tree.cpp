// The case tree filled with every one of 100,000 stored cases (reading the records, making the entries
// and the nodes), in a real program folder; the "_Today" run reads the records one by one as the tree
// did before.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "app/MainWindow.h"
#include "bench/support/BenchRatio.h"
#include "bench/support/ProgramFolder.h"
#include "cases/CaseStore.h"
#include "platform/FontSetup.h"
#include "platform/Format.h"
#include "platform/Text.h"
#include "tests/cases/CaseFixtures.h"
#include "tests/support/FakeUiDialogs.h"

namespace {

constexpr int kCases = 100000;

// The program folder with 100,000 cases in four categories.
BenchProgramFolder& folder() {
    static BenchProgramFolder* home = [] {
        auto* h = new BenchProgramFolder;
        MRecordBase store;
        store.Open(h->dat("Terav.db"), false);
        const char* classes[] = {"家人", "亲戚朋友", "历史人物", "临时保存"};
        std::vector<TRecordData> batch;
        for (int i = 1; i <= kCases; ++i) {
            TRecordData r;
            r.name = strfmt("张%d", i);
            case_fixtures::SpreadBirth(r, i);
            r.className = classes[i % 4];
            r.addrName = "未知地";
            r.remarkFile = strfmt("张%d_x", i);
            batch.push_back(std::move(r));
        }
        store.AddRecords(batch);
        return h;
    }();
    return *home;
}

template <bool Today>
void FillAll(benchmark::State& state) {
    folder();
    setDialogs(std::make_shared<FakeUiDialogs>());
    TeravProcess process;
    TFrmMain w;
    w.show();
    QApplication::processEvents();
    std::vector<int> ids;
    for (int id = RecordBase->LastId(); id >= 1; --id) ids.push_back(id);
    for (auto _ : state) {
        if constexpr (Today) {
            // The tree's read before: the categories, then each record loaded by its id in a session.
            std::vector<std::string> stored;
            RecordBase->ReadCategories(stored);
            std::vector<int> counts(stored.size(), 0);
            std::vector<TFrmMain::TCusTreeItem> entries;
            RecordBase->OpenSession();
            for (int id : ids) {
                TRecordData r;
                if (!RecordBase->LoadRecordInSession(id, &r)) continue;
                TFrmMain::TCusTreeItem e;
                e.id = r.id;
                e.caption = TFrmMain::MakeNodeCaption(r);
                e.className = r.className;
                e.bMale = r.bMale ? 1 : 0;
                entries.push_back(std::move(e));
                for (size_t k = 0; k < stored.size(); ++k)
                    if (text::sameText(stored[k], r.className)) {
                        ++counts[k];
                        break;
                    }
            }
            RecordBase->CloseSession();
            std::vector<std::string> categories;
            for (size_t k = 0; k < stored.size(); ++k)
                if (counts[k] > 0) categories.push_back(stored[k]);
            w.BuildTreeNodes(entries, categories);
        } else {
            // As 显示全部 reads them: every case up to the last id read with the rows.
            w.FillTree(TCaseIds::Newest());
        }
        if (w.caseCount != kCases) state.SkipWithError("the tree does not hold every case");
    }
    w.close();
    setDialogs(nullptr);
}

void BM_TreeAll100000(benchmark::State& state) { FillAll<false>(state); }
BENCHMARK(BM_TreeAll100000)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_TreeAll100000_Today(benchmark::State& state) { FillAll<true>(state); }
BENCHMARK(BM_TreeAll100000_Today)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    fonts::install();
    return bench_ratio::Run(argc, argv);
}
