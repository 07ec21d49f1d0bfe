// The window's cases while another program holds the case file locked: the tree and a case read
// during the hold reach their cases afterwards; a command waits once, the busy timeout in all; the
// window paints while it waits, shows the wait and offers 取消, which ends the command changing
// nothing, for every command the user can give (Esc and a close of the window end it too); and a
// long wait ends in a plain message.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>

#include "app/StoreWaitView.h"
#include "cases/CaseDialogs.h"
#include "cases/CategoryEditor.h"
#include "cases/SearchDialogs.h"
#include "cases/StoreWait.h"
#include "platform/QtText.h"
#include "platform/QtUiDialogs.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/cases/PassedTime.h"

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
    std::function<void()> changed;  // after each change
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange) {
            const QCursor* c = QGuiApplication::overrideCursor();
            seen.push_back({static_cast<QWidget*>(o)->windowTitle(), c && c->shape() == Qt::WaitCursor});
            if (changed) changed();
        }
        return false;
    }
};

// A busy timeout no wait of a test runs out of, however slow the machine: a wait ends when the test
// lets it (取消, the other program letting go, a timeout shortened once the test has seen the wait).
constexpr int kNeverRunsOutMs = 3600 * 1000;
struct WaitsNeverRunOut {
    WaitsNeverRunOut() { sqldb::SetBusyTimeout(kNeverRunsOutMs); }
    ~WaitsNeverRunOut() { sqldb::SetBusyTimeout(0); }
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
    // Once the line shows, the wait's time is over.
    watch.changed = [] { sqldb::SetBusyTimeout(StoreWaitView::kLineAfterMs); };
    w.installEventFilter(&watch);
    {
        AnotherProgramHolds holds(dir->dat("Terav.db"), 0);
        sqldb::SetBusyTimeout(kNeverRunsOutMs);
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

// The window's own message boxes for what a command shows after its wait (made as the program makes
// them, parented to the active window, and answered as soon as the window's thread runs their loop);
// its questions answered as the fake answers them.
class RealMessageBoxes : public FakeUiDialogs {
public:
    void showMessage(const std::string& text) override {
        FakeUiDialogs::showMessage(text);
        // Queued after whatever the command queued before it.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        real_.showMessage(text);
    }

private:
    QtUiDialogs real_;
};

// What this guards against: a command's wait shows a small window, the active window as the wait
// ends; the message the command showed next (the wait ran out, or the save done) took it as its
// parent, and taking the small window down, queued for the window's next event loop, deleted the box
// the command was showing (a crash). The message is shown and answered, and the small window goes.
TEST_F(MainWindowTest, AMessageShownAfterAWaitOutlivesTheWaitsSmallWindow) {
    seedCases(1);
    TFrmMain& w = start();
    select(w, 1);
    w.pop_ming_paiClick();
    ASSERT_TRUE(w.bCaseStored);
    const auto boxes = std::make_shared<RealMessageBoxes>();
    setDialogs(boxes);
    // The other program lets go as the small window shows, or never: the wait's time is over then.
    struct LetGoOnShow : QObject {
        AnotherProgramHolds* holds = nullptr;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() != QEvent::Show || !qobject_cast<QProgressDialog*>(o)) return false;
            if (holds) holds->LetGo();
            else sqldb::SetBusyTimeout(StoreWaitView::kWindowAfterMs);
            return false;
        }
    } letGo;
    qApp->installEventFilter(&letGo);
    for (const bool letsGo : {false, true}) {
        SCOPED_TRACE(letsGo ? "let go" : "held");
        AnotherProgramHolds holds(dir->dat("Terav.db"), 0);
        sqldb::SetBusyTimeout(kNeverRunsOutMs);
        letGo.holds = letsGo ? &holds : nullptr;
        boxes->calls.clear();
        boxes->messageAnswers = {MsgResult::Yes};
        EXPECT_EQ(w.SaveCase(), letsGo ? 1 : -1);
        ASSERT_EQ(boxes->texts().size(), 2u);
        EXPECT_EQ(boxes->texts()[1].rfind(letsGo ? "已保存编辑后的命例。" : "无法修改案例！\n数据库文件被另一个程序占用着，", 0), 0u)
            << boxes->texts()[1];
        QApplication::processEvents();
        EXPECT_EQ(w.findChildren<QProgressDialog*>().size(), 0u);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    qApp->removeEventFilter(&letGo);
    setDialogs(fake);
}

namespace {

// Another program's hold of the case file for as long as it lives, past any wait: an exclusive one,
// or a read (which holds up only a write's commit).
class FileHeld {
public:
    explicit FileHeld(const std::string& db, bool reading = false) {
        EXPECT_EQ(sqlite3_open(db.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, reading ? "begin; select count(*) from case_data;" : "begin exclusive;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
    ~FileHeld() {
        sqlite3_exec(db_, "rollback;", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    // Whether it still holds the file: another connection cannot read it.
    static bool Holds(const std::string& db) {
        sqlite3* probe = nullptr;
        sqlite3_open(db.c_str(), &probe);
        const bool held = sqlite3_exec(probe, "select count(*) from case_data;", nullptr, nullptr, nullptr) == SQLITE_BUSY;
        sqlite3_close(probe);
        return held;
    }

private:
    sqlite3* db_ = nullptr;
};

// Every case of the file as "id name category remark|", and the remark files: what a command that
// changed nothing leaves as it was.
std::string storeContents(const std::string& home) {
    std::string all;
    sqlite3* db = nullptr;
    sqlite3_open_v2((home + "dat/Terav.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select id, name, className, remarkText from case_data order by id;", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int k = 0; k < 4; ++k) {
            const unsigned char* t = sqlite3_column_text(st, k);
            all += std::string(t ? reinterpret_cast<const char*>(t) : "") + (k == 3 ? "|" : " ");
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(home + "Terav_f", ec)) all += e.path().filename().string() + "|";
    return all;
}

// The commands of the window that read or write the store, as the user gives them: 存新 (its hold
// begins as the category is chosen, so the add is what waits), 存旧 of the shown case 1, 删除 of case
// 3, opening case 4, and the tree read again; 存旧 and 删除 also while another program only reads
// the file, when it is their commit that waits.
struct StoreCommand {
    const char* what;
    std::vector<std::string> asked;  // the questions it asks before it waits, answered Yes
    std::function<void(TFrmMain&)> run;
    bool reading = false;  // the other program holds a read, not the file
};

std::vector<StoreCommand> storeCommands() {
    return {
        {"存新", {}, [](TFrmMain& w) { EXPECT_EQ(w.SaveCase(), -1); }},
        {"存旧", {"要修改“人1”这条记录吗？"}, [](TFrmMain& w) { EXPECT_EQ(w.SaveCase(), -1); }},
        {"删除", {"确定要删除“人3”这个命例吗？"},
         [](TFrmMain& w) {
             select(w, 3);
             w.pop_ming_deleteClick();
         }},
        {"打开", {},
         [](TFrmMain& w) {
             select(w, 4);
             w.pop_ming_paiClick();
         }},
        {"树", {}, [](TFrmMain& w) { w.ShowNewestCases(); }},
        {"存旧，另一个程序在读", {"要修改“人1”这条记录吗？"}, [](TFrmMain& w) { EXPECT_EQ(w.SaveCase(), -1); }, true},
        {"删除，另一个程序在读", {"确定要删除“人3”这个命例吗？"},
         [](TFrmMain& w) {
             select(w, 3);
             w.pop_ming_deleteClick();
         },
         true},
    };
}

}  // namespace

// A store of four cases in a window showing case 1, the tree and the store as they were then, and
// another program's hold of the file, begun for 存新 as its category is chosen.
class StoreCommandTest : public MainWindowTest {
protected:
    TFrmMain& startWithCases() {
        seedCases(4, 4, {}, [](int i, TRecordData& r) { r.className = i == 4 ? "亲戚朋友" : "家人"; });
        TFrmMain& w = start();
        select(w, 1);
        w.pop_ming_paiClick();
        EXPECT_EQ(w.iCaseId, 1);
        modal::setHook("FrmFenLei", [this](QDialog* d) {
            auto* f = static_cast<TFrmFenLei*>(d);
            f->FormShow();
            f->BtnokClick();
            Hold();
            return f->result();
        });
        tree = w.GetTreeCaseIds();
        before = storeContents(dir->path());
        return w;
    }
    void Hold(bool reading = false) {
        if (!holds) holds = std::make_unique<FileHeld>(dir->dat("Terav.db"), reading);
    }
    // What the command left: nothing changed, the hold let go.
    void ExpectNothingChanged(TFrmMain& w) {
        holds.reset();
        EXPECT_EQ(storeContents(dir->path()), before);
        EXPECT_EQ(w.GetTreeCaseIds(), tree);
        EXPECT_EQ(w.iCaseId, 1);
    }
    // What a command given up left: nothing said after the questions before its wait, nothing
    // changed, the window as before.
    void ExpectGivenUp(TFrmMain& w, const std::vector<std::string>& asked, const QString& caption) {
        EXPECT_EQ(fake->texts(), asked);
        ExpectNothingChanged(w);
        QApplication::processEvents();
        EXPECT_EQ(w.findChildren<QProgressDialog*>().size(), 0u);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(w.windowTitle(), caption);
        EXPECT_FALSE(endedWith.has_value());
        EXPECT_FALSE(w.bTerminating);
        EXPECT_FALSE(w.treeBusy);
    }
    std::unique_ptr<FileHeld> holds;
    std::vector<int> tree;
    std::string before;
    // Before each command: 存新 needs a chart cast and not stored, the rest case 1 shown; the
    // questions it asks before it waits are answered Yes.
    void prepare(TFrmMain& w, const std::string& what, const std::vector<std::string>& asked) {
        if (what == "存新") {
            w.ResetCase();
            castWorked(w);
        } else if (!w.bCaseStored || w.iCaseId != 1) {
            select(w, 1);
            w.pop_ming_paiClick();
        }
        ASSERT_EQ(w.bCaseStored, what != "存新");
        fake->calls.clear();
        fake->messageAnswers.assign(asked.size(), MsgResult::Yes);
    }
    void prepare(TFrmMain& w, const StoreCommand& c) { prepare(w, c.what, c.asked); }
};

// What this guards against: each read and write of a command waited the whole busy timeout on its
// own, so a tree read or a case load while another program held the file past it took the stamp's
// wait and then the read's. Each command now waits the busy timeout in all (passed here without
// spending it), says so plainly where it says anything, and changes nothing.
TEST_F(StoreCommandTest, EachCommandWaitsTheBusyTimeoutInAll) {
    TFrmMain& w = startWithCases();
    const auto whole = std::chrono::milliseconds(sqldb::kBusyTimeoutMs);
    for (const StoreCommand& c : storeCommands()) {
        SCOPED_TRACE(c.what);
        prepare(w, c);
        if (std::string(c.what) != "存新") Hold(c.reading);
        {
            PassedTime time;
            c.run(w);
            EXPECT_EQ(time.Passed(), whole);
        }
        for (const FakeUiDialogs::Call& call : fake->calls) {
            if (call.kind != "showMessage") continue;
            EXPECT_NE(call.text.find("等了10秒"), std::string::npos) << call.text;
        }
        ExpectNothingChanged(w);
        QApplication::processEvents();
    }
}

// While a command waits for another program's hold, the window goes on painting (a part of it
// asked to paint as the wait begins is painted before the wait ends), the user's clicks start no
// other command inside it, and after a moment a small window shows the wait with 取消, which ends
// the command without a word, having changed nothing; the cursor and the caption are as before.
TEST_F(StoreCommandTest, TheWindowPaintsWhileACommandWaitsAndCancelEndsItChangingNothing) {
    const WaitsNeverRunOut waits;
    TFrmMain& w = startWithCases();
    const QString caption = w.windowTitle();

    // As the wait begins, part of the window is asked to paint; when the small window shows, the
    // user clicks 存旧 and then 取消.
    struct Watch : QObject {
        QWidget* painted = nullptr;
        QWidget* button = nullptr;
        bool paintedWhileWaiting = false;
        QString shown;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && o == painted && store_wait::Pausing()) paintedWhileWaiting = true;
            if (e->type() == QEvent::Show) {
                if (auto* dialog = qobject_cast<QProgressDialog*>(o)) {
                    shown = dialog->labelText();
                    const QPoint at = button->rect().center();
                    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                        QCoreApplication::postEvent(button, new QMouseEvent(t, at, button->mapToGlobal(at), Qt::LeftButton,
                                                                            t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                            Qt::NoModifier));
                    QMetaObject::invokeMethod(dialog->findChild<QPushButton*>(), "click", Qt::QueuedConnection);
                }
            }
            return false;
        }
    } watch;
    watch.painted = w.Tree->viewport();
    watch.button = w.BtoSave;
    qApp->installEventFilter(&watch);
    bool asked = false;
    sqldb::SetWaitObserver([&] {
        if (asked) return;
        asked = true;
        watch.painted->update();
    });
    for (const StoreCommand& c : storeCommands()) {
        SCOPED_TRACE(c.what);
        prepare(w, c);
        if (std::string(c.what) != "存新") Hold(c.reading);
        asked = false;
        watch.paintedWhileWaiting = false;
        watch.shown.clear();
        c.run(w);
        EXPECT_TRUE(watch.paintedWhileWaiting);
        EXPECT_TRUE(watch.shown.startsWith("等待另一个程序放开案例数据……已等")) << qPrintable(watch.shown);
        // Only the questions before the wait: no message after 取消, and the click on 存旧 during the
        // wait asked nothing.
        ExpectGivenUp(w, c.asked, caption);
    }
    sqldb::SetWaitObserver({});
    qApp->removeEventFilter(&watch);
}

// What this guards against: 显示全部's read waited for another program's hold on a thread the
// window then joined as it closed, for as long as the wait lasted. Stopped, the loader ends its
// wait at once (here one that would never run out).
TEST_F(MainWindowTest, AStoppedLoaderEndsItsWaitAtOnce) {
    seedCases(3);
    TFrmMain& w = start();
    const std::vector<int> shown = w.GetTreeCaseIds();
    const FileHeld holds(dir->dat("Terav.db"));
    std::latch waits(1);
    std::once_flag once;
    sqldb::SetWaitObserver([&] { std::call_once(once, [&] { waits.count_down(); }); });
    PassedTime time;
    w.pop_s_fullClick();
    waits.wait();
    w.StopLoader();
    sqldb::SetWaitObserver({});
    EXPECT_TRUE(FileHeld::Holds(dir->dat("Terav.db")));
    EXPECT_FALSE(w.treeBusy);
    EXPECT_EQ(w.GetTreeCaseIds(), shown);
}

// ---------------------------------------------------------------------------------------------
// Every command's wait, as the user gives the command

namespace {

// The draws of a deletion code, so the test can type it.
class DrawnCode : public Random {
public:
    void seed(unsigned) override {}
    int next(int n) override { return (++i_) % n; }  // "1234"

private:
    int i_ = 0;
};

// A click on the close box of a window's frame, as Qt hands it over: dropped while a modal window
// blocks the window, as Qt drops it.
void clickCloseBox(QWidget* window) {
    if (QWindow* modal = QGuiApplication::modalWindow(); modal && modal != window->windowHandle()) return;
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::sendEvent(window->windowHandle(), &close);
}

// What the user does when a wait's small window shows: its text is kept, and the answer queued.
struct SmallWindowWatch : QObject {
    std::function<void(QProgressDialog*)> answer;
    QString shown;
    int shows = 0;
    SmallWindowWatch() { qApp->installEventFilter(this); }
    ~SmallWindowWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QProgressDialog*>(o)) {
                shown = dialog->labelText();
                ++shows;
                QPointer<QProgressDialog> d = dialog;
                QTimer::singleShot(0, dialog, [this, d] {
                    if (d && answer) answer(d);
                });
            }
        return false;
    }
};

void clickCancel(QProgressDialog* d) { d->findChild<QPushButton*>()->click(); }

// Whether a dialog closes itself once the window's thread is back in its event loop after open.
bool closesAsItOpens(QDialog* d, const std::function<void()>& open) {
    bool closed = false;
    const QMetaObject::Connection c = QObject::connect(d, &QDialog::rejected, [&] { closed = true; });
    open();
    QApplication::processEvents();
    QObject::disconnect(c);
    return closed;
}

// The window's 显示全部 run to its end, the window answering meanwhile.
void runLoader(TFrmMain& w) {
    while (w.treeBusy) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QTreeWidgetItem* node(TFrmMain& w, int id) {
    QTreeWidgetItem* n = w.FindCaseNode(id);
    EXPECT_NE(n, nullptr) << id;
    if (n) w.Tree->setCurrentItem(n);
    return n;
}

}  // namespace

// The store's commands as the user gives them (menus, buttons, dialogs), each while another program
// holds the case file: from the start, or from where the command's dialog has been filled in.
class EveryCommandTest : public StoreCommandTest {
protected:
    struct Command {
        const char* what;
        std::vector<std::string> asked;  // the questions and messages before the wait (questions answered Yes)
        std::function<void(TFrmMain&)> give;
        bool heldFromStart = true;
    };

    void SetUp() override {
        StoreCommandTest::SetUp();
        setAppRandom(std::make_shared<DrawnCode>());
    }
    void TearDown() override {
        setAppRandom(nullptr);
        StoreCommandTest::TearDown();
    }
    const WaitsNeverRunOut waits_;

    // Files the imports and the restore read, made before the file is held.
    void MakeSources() {
        namespace fs = std::filesystem;
        fs::create_directories(in());
        std::ofstream(in() + "朋友.txt") << "李明 男 1980-5-17-8:30\r\n";
        ASSERT_GT(RecordBase->ExportDatabase(in() + "其他.db", {}, true, {}), 0);
        fs::create_directories(backup());
        ASSERT_TRUE(RecordBase->Backup(backup())) << RecordBase->lastMessage;
        fs::create_directories(out());
    }
    std::string in() const { return dir->path() + "in/"; }
    std::string backup() const { return dir->path() + "bak/"; }
    std::string out() const { return dir->path() + "out/"; }

    // The hook of a search dialog: filled in, the other program's hold begun, 查找 clicked.
    template <class Dialog>
    void SearchHook(const char* window, std::function<void(Dialog*)> fill) {
        modal::setHook(window, [this, fill](QDialog* d) {
            auto* s = static_cast<Dialog*>(d);
            s->FormShow();
            fill(s);
            Hold();
            s->BtnSearch->click();
            return s->result();
        });
    }

    // Hooks of the dialogs a command shows: the other program's hold begins as the user acts in it.
    std::vector<Command> Commands() {
        auto editor = [this](const char* category, QPushButton* TFrmEditClass::*button) {
            modal::setHook("FrmEditClass", [this, category, button](QDialog* d) {
                auto* e = static_cast<TFrmEditClass*>(d);
                if (!button) {
                    // Its opening read given up, it closes at once.
                    EXPECT_TRUE(closesAsItOpens(e, [e] { e->FormShow(); }));
                    return static_cast<int>(QDialog::Rejected);
                }
                e->FormShow();
                for (int i = 0; i < e->LstClass->count(); ++i)
                    if (e->LstClass->item(i)->text().startsWith(QString::fromUtf8(category) + " ")) {
                        e->LstClass->setCurrentRow(i);
                        e->LstClass->item(i)->setSelected(true);
                    }
                Hold();
                (e->*button)->click();
                return static_cast<int>(QDialog::Rejected);
            });
        };
        auto exportAll = [this](bool hold) {
            modal::setHook("FrmExportClass", [this, hold](QDialog* d) {
                static_cast<TFrmExportClass*>(d)->TickAll(true);
                if (hold) Hold();
                return static_cast<int>(QDialog::Accepted);
            });
            fake->folderAnswers = {out()};
        };
        return {
            {"显示全部", {}, [](TFrmMain& w) {
                 w.pop_s_full->trigger();
                 runLoader(w);
             }},
            {"查看命例", {}, [](TFrmMain& w) {
                 node(w, 4);
                 w.pop_ming_pai->trigger();
             }},
            {"双击", {}, [](TFrmMain& w) { emit w.Tree->itemDoubleClicked(node(w, 4), 0); }},
            {"表内姓名查找", {}, [this](TFrmMain& w) {
                 fake->inputAnswers = {std::string("人4")};
                 w.N28->trigger();
             }},
            {"存旧", {"要修改“人1”这条记录吗？"}, [](TFrmMain& w) { w.BtoSave->click(); }},
            {"存新", {}, [](TFrmMain& w) { w.BtoSave->click(); }, false},
            {"新建", {"确定要开始建立一个新案例吗?这将清除现有评语！", "当前评语文本已改变，要保存吗？", "要修改“人1”这条记录吗？"},
             [](TFrmMain& w) {
                 QTextCursor(w.RedtPingYu->document()).insertText("改过的评语");
                 w.BtoNew->click();
                 w.RedtPingYu->document()->undo();
                 w.RedtPingYu->document()->setModified(false);
             }},
            {"删除", {"确定要删除“人3”这个命例吗？"}, [](TFrmMain& w) {
                 node(w, 3);
                 w.pop_ming_delete->trigger();
             }},
            {"移动到", {}, [](TFrmMain& w) {
                 node(w, 2);
                 w.TreeMouseDown();
                 ASSERT_EQ(w.pop_ming_move->actions().size(), 1);
                 w.pop_ming_move->actions()[0]->trigger();
             }},
            {"刷新显示", {}, [](TFrmMain& w) { w.N44->trigger(); }},
            {"显示样式", {}, [](TFrmMain& w) {
                 for (QAction* a : w.pMenuShowStyle->actions())
                     if (a->isCheckable() && !a->isChecked() && a->property("radioGroup").toInt() == 0) {
                         a->trigger();
                         break;
                     }
             }},
            {"回车查同名", {}, [](TFrmMain& w) {
                 w.EdtName->setText("人2");
                 emit w.EdtName->returnPressed();
             }},
            {"模糊查找", {}, [this](TFrmMain& w) {
                 fake->inputAnswers = {std::string("人")};
                 w.N43->trigger();
             }},
            {"条件查找的类别", {}, [](TFrmMain& w) {
                 modal::setHook("FrmSearch", [](QDialog* d) {
                     auto* s = static_cast<TFrmSearch*>(d);
                     EXPECT_TRUE(closesAsItOpens(s, [s] { s->FormShow(); }));
                     return static_cast<int>(QDialog::Rejected);
                 });
                 w.pop_search->trigger();
             }},
            {"条件查找", {}, [this](TFrmMain& w) {
                 SearchHook<TFrmSearch>("FrmSearch", [](TFrmSearch* s) { s->EdtName->setText("人"); });
                 w.pop_search->trigger();
             }, false},
            {"命盘查找", {}, [this](TFrmMain& w) {
                 SearchHook<TFrmSearchEx>("FrmSearchEx", [](TFrmSearchEx* s) { s->ChkLuoGong->item(0)->setChecked(true); });
                 w.N12->trigger();
             }, false},
            {"编辑类别", {}, [editor](TFrmMain& w) {
                 editor("", nullptr);
                 w.N37->trigger();
             }},
            {"类别删除", {"确定要删除“亲戚朋友”这个类别吗？"}, [editor](TFrmMain& w) {
                 editor("亲戚朋友", &TFrmEditClass::BtoDelete);
                 w.N37->trigger();
             }, false},
            {"类别改名", {"确定要修改“亲戚朋友”这个类别吗？"}, [this, editor](TFrmMain& w) {
                 fake->inputAnswers = {std::string("新类别")};
                 editor("亲戚朋友", &TFrmEditClass::BtoRename);
                 w.N37->trigger();
             }, false},
            {"类别移动", {"确定要移动“亲戚朋友”这个类别吗？"}, [this, editor](TFrmMain& w) {
                 fake->inputAnswers = {std::string("家人")};
                 editor("亲戚朋友", &TFrmEditClass::BtoMove);
                 w.N37->trigger();
             }, false},
            {"导出的类别", {}, [exportAll](TFrmMain& w) {
                 exportAll(false);
                 w.N23->trigger();
             }},
            {"导出生日文件", {}, [exportAll](TFrmMain& w) {
                 exportAll(true);
                 w.N23->trigger();
             }, false},
            {"导出db文件", {}, [exportAll](TFrmMain& w) {
                 exportAll(true);
                 w.db2->trigger();
             }, false},
            {"备份", {}, [this](TFrmMain& w) {
                 fake->folderAnswers = {out()};
                 w.N7->trigger();
             }},
            {"还原", {"执行此操作将覆盖现有的案例数据，要继续吗？"}, [this](TFrmMain& w) {
                 fake->folderAnswers = {backup()};
                 w.N1->trigger();
             }},
            {"整理数据", {}, [](TFrmMain& w) { w.N18->trigger(); }},
            {"删除案例数据", {"确定要删除所有案例吗？"}, [this](TFrmMain& w) {
                 fake->inputAnswers = {std::string("1234")};
                 w.N2->trigger();
             }},
            {"添加生日文件（单个）", {}, [this](TFrmMain& w) {
                 fake->fileAnswers = {FileChoice{{in() + "朋友.txt"}, 1}};
                 w.N20->trigger();
             }},
            {"添加生日文件（多个）", {}, [this](TFrmMain& w) {
                 fake->folderAnswers = {in()};
                 w.N21->trigger();
             }},
            {"添加db文件", {}, [this](TFrmMain& w) {
                 fake->fileAnswers = {FileChoice{{in() + "其他.db"}, 1}};
                 w.db1->trigger();
             }},
        };
    }

    // Before a command: as prepare, and the file held when the command's hold begins at its start.
    void Prepare(TFrmMain& w, const Command& c) {
        prepare(w, c.what, c.asked);
        if (c.heldFromStart) Hold();
    }
};

// What this guards against: 显示全部's read waited on its worker with no small window and no 取消,
// only "加载....." in the caption until the wait ran out; and after a 取消 several commands went on to
// say their failure (an export that "found no cases", a search that "could not read"), or ended the
// program (整理数据). Every command that reads or writes the store shows its wait in the small window,
// and its 取消 ends the command without a word, having changed nothing.
TEST_F(EveryCommandTest, EveryCommandShowsItsWaitAndItsCancelEndsItChangingNothing) {
    TFrmMain& w = startWithCases();
    MakeSources();
    const QString caption = w.windowTitle();
    SmallWindowWatch watch;
    watch.answer = clickCancel;
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.what);
        Prepare(w, c);
        watch.shown.clear();
        c.give(w);
        EXPECT_TRUE(watch.shown.startsWith("等待另一个程序放开案例数据……已等")) << qPrintable(watch.shown);
        ExpectGivenUp(w, c.asked, caption);
    }
}

// What this guards against: Esc in a wait's small window did nothing, even with the focus on it (the
// input held off the window let no shortcut through, the small window's Esc among them). Esc ends
// the wait as 取消 does, pressed in the small window or, while the window's own command waits, in the
// main window, which takes no other input then.
TEST_F(EveryCommandTest, EscEndsTheWaitAsCancelDoes) {
    TFrmMain& w = startWithCases();
    const QString caption = w.windowTitle();
    SmallWindowWatch watch;
    struct Where {
        const char* what;
        std::function<void(QProgressDialog*)> press;
    };
    const Where inTheSmallWindow{"in the small window", [](QProgressDialog* d) {
                                     d->activateWindow();
                                     const QPointer<QProgressDialog> shown = d;
                                     QApplication::processEvents();
                                     ASSERT_TRUE(shown);
                                     pressEscape(QApplication::focusWidget() ? QApplication::focusWidget() : d);
                                 }};
    const Where inTheMainWindow{"in the main window", [&w](QProgressDialog*) { pressEscape(w.Tree); }};
    const std::vector<Command> all = Commands();
    for (const char* what : {"存旧", "删除", "条件查找", "显示全部"})
        for (const Where& where : {inTheSmallWindow, inTheMainWindow}) {
            // The loader waits on its thread: the main window takes the user's keys meanwhile.
            if (std::string(what) == "显示全部" && &where == &inTheMainWindow) continue;
            const Command& c = *std::find_if(all.begin(), all.end(), [&](const Command& x) { return x.what == std::string(what); });
            SCOPED_TRACE(std::string(what) + ", " + where.what);
            Prepare(w, c);
            watch.shown.clear();
            watch.answer = where.press;
            c.give(w);
            EXPECT_FALSE(watch.shown.isEmpty());
            ExpectGivenUp(w, c.asked, caption);
        }
}

// What this guards against: a click on the main window's close box during a wait was dropped: before
// the small window showed, with the rest of the user's input held off the window; after, because the
// small window was modal and Qt drops the close of a window a modal one blocks. And during 显示全部's
// wait it asked "是否停止显示案例？" while the wait counted on behind the question, to end in its refusal
// over it. The close gives the wait up, as 取消 does, and then the window asks what a close asks:
// answered No it stays, the command having changed nothing; answered Yes it closes.
TEST_F(EveryCommandTest, ACloseOfTheWindowDuringAWaitGivesItUpThenAsks) {
    struct Case {
        const char* what;
        bool atOnce;  // as the wait begins, or once the small window shows
        MsgResult closing;
    };
    for (const Case& k : {Case{"存旧", true, MsgResult::No}, Case{"存旧", false, MsgResult::No},
                          Case{"删除", false, MsgResult::Yes}, Case{"显示全部", true, MsgResult::No},
                          Case{"显示全部", false, MsgResult::Yes}}) {
        SCOPED_TRACE(std::string(k.what) + (k.atOnce ? ", at once" : ", in the small window") +
                     (k.closing == MsgResult::Yes ? ", closed" : ", kept"));
        // A folder of its own for each.
        dir.reset();
        dir = std::make_unique<TempAppDir>();
        writeAddressFile();
        TFrmMain& w = startWithCases();
        const QString caption = w.windowTitle();
        const std::vector<Command> all = Commands();
        Command c = *std::find_if(all.begin(), all.end(), [&](const Command& x) { return x.what == std::string(k.what); });
        SmallWindowWatch watch;
        watch.answer = [&w](QProgressDialog*) { clickCloseBox(&w); };
        std::once_flag once;
        if (k.atOnce) {
            watch.answer = nullptr;
            sqldb::SetWaitObserver([&] {
                std::call_once(once, [&] { QTimer::singleShot(0, &w, [&w] { clickCloseBox(&w); }); });
            });
        }
        Prepare(w, c);
        fake->messageAnswers.assign(c.asked.size(), MsgResult::Yes);
        fake->messageAnswers.push_back(k.closing);
        c.give(w);
        sqldb::SetWaitObserver({});
        QApplication::processEvents();
        c.asked.push_back("确定要关闭软件吗？");
        EXPECT_EQ(w.isVisible(), k.closing == MsgResult::No);
        if (k.closing == MsgResult::No) ExpectGivenUp(w, c.asked, caption);
        else EXPECT_EQ(fake->texts(), c.asked);
        holds.reset();
        EXPECT_EQ(storeContents(dir->path()), before);
        win.reset();
        process.reset();
    }
}

// The start's read of the tree waits as a command does: its small window shows, and its 取消 leaves
// the tree empty without a word; the cases are there once the other program has let go.
TEST_F(EveryCommandTest, TheStartsReadOfTheTreeShowsItsWaitToo) {
    seedCases(4);
    SmallWindowWatch watch;
    watch.answer = clickCancel;
    Hold();
    TFrmMain& w = start();
    EXPECT_TRUE(watch.shown.startsWith("等待另一个程序放开案例数据……已等")) << qPrintable(watch.shown);
    EXPECT_EQ(fake->texts(), std::vector<std::string>{});
    EXPECT_TRUE(w.GetTreeCaseIds().empty());
    holds.reset();
    w.N44->trigger();
    w.pop_s_full->trigger();
    runLoader(w);
    EXPECT_EQ(w.GetTreeCaseIds(), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(fake->texts(), std::vector<std::string>{});
}

// What this guards against: the commands given in a dialog (条件查找's and 命盘查找's 查找, the category
// editor's buttons) joined the wait of the command that showed the dialog, so after one 取消 every
// later one in the same dialog gave its wait up at once and did nothing, without a word. Each is a
// command of its own: after a 取消, the next one waits for the other program and is done.
TEST_F(EveryCommandTest, ADialogsNextCommandAfterACancelIsDone) {
    TFrmMain& w = startWithCases();
    SmallWindowWatch watch;
    watch.answer = clickCancel;
    // The second time, the other program lets go as the command's first wait begins.
    auto twice = [this](QPushButton* button) {
        Hold();
        button->click();
        holds.reset();
        {
            AnotherProgramHolds brief(dir->dat("Terav.db"), 1);
            sqldb::SetBusyTimeout(kNeverRunsOutMs);
            button->click();
            EXPECT_TRUE(brief.LetGoAlready());
        }
        sqldb::SetBusyTimeout(kNeverRunsOutMs);
    };
    // The found list's first case is chosen and opened.
    int lists = 0;
    modal::setHook("FrmSameName", [&lists](QDialog* d) {
        ++lists;
        static_cast<TFrmSameName*>(d)->LstRecord->setCurrentRow(0);
        return static_cast<int>(QDialog::Accepted);
    });
    struct Dialog {
        const char* what;
        std::function<void()> give;
        std::vector<std::string> said;  // after the asked questions
        std::function<bool()> done;
    };
    const Dialog dialogs[] = {
        {"条件查找",
         [&] {
             modal::setHook("FrmSearch", [&](QDialog* d) {
                 auto* s = static_cast<TFrmSearch*>(d);
                 s->FormShow();
                 s->EdtName->setText("人2");
                 twice(s->BtnSearch);
                 return s->result();
             });
             w.pop_search->trigger();
         },
         {},
         [&] { return w.bCaseStored && w.iCaseId == 2; }},
        {"命盘查找",
         [&] {
             modal::setHook("FrmSearchEx", [&](QDialog* d) {
                 auto* s = static_cast<TFrmSearchEx*>(d);
                 s->FormShow();
                 s->ChkLuoGong->item(0)->setChecked(true);
                 twice(s->BtnSearch);
                 return s->result();
             });
             w.N12->trigger();
         },
         {},
         [&] { return lists == 1; }},
        {"类别删除",
         [&] {
             modal::setHook("FrmEditClass", [&](QDialog* d) {
                 auto* e = static_cast<TFrmEditClass*>(d);
                 e->FormShow();
                 for (int i = 0; i < e->LstClass->count(); ++i)
                     if (e->LstClass->item(i)->text().startsWith("亲戚朋友 ")) e->LstClass->setCurrentRow(i);
                 twice(e->BtoDelete);
                 return static_cast<int>(QDialog::Rejected);
             });
             fake->messageAnswers = {MsgResult::Yes, MsgResult::Yes};
             w.N37->trigger();
         },
         {"确定要删除“亲戚朋友”这个类别吗？", "确定要删除“亲戚朋友”这个类别吗？", "删除完成！"},
         [&] {
             TRecordData r;
             return !RecordBase->LoadRecord(4, &r);
         }},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.what);
        node(w, 1);
        w.pop_ming_paiClick();
        fake->calls.clear();
        watch.shows = 0;
        lists = 0;
        d.give();
        EXPECT_EQ(watch.shows, 1);
        EXPECT_EQ(fake->texts(), d.said);
        EXPECT_TRUE(d.done());
    }
}

// What this guards against: 显示全部's loader read every row before it looked at its stop, so a stop
// during that read (a close of the window, its 取消) held the window's thread, joining the loader, for
// the rest of the read. The read looks at the stop before each row: the loader, held here between two
// rows while it is stopped, reads no row after, and the tree stays as it was (a read cut short is no
// tree of no cases).
TEST_F(MainWindowTest, ALoaderStoppedWhileItReadsTheRowsReadsNoMoreOfThem) {
    seedCases(40);
    TFrmMain& w = start();
    const std::vector<int> shown = w.GetTreeCaseIds();
    struct Way {
        const char* what;
        std::function<void()> after;  // once the stop flag is set and the read let go on
    };
    const Way ways[] = {
        {"the window's close, which joins the loader", [&w] { w.StopLoader(); }},
        {"its 取消, after which the loader ends on its own", [&w] { runLoader(w); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        std::latch halfRead(1), stopped(1);
        int rows = 0;
        std::atomic<int> readAfterTheStop{0};
        RecordBase->SetRowReadSeam([&] {
            if (++rows == 20) {
                halfRead.count_down();
                stopped.wait();
            } else if (w.bStopLoading) {
                ++readAfterTheStop;
            }
        });
        fake->calls.clear();
        w.pop_s_fullClick();
        halfRead.wait();
        w.bStopLoading = true;
        stopped.count_down();
        way.after();
        RecordBase->SetRowReadSeam({});
        EXPECT_EQ(readAfterTheStop, 0);
        EXPECT_FALSE(w.treeBusy);
        EXPECT_EQ(w.GetTreeCaseIds(), shown);
        EXPECT_EQ(fake->texts(), std::vector<std::string>{});
    }
}

namespace {

// The small window a wait shows in the window, once it shows.
QProgressDialog* smallWindowOf(QWidget& window) {
    for (;;) {
        for (QProgressDialog* d : window.findChildren<QProgressDialog*>())
            if (d->isVisible()) return d;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// A worker of the window (as the loader) waiting for a lock until it is stopped, its wait shown in
// the window; each Wake ends a pause and begins the next, shown again.
class WorkerWaits {
public:
    WorkerWaits(StoreWaitView& view) : waits(view.ForWorker(&stop)) {
        thread_ = std::thread([this] {
            while (!stop) waits->Pause(700, store_wait::Now() + std::chrono::hours(1));
        });
    }
    ~WorkerWaits() {
        stop = true;
        waits->Wake();
        thread_.join();
    }
    std::atomic<bool> stop{false};
    std::shared_ptr<StoreWaitView::Worker> waits;

private:
    std::thread thread_;
};

}  // namespace

// What this guards against: the small window of a wait gave up the worker's wait (显示全部's loader)
// with any other: a 取消, Esc or close of the window's own command's wait while the loader waited too
// stopped the loader, and the tree stayed unread without a word. Each gives up only what it waits for:
// the command's wait ends, the loader's goes on and shows again, and its own 取消 then stops it.
TEST(StoreWaitViewTest, ACommandsWaitGivenUpLeavesTheWorkersWaitGoing) {
    struct Way {
        const char* what;
        std::function<void(QWidget&, QProgressDialog*)> giveUp;
    };
    const Way ways[] = {
        {"取消", [](QWidget&, QProgressDialog* d) { clickCancel(d); }},
        {"Esc", [](QWidget&, QProgressDialog* d) {
             d->activateWindow();
             QApplication::processEvents();
             pressEscape(QApplication::focusWidget() ? QApplication::focusWidget() : d);
         }},
        {"close of the window", [](QWidget& window, QProgressDialog*) { clickCloseBox(&window); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        QWidget window;
        window.show();
        StoreWaitView view(&window);
        bool closeAsked = false;
        QObject::connect(&view, &StoreWaitView::closeAsked, [&] { closeAsked = true; });
        WorkerWaits worker(view);
        smallWindowOf(window);
        QTimer::singleShot(0, &view, [&] { way.giveUp(window, smallWindowOf(window)); });
        EXPECT_FALSE(view.Pause(600, store_wait::Now() + std::chrono::hours(1)));
        EXPECT_EQ(closeAsked, std::string(way.what) == "close of the window");
        ASSERT_FALSE(worker.stop);
        // The worker's next pause shows its wait again, and this 取消 is the worker's.
        worker.waits->Wake();
        clickCancel(smallWindowOf(window));
        EXPECT_TRUE(worker.stop);
        QApplication::processEvents();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// What this guards against: the worker's end of its wait (its read begun, or the loader finished)
// took the small window, the busy cursor and the caption's line down in the middle of a command's own
// wait, which went on unshown. They stay until the command's wait ends.
TEST(StoreWaitViewTest, TheWorkersEndLeavesACommandsWaitShown) {
    struct End {
        const char* what;
        std::function<void(StoreWaitView&, StoreWaitView::Worker&)> end;
    };
    const End ends[] = {
        {"its read begun", [](StoreWaitView&, StoreWaitView::Worker& waits) { waits.Resumed(); }},
        {"finished", [](StoreWaitView& view, StoreWaitView::Worker&) { view.EndWorkerWait(); }},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.what);
        QWidget window;
        window.setWindowTitle("命盘");
        window.show();
        StoreWaitView view(&window);
        std::atomic<bool> stop{false};
        std::shared_ptr<StoreWaitView::Worker> waits = view.ForWorker(&stop);
        struct Shown {
            bool smallWindow, busy;
            QString caption;
        };
        std::optional<Shown> afterTheWorker;
        QTimer::singleShot(0, &view, [&] {
            end.end(view, *waits);
            // Once what the worker's end queued has run.
            QTimer::singleShot(0, &view, [&] {
                QTimer::singleShot(0, &view, [&] {
                    bool visible = false;
                    for (QProgressDialog* d : window.findChildren<QProgressDialog*>()) visible = visible || d->isVisible();
                    const QCursor* c = QGuiApplication::overrideCursor();
                    afterTheWorker = Shown{visible, c && c->shape() == Qt::WaitCursor, window.windowTitle()};
                    view.Wake();
                });
            });
        });
        EXPECT_TRUE(view.Pause(1200, store_wait::Now() + std::chrono::hours(1)));
        ASSERT_TRUE(afterTheWorker.has_value());
        EXPECT_TRUE(afterTheWorker->smallWindow);
        EXPECT_TRUE(afterTheWorker->busy);
        EXPECT_EQ(afterTheWorker->caption, StoreWaitView::Line(1200));
        EXPECT_FALSE(stop);
        QApplication::processEvents();
        EXPECT_EQ(window.windowTitle(), "命盘");
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}


// What this guards against: after 显示全部's 取消 the loader's thread waited once more before it looked
// at its stop, and that pause showed the small window again, for a wait the user had ended (a watcher
// answering it met a window deleted under it). A worker whose stop is set pauses no more and shows
// nothing.
TEST(StoreWaitViewTest, AWorkerGivenUpShowsNoSmallWindowAgain) {
    QWidget window;
    window.show();
    StoreWaitView view(&window);
    std::atomic<bool> stop{false};
    std::shared_ptr<StoreWaitView::Worker> waits = view.ForWorker(&stop);
    waits->GiveUp();
    EXPECT_FALSE(waits->Pause(800, store_wait::Now() + std::chrono::hours(1)));
    QApplication::processEvents();
    for (QProgressDialog* d : window.findChildren<QProgressDialog*>()) EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    view.EndWorkerWait();
}


namespace {

// A question of the window's held open as a real message box (modal, the active window) until
// answered() says so, then answered No; what the window shows meanwhile is kept.
class HeldQuestion : public FakeUiDialogs {
public:
    std::function<bool()> answered;
    bool smallWindowOverIt = false;
    std::vector<std::string> saidOverIt;

    MsgResult message(const std::string& text, const std::string& caption, MsgButtons buttons, MsgIcon icon,
                      MsgResult def) override {
        FakeUiDialogs::message(text, caption, buttons, icon, def);
        QMessageBox box(QMessageBox::Question, qs(caption), qs(text), QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        QTimer look;
        int after = 0;
        QObject::connect(&look, &QTimer::timeout, &box, [&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) smallWindowOverIt = true;
            // A few turns more, for what the awaited end queued.
            if (answered() && ++after > 5) box.done(QMessageBox::No);
        });
        look.start(10);
        open_ = true;
        box.exec();
        open_ = false;
        return MsgResult::No;
    }
    void showMessage(const std::string& text) override {
        FakeUiDialogs::showMessage(text);
        if (open_) saidOverIt.push_back(text);
    }

private:
    bool open_ = false;
};

}  // namespace

// What this guards against: a question of the window open while 显示全部's loader waited for another
// program's hold (here 新建's, asked at once) had the wait's small window put over it, and when the
// wait ran out, the loader's refusal shown over it. Both wait until the question is answered: the
// refusal then, and the tree as it was.
TEST_F(MainWindowTest, TheLoadersWaitAndRefusalLandOnNoOpenQuestion) {
    seedCases(3);
    TFrmMain& w = start();
    const std::vector<int> shown = w.GetTreeCaseIds();
    const auto question = std::make_shared<HeldQuestion>();
    question->answered = [&w] { return w.hLoadThread && w.hLoadThread->isFinished(); };
    setDialogs(question);
    {
        const FileHeld holds(dir->dat("Terav.db"));
        // Past the moment the small window shows.
        sqldb::SetBusyTimeout(2 * StoreWaitView::kWindowAfterMs);
        w.pop_s_full->trigger();
        w.BtoNew->click();
        while (w.treeBusy) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        sqldb::SetBusyTimeout(0);
    }
    setDialogs(fake);
    EXPECT_FALSE(question->smallWindowOverIt);
    EXPECT_EQ(question->saidOverIt, std::vector<std::string>{});
    ASSERT_EQ(question->texts().size(), 2u);
    EXPECT_EQ(question->texts()[0], "确定要开始建立一个新案例吗?这将清除现有评语！");
    EXPECT_EQ(question->texts()[1].rfind("数据库文件被另一个程序占用着，等了1秒", 0), 0u) << question->texts()[1];
    EXPECT_EQ(w.GetTreeCaseIds(), shown);
}

// A close of the window while 显示全部 runs: during its wait (as it begins, before anything shows) the
// wait is given up at once, as its 取消 gives it up, and only what a close asks is asked; once it
// reads, stopping it is asked first. Answered No, the window stays, the loader stopped and the tree
// as it was.
TEST_F(MainWindowTest, ACloseGivesTheLoadersWaitUpAndAsksBeforeStoppingItsRead) {
    seedCases(40);
    TFrmMain& w = start();
    const std::vector<int> shown = w.GetTreeCaseIds();
    const std::pair<const char*, std::vector<std::string>> moments[] = {
        {"its wait", {"确定要关闭软件吗？"}},
        {"its read", {"是否停止显示案例？", "确定要关闭软件吗？"}},
    };
    for (const auto& [when, asked] : moments) {
        SCOPED_TRACE(when);
        const bool waiting = std::string(when) == "its wait";
        std::optional<FileHeld> holds;
        if (waiting) holds.emplace(dir->dat("Terav.db"));
        std::latch there(1);
        std::once_flag once;
        sqldb::SetWaitObserver([&] { std::call_once(once, [&] { there.count_down(); }); });
        // Held in the read of the rows until it is told to stop.
        RecordBase->SetRowReadSeam([&] {
            if (waiting) return;
            std::call_once(once, [&] { there.count_down(); });
            w.bStopLoading.wait(false);
        });
        fake->calls.clear();
        fake->messageAnswers.assign(asked.size() - 1, MsgResult::Yes);
        fake->messageAnswers.push_back(MsgResult::No);
        w.pop_s_fullClick();
        ASSERT_TRUE(w.LoaderRunning());
        there.wait();
        w.close();
        sqldb::SetWaitObserver({});
        RecordBase->SetRowReadSeam({});
        EXPECT_EQ(fake->texts(), asked);
        EXPECT_TRUE(w.isVisible());
        ASSERT_FALSE(w.LoaderRunning());
        EXPECT_FALSE(w.treeBusy);
        QApplication::processEvents();
        EXPECT_EQ(w.GetTreeCaseIds(), shown);
        EXPECT_EQ(fake->texts(), asked);
    }
}

// What this guards against: 删除 of a case the window does not show reads it first, and when that
// read's wait ran out the message was the lock's alone, without "无法删除案例！" (存旧's and 存新's name
// theirs); 移动到 the same, and 存新's read of the categories went on to an empty category list. Each
// store command's refusal after a wait that ran out names the command in its first line, and nothing
// changed.
TEST_F(EveryCommandTest, ARefusalAfterAWaitNamesItsCommand) {
    TFrmMain& w = startWithCases();
    const std::vector<Command> all = Commands();
    struct Row {
        const char* what;
        const char* first;  // line of the refusal
        bool heldFromStart;
    };
    const Row rows[] = {
        {"存旧", "无法修改案例！", true},
        {"存新", "无法保存案例！", false},
        {"存新", "无法保存案例！", true},
        {"新建", "无法修改案例！", true},
        {"删除", "无法删除案例！", true},
        {"移动到", "无法修改案例！", true},
        {"类别删除", "亲戚朋友：这个类别的案例没有删除完！", false},
        {"类别改名", "亲戚朋友：这个类别的案例没有修改完！", false},
        {"类别移动", "亲戚朋友：这个类别的案例没有移动完！", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + (row.heldFromStart ? ", held from its start" : ""));
        Command c = *std::find_if(all.begin(), all.end(), [&](const Command& x) { return x.what == std::string(row.what); });
        c.heldFromStart = row.heldFromStart;
        Prepare(w, c);
        sqldb::SetBusyTimeout(200);
        c.give(w);
        sqldb::SetBusyTimeout(kNeverRunsOutMs);
        const std::vector<std::string> said = fake->texts();
        ASSERT_EQ(said.size(), c.asked.size() + 1) << said.back();
        const std::string& refusal = said.back();
        EXPECT_EQ(refusal.substr(0, refusal.find('\n')), row.first) << refusal;
        EXPECT_NE(refusal.find("等了0.2秒"), std::string::npos) << refusal;
        ExpectNothingChanged(w);
        QApplication::processEvents();
    }
}
