// The window's cases while another program holds the case file locked: the tree and a case read
// during the hold reach their cases afterwards, and a write's long wait shows as it goes on and ends
// in a plain message.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTreeWidget>
#include <sqlite3.h>

#include <atomic>

#include "app/StoreWaitView.h"
#include "platform/QtText.h"
#include "tests/app/MainWindowFixture.h"

namespace {

// Another program holding the case file with an exclusive lock, from its construction until the
// store's wait number `letGoAt` begins (counted from 1; 0 keeps it until it ends). The waits before
// it run out: the program holds the file past the busy timeout, shortened for the test.
class AnotherProgramHolds {
public:
    AnotherProgramHolds(const std::string& db, int letGoAt) : letGoAt_(letGoAt) {
        sqldb::SetBusyTimeout(300);
        EXPECT_EQ(sqlite3_open(db.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqldb::SetWaitObserver([this] {
            if (++waits_ == letGoAt_) LetGo();
        });
    }
    ~AnotherProgramHolds() {
        sqldb::SetWaitObserver({});
        LetGo();
        sqldb::SetBusyTimeout(0);
    }
    void LetGo() {
        if (!db_) return;
        sqlite3_exec(db_, "rollback;", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }
    bool LetGoAlready() const { return db_ == nullptr; }
    int Waits() const { return waits_; }

private:
    int letGoAt_;
    std::atomic<int> waits_{0};
    sqlite3* db_ = nullptr;
};

void select(TFrmMain& w, int id) {
    QTreeWidgetItem* node = w.FindCaseNode(id);
    ASSERT_NE(node, nullptr) << id;
    w.Tree->setCurrentItem(node);
}

// What the window showed each time its caption changed: the caption and whether the busy cursor was on.
struct CaptionWatch : QObject {
    struct Seen {
        QString caption;
        bool busy;
    };
    std::vector<Seen> seen;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange) {
            const QCursor* c = QGuiApplication::overrideCursor();
            seen.push_back({static_cast<QWidget*>(o)->windowTitle(), c && c->shape() == Qt::WaitCursor});
        }
        return false;
    }
};

}  // namespace

// What this guards against: a stamp read while another program held the file past the wait was kept
// as the stamp of no file, so every 删除 and 移动到 from a tree read then, and every 存旧 of a case
// opened then, was refused as changed by another program though nothing had changed. Here the
// program holds the file through the stamp's read and lets go during the read of the cases: the
// stamp is read again with them, and the writes are done.
TEST_F(MainWindowTest, ATreeAndACaseReadWhileAnotherProgramHeldTheFileReachTheirCases) {
    seedCases(4, 4, {}, [](int i, TRecordData& r) { r.className = i == 3 ? "亲戚朋友" : "家人"; });
    TFrmMain& w = start();
    {
        // The stamp's wait runs out; the program lets go as the read of the categories waits.
        AnotherProgramHolds holds(dir->dat("Terav.db"), 2);
        w.ShowNewestCases();
        EXPECT_TRUE(holds.LetGoAlready());
    }
    EXPECT_TRUE(fake->calls.empty()) << fake->texts().front();
    ASSERT_TRUE(w.treeStamp.Valid());

    // 删除 from that tree.
    select(w, 2);
    fake->messageAnswers = {MsgResult::Yes};
    w.pop_ming_deleteClick();
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"确定要删除“人2”这个命例吗？"});
    EXPECT_EQ(w.FindCaseNode(2), nullptr);
    TRecordData r;
    EXPECT_FALSE(RecordBase->LoadRecord(2, &r));

    // 移动到 from it.
    fake->calls.clear();
    select(w, 1);
    w.TreeMouseDown();
    ASSERT_EQ(w.pop_ming_move->actions().size(), 1);
    w.MoveCaseClick(w.pop_ming_move->actions()[0]);
    EXPECT_TRUE(fake->calls.empty()) << fake->texts().front();
    ASSERT_TRUE(RecordBase->LoadRecord(1, &r));
    EXPECT_EQ(r.className, "亲戚朋友");

    // A case opened while the program holds the file, and its 存旧.
    select(w, 4);
    {
        AnotherProgramHolds holds(dir->dat("Terav.db"), 2);
        w.pop_ming_paiClick();
        EXPECT_TRUE(holds.LetGoAlready());
    }
    EXPECT_TRUE(fake->calls.empty()) << fake->texts().front();
    ASSERT_EQ(w.iCaseId, 4);
    ASSERT_TRUE(w.bCaseStored);
    QTextCursor(w.RedtPingYu->document()).insertText("存旧的评语");
    fake->messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(w.SaveCase(), 1);
    EXPECT_EQ(fake->texts().back(), "已保存编辑后的命例。");
    ASSERT_TRUE(RecordBase->LoadRecord(4, &r));
    EXPECT_NE(r.remarkText.find("存旧的评语"), std::string::npos);
}

