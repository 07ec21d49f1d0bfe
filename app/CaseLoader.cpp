// The case loader of the main window (显示全部命例): every saved case read on a worker thread while
// the window answers. The worker touches no widget; the caption request and the result reach the
// window as queued calls, and only the window builds the tree. While it runs the tree is busy and
// every command on the store or the tree waits; closing stops it and joins it.
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <memory>
#include <utility>

#include "app/CaseTree.h"
#include "app/MainWindow.h"
#include "app/StoreWaitView.h"
#include "cases/CaseStore.h"
#include "cases/StoreWait.h"
#include "platform/QtText.h"
#include "platform/UiDialogs.h"

namespace {
struct LoadResult {
    std::vector<TCusTreeItem> entries;
    std::vector<std::string> categories;
    bool complete = false;
    int last = -1;        // the file's last id, read with the cases
    std::string failure;  // why a read that was not stopped failed
};

const char* const kNoCases = "没有记录，无从显示。";
constexpr int kModalLookMs = 100;

}  // namespace

bool TFrmMain::TreeBusyRefused() {
    if (!treeBusy) return false;
    dialogs().showMessage("请等待案例加载完毕！");
    return true;
}

bool TFrmMain::LoaderRunning() const { return (hLoadThread && hLoadThread->isRunning()) || loaderResult_; }

void TFrmMain::pop_s_fullClick() {
    if (TreeBusyRefused() || !RecordBase) return;
    MRecordBase* store = RecordBase;
    // The count warned of is the one this instance knows; the cases read are those up to the last id
    // read with them, another instance's newest among them.
    if (store->LastId() > 2000) dialogs().showMessage("记录总数有点多，确定后请等待操作完成！");
    if (hLoadThread) {
        hLoadThread->wait();
        delete hLoadThread;
        hLoadThread = nullptr;
    }
    bStopLoading = false;
    treeBusy = true;
    setWindowTitle("加载.....");
    const int generation = ++loaderGeneration_;
    const int sort = treeSort;
    // Read with the cases, in one read on the worker: should the file be replaced meanwhile, the ids
    // are refused, not misread; and the window waits for no lock.
    loaderStamp_ = TStoreStamp{};
    TStoreStamp* stamp = &loaderStamp_;
    // The window shows the worker's waits with their 取消, which stops it.
    std::shared_ptr<StoreWaitView::Worker> waits = storeWaits->ForWorker(&bStopLoading);
    hLoadThread = QThread::create([this, sort, store, generation, stamp, waits] {
        store_wait::SetPauser(waits.get());
        // One wait for the read, given up at once when the loader is stopped.
        const store_wait::Operation op(&bStopLoading);
        auto result = std::make_shared<LoadResult>();
        result->complete = case_tree::ReadTreeItems(
            *store, TCaseIds::Newest(), sort, &bStopLoading, result->entries, result->categories,
            [this, generation, &waits] {
                waits->Resumed();
                QMetaObject::invokeMethod(
                    this,
                    [this, generation] {
                        if (generation == loaderGeneration_) setWindowTitle("数据处理.....");
                    },
                    Qt::QueuedConnection);
            },
            stamp, &result->last, [&waits] { waits->Resumed(); });
        if (!result->complete && !bStopLoading) result->failure = store->lastMessage;
        if (result->complete && result->last == 0) result->failure = kNoCases;
        QMetaObject::invokeMethod(
            this,
            [this, generation, result] {
                if (generation != loaderGeneration_) return;  // stopped and already given up
                loaderResult_ = [this, result] {
                    LoaderFinished(result->complete, result->entries, result->categories, result->failure);
                };
                HandOverLoaderResult();
            },
            Qt::QueuedConnection);
    });
    hLoadThread->setObjectName("LoadAllCasesThread");
    hLoadThread->start();
}

void TFrmMain::LoaderFinished(bool complete, const std::vector<TCusTreeItem>& entries,
                              const std::vector<std::string>& categories, const std::string& failure) {
    if (hLoadThread) hLoadThread->wait();
    storeWaits->EndWorkerWait();
    if (complete) {
        treeStamp = loaderStamp_;
        BuildTreeNodes(entries, categories);
        if (savedWindowState != -1) {
            applyWindowState(savedWindowState);
            savedWindowState = -1;
        }
    }
    treeBusy = false;
    setWindowTitle(kMainCaption);
    // Unread, the tree stays as it was, on the file it was read from.
    if (!failure.empty()) dialogs().showMessage(failure);
}

void TFrmMain::HandOverLoaderResult() {
    // A command under way hands it over as it ends (guarded).
    if (!loaderResult_ || commandDepth_ > 0) return;
    // A modal window of another of the program's windows: looked at again in a moment.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(kModalLookMs, this, [this] { HandOverLoaderResult(); });
        return;
    }
    guarded(std::exchange(loaderResult_, {}));
}

void TFrmMain::StopLoader() {
    loaderResult_ = {};
    if (!hLoadThread) return;
    bStopLoading = true;
    bStopLoading.notify_all();  // a row read held in a test's seam waits on it
    hLoadThread->wait();
    delete hLoadThread;
    hLoadThread = nullptr;
    storeWaits->EndWorkerWait();
    // The queued result of the stopped run is ignored; the tree keeps what it showed.
    ++loaderGeneration_;
    treeBusy = false;
    setWindowTitle(kMainCaption);
}