// What this guards against: 显示全部, read on the worker while another program held the file past the
// wait, left the tree as it was and said nothing, where the same read on the window says why. It says
// why too, and the tree stays on the file it was read from.
TEST_F(MainWindowTest, AllCasesLoadedWhileAnotherProgramHoldsTheFileSayWhyNoneCame) {
    seedCases(3);
    TFrmMain& w = start();
    const std::vector<int> shown = w.GetTreeCaseIds();
    ASSERT_FALSE(shown.empty());
    const TStoreStamp stamp = w.treeStamp;
    {
        AnotherProgramHolds holds(dir->dat("Terav.db"), 0);
        fake->calls.clear();
        w.pop_s_fullClick();
        ASSERT_NE(w.hLoadThread, nullptr);
        w.hLoadThread->wait();
        // The loader's result, queued to the window as its thread ended.
        QApplication::processEvents();
    }
    EXPECT_FALSE(w.treeBusy);
    ASSERT_EQ(fake->texts().size(), 1u);
    EXPECT_EQ(fake->texts()[0].rfind("数据库文件被另一个程序占用着，", 0), 0u) << fake->texts()[0];
    EXPECT_EQ(w.GetTreeCaseIds(), shown);
    EXPECT_TRUE(w.treeStamp.SameFile(stamp));
}

// A save that waits for another program's lock shows the busy cursor, then a line in the caption
// saying what it waits for; when the wait runs out the window says so plainly, and the cursor and the
// caption are as before once the command has ended. Once the program lets go, the save is done.
TEST_F(MainWindowTest, ALongWaitShowsInTheWindowAndEndsInAPlainMessage) {
    seedCases(1);
    TFrmMain& w = start();
    select(w, 1);
    w.pop_ming_paiClick();
    ASSERT_TRUE(w.bCaseStored);
    const QString caption = w.windowTitle();
    CaptionWatch watch;
    w.installEventFilter(&watch);
    {
        AnotherProgramHolds holds(dir->dat("Terav.db"), 0);
        sqldb::SetBusyTimeout(StoreWaitView::kLineAfterMs + 200);
        fake->calls.clear();
        fake->messageAnswers = {MsgResult::Yes};
        EXPECT_EQ(w.SaveCase(), -1);
        ASSERT_EQ(fake->calls.size(), 2u);
        const std::string told = fake->calls[1].text;
        EXPECT_EQ(told.rfind("无法修改案例！\n数据库文件被另一个程序占用着，等了", 0), 0u) << told;
        EXPECT_NE(told.find("秒它还没有放开。请等它用完或者把它关掉，然后再试一次"), std::string::npos) << told;
    }
    w.removeEventFilter(&watch);
    ASSERT_FALSE(watch.seen.empty());
    EXPECT_TRUE(watch.seen[0].caption.startsWith("等待另一个程序放开案例数据……已等")) << qPrintable(watch.seen[0].caption);
    EXPECT_TRUE(watch.seen[0].busy);
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), caption);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    fake->calls.clear();
    fake->messageAnswers = {MsgResult::Yes};
    EXPECT_EQ(w.SaveCase(), 1);
    EXPECT_EQ(fake->texts().back(), "已保存编辑后的命例。");
}
