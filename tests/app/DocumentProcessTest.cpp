// The document viewer in a process of its own, as the main window runs it: the viewer's program shows
// the document, the main window takes no other command meanwhile but is answered when it is closed,
// and whatever happens to the viewer (it crashes, it stops answering, it is given up) the main window
// goes on, saying so where the user should know.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QWindow>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "app/DocumentProcess.h"
#include "platform/QtText.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/cases/CgroupFreezer.h"
#include "viewer/ViewerLink.h"

namespace {

class DocumentProcessTest : public MainWindowTest {
protected:
    void TearDown() override {
        DocumentProcess::SetWaitDelay(300);
        DocumentProcess::SetSilence(5000);
        MainWindowTest::TearDown();
    }

    // The viewer's process is gone: collected by the main window, no longer among the system's.
    static void waitUntilGone(qint64 pid) {
        while (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // The arguments the viewer's process was started with.
    static QStringList commandLine(qint64 pid) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList out;
        for (const QByteArray& a : f.readAll().split('\0'))
            if (!a.isEmpty()) out << QString::fromUtf8(a);
        return out;
    }
    // A click on the main window's 本命盘 button, as the user makes it.
    static void clickCast(TFrmMain& w) {
        QWidget* button = w.findChild<QPushButton*>("BtnPai");
        ASSERT_NE(button, nullptr);
        const QPoint at = button->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QApplication::sendEvent(button, &release);
    }
    // A click on the main window's close box.
    static void closeBox(TFrmMain& w) {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        QApplication::sendEvent(w.windowHandle(), &close);
    }
    std::string page(const std::string& name, const std::string& html) {
        dir->writeFile("doc/x/" + name, html);
        return dir->path() + "doc/x/" + name;
    }
    // Until the main window has heard of the viewer's end.
    static void waitForEnd(DocumentProcess& viewer) {
        QObject guard;
        bool ended = !viewer.Up();
        QObject::connect(&viewer, &DocumentProcess::Ended, &guard, [&] { ended = true; });
        while (!ended) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Kills the viewer from outside, as a crash would end it, and waits until the main window has
    // heard of its end.
    static void killViewer(DocumentProcess& viewer) {
        ASSERT_EQ(::kill(static_cast<pid_t>(viewer.ProcessId()), SIGKILL), 0);
        waitForEnd(viewer);
    }
    // A stand-in for the viewer's program, started in its place: it says the lines given (as the
    // viewer says them, viewer/ViewerLink.h), then does what the shell command `then` does.
    void standIn(const std::string& lines, const std::string& then) {
        dir->writeFile("stand-in", "#!/bin/sh\nprintf '%s' '" + lines + "'\n" + then + "\n");
        ::chmod((dir->path() + "stand-in").c_str(), 0755);
        DocumentProcess::SetProgram(dir->path() + "stand-in");
    }
};

}  // namespace

// A document is shown by the viewer's own program, a process apart, placed over the main window in its
// font step and skin. Meanwhile the main window takes no other command (a click on it brings the
// viewer up, which says so) but its close is answered: the viewer is ended first, then asked as ever.
TEST_F(DocumentProcessTest, ADocumentIsShownByAProcessOfItsOwnThatTheMainWindowsCloseEnds) {
    TFrmMain& w = start();
    const std::string doc = page("a.html", "<h1>星曜</h1><p>紫微</p>");
    dir->writeFile("skins/青.skn", "QWidget { background: #cde; }");
    DocumentProcess::Look look;
    look.fontStep = 2;
    look.skin = qs(dir->path() + "skins/青.skn");
    w.Documents->Show(doc, look);
    ASSERT_TRUE(waitForViewer(*w.Documents));
    const qint64 pid = w.Documents->ProcessId();
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, QCoreApplication::applicationPid());
    const QStringList arguments = commandLine(pid);
    const QRect over = w.frameGeometry();
    EXPECT_TRUE(arguments.contains(QStringLiteral("--over=%1,%2,%3,%4").arg(over.x()).arg(over.y()).arg(over.width()).arg(over.height())));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--font-step=2")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("--skin=") + look.skin));
    EXPECT_EQ(arguments.last(), qs(doc));

    // No cast while the viewer is up: the click brings the viewer up instead.
    bool answered = false;
    QObject::connect(w.Documents, &DocumentProcess::Answered, &w, [&] { answered = true; });
    const bool castBefore = w.bChartValid;
    clickCast(w);
    ASSERT_EQ(w.bChartValid, castBefore);
    while (!answered) QApplication::processEvents(QEventLoop::WaitForMoreEvents);

    fake->messageAnswers.push_back(MsgResult::No);
    closeBox(w);
    ASSERT_FALSE(w.Documents->Up());
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "确定要关闭软件吗？");
    EXPECT_TRUE(w.isVisible());
    waitUntilGone(pid);
    // The window is the user's again.
    clickCast(w);
    EXPECT_TRUE(w.bChartValid);
}

// A page that crashes the viewer's process takes only the viewer: the main window lives, says plainly
// which document could not be shown, and goes on. No page found crashes this Qt's layout in a test's
// time: a stand-in for the viewer's program says what the viewer says up to a moment and crashes
// there, at each moment a page can: before any word, right after the first screen, and while a
// followed link is judged (which lays its page out: the page named is the link's).
TEST_F(DocumentProcessTest, APageThatCrashesTheViewerTakesOnlyTheViewer) {
    using namespace viewer_link;
    TFrmMain& w = start();
    const std::string a = page("甲.html", "<p>紫微</p>"), b = page("乙.html", "<p>天府</p>");
    struct Moment {
        const char* what;
        std::string says;
        std::string named;
    };
    const Moment moments[] = {
        {"before any word", "", "甲.html"},
        {"right after the first screen", Line(Showing, a) + Line(FirstScreen), "甲.html"},
        {"while a followed link is judged", Line(Showing, a) + Line(FirstScreen) + Line(Following, b), "乙.html"},
        {"after the link was refused", Line(Showing, a) + Line(FirstScreen) + Line(Following, b) + Line(Following), "甲.html"},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.what);
        fake->calls.clear();
        standIn(moment.says, "kill -KILL $$");
        w.Documents->Show(a, {});
        waitForEnd(*w.Documents);
        EXPECT_EQ(fake->texts(), std::vector<std::string>{"无法显示" + moment.named + "：显示它的窗口出错关闭了"});
    }
    clickCast(w);
    EXPECT_TRUE(w.bChartValid);
}

// A viewer that has stopped answering (stopped by a signal) never holds the main window's close: the
// viewer is killed, not waited for, and the program's question comes at once.
TEST_F(DocumentProcessTest, AHungViewerNeverHoldsTheMainWindowsClose) {
    TFrmMain& w = start();
    w.Documents->Show(page("a.html", "<p>紫微</p>"), {});
    ASSERT_TRUE(waitForViewer(*w.Documents));
    const qint64 pid = w.Documents->ProcessId();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    fake->messageAnswers.push_back(MsgResult::Yes);
    closeBox(w);
    EXPECT_FALSE(w.isVisible());
    ASSERT_FALSE(w.Documents->Up());
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].text, "确定要关闭软件吗？");
    waitUntilGone(pid);
}

// A viewer that stops answering is found by the click that asks it up: after a moment a small window
// says so, and its 取消 ends the viewer; the main window says the document could not be shown and
// takes commands again. Given up while it opens, it ends without a word.
TEST_F(DocumentProcessTest, AViewerThatStopsAnsweringIsEndedFromTheMainWindow) {
    DocumentProcess::SetWaitDelay(0);
    TFrmMain& w = start();
    const std::string doc = page("a.html", "<p>紫微</p>");
    auto cancelWhenWaiting = [&] {
        while (!w.Documents->Waiting()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (QPushButton* b : w.Documents->Waiting()->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("取消")) b->click();
    };
    w.Documents->Show(doc, {});
    ASSERT_TRUE(waitForViewer(*w.Documents));
    qint64 pid = w.Documents->ProcessId();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    clickCast(w);
    EXPECT_FALSE(w.bChartValid);
    cancelWhenWaiting();
    EXPECT_FALSE(w.Documents->Up());
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"无法显示a.html：文档窗口没有响应，已经关闭"});
    waitUntilGone(pid);
    clickCast(w);
    EXPECT_TRUE(w.bChartValid);

    // Stopped before it could say anything: the small window comes while it opens.
    fake->calls.clear();
    w.Documents->Show(doc, {});
    pid = w.Documents->ProcessId();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    cancelWhenWaiting();
    EXPECT_FALSE(w.Documents->Up());
    EXPECT_TRUE(fake->texts().empty());
    waitUntilGone(pid);

    // Esc in the small window is its 取消.
    w.Documents->Show(doc, {});
    pid = w.Documents->ProcessId();
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    while (!w.Documents->Waiting()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QWidget* waiting = w.Documents->Waiting();
    pressEscape(waiting->focusWidget() ? waiting->focusWidget() : waiting);
    ASSERT_FALSE(w.Documents->Up());
    EXPECT_TRUE(fake->texts().empty());
    waitUntilGone(pid);
}

// One viewer at a time: another document ends the one shown; a refused one is told with its reason; a
// viewer's program that cannot be started is told too.
TEST_F(DocumentProcessTest, OneViewerAtATimeAndEveryFailureIsTold) {
    TFrmMain& w = start();
    w.Documents->Show(page("a.html", "<p>紫微</p>"), {});
    ASSERT_TRUE(waitForViewer(*w.Documents));
    const qint64 first = w.Documents->ProcessId();
    int ended = 0;
    QObject guard;
    QObject::connect(w.Documents, &DocumentProcess::Ended, &guard, [&] { ++ended; });
    w.Documents->Show(page("b.html", "<p>天府</p>"), {});
    ASSERT_EQ(ended, 1);
    ASSERT_TRUE(waitForViewer(*w.Documents));
    EXPECT_NE(w.Documents->ProcessId(), first);
    waitUntilGone(first);
    w.Documents->End();
    EXPECT_TRUE(fake->texts().empty());

    std::string table = "<table>";
    for (int r = 0; r < 600; ++r) {
        table += "<tr>";
        for (int c = 0; c < 100; ++c) table += "<td>x</td>";
        table += "</tr>";
    }
    w.Documents->Show(page("表格.html", table + "</table>"), {});
    EXPECT_FALSE(waitForViewer(*w.Documents));
    ASSERT_EQ(fake->texts().size(), 1u);
    EXPECT_EQ(fake->texts()[0].rfind("无法显示表格.html：排版太慢", 0), 0u);

    fake->calls.clear();
    DocumentProcess::SetProgram(dir->path() + "no viewer here");
    w.Documents->Show(page("a.html", "<p>紫微</p>"), {});
    EXPECT_FALSE(waitForViewer(*w.Documents));
    EXPECT_EQ(fake->texts(), std::vector<std::string>{"无法显示a.html：找不到显示文档的程序 TeravViewer"});
}

// What this guards against: the viewer said a file's name as it is, so a newline in it ended the line
// and the rest was heard as a word of the viewer's: a file "nl⏎refused 伪造的理由.html" brought a
// refusal that never happened when its viewer ended, one holding "⏎first-screen x" marked the viewer
// shown before its first screen. Told escaped, any bytes reach the other side whole, through the
// viewer's command line (a QString) too.
TEST(ViewerLinkTest, AnyBytesAreToldWhole) {
    const std::string names[] = {
        "nl\nrefused 伪造的理由.html", "cr\r\nfirst-screen x", "百分%0A号%", std::string("nul\0here", 9), "del\x7f tab\t",
        "\xff\xfe不是UTF-8.html", "断了的\xe4\xbd", "\xc0\xaf过长", "\xed\xa0\x80代理",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string line = viewer_link::Line(viewer_link::Showing, name);
        ASSERT_EQ(line.find('\n'), line.size() - 1);
        const viewer_link::Said said = viewer_link::Read(std::string_view(line).substr(0, line.size() - 1));
        EXPECT_EQ(said.word, viewer_link::Showing);
        EXPECT_EQ(said.what, name);
        EXPECT_EQ(viewer_link::Unescape(ss(qs(viewer_link::Escape(name)))), name);
    }
}

// The same, end to end: a file whose name holds a newline and each of the viewer's words is shown by
// the viewer's program as any other, the main window hears which file it shows and when its first
// screen is drawn, and the viewer's end names the file whole.
TEST_F(DocumentProcessTest, AFileNameHoldingANewlineAndTheViewersWordsIsToldWhole) {
    TFrmMain& w = start();
    const std::string names[] = {
        "nl\nrefused 伪造的理由.html", "a\nfirst-screen x.html", "b\nshowing c.html", "d\nhere\ne.html",
        "f\npictures-in\ng.html", "h\nfollowing i.html", "百分%0A号.html",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fake->calls.clear();
        const std::string doc = page(name, "<p>紫微</p>");
        std::vector<std::string> heard;
        QObject guard;
        QObject::connect(w.Documents, &DocumentProcess::Said, &guard, [&](const QString& word, const QString&) {
            if (heard.empty() || heard.back() != "first-screen") heard.push_back(ss(word));
        });
        w.Documents->Show(doc, {});
        ASSERT_TRUE(waitForViewer(*w.Documents));
        EXPECT_EQ(w.Documents->Path(), doc);
        EXPECT_EQ(heard, (std::vector<std::string>{"showing", "first-screen"}));
        killViewer(*w.Documents);
        EXPECT_EQ(fake->texts(), std::vector<std::string>{"无法显示" + name + "：显示它的窗口出错关闭了"});
    }
}

namespace {

// The state letter /proc gives the process ('T' stopped, 'Z' ended but not yet collected), or 0 when
// there is no such process.
std::string commandOf(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toStdString() : std::string();
}

char stateOf(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat[close + 2] : 0;
}

}  // namespace

// What this guards against: a viewer stopped (a stop signal) when its program was killed stayed for
// ever, its window up, under another parent: stopped, it never heard the end of its input. It ends
// with the program that started it, whatever its state. A small launcher stands for the program.
TEST_F(DocumentProcessTest, AStoppedViewerEndsWithTheProgramThatStartedIt) {
    const std::string doc = page("a.html", "<p>紫微</p>");
    QProcess launcher;
    launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher.start(QStringLiteral(VIEWER_LAUNCHER), {QStringLiteral(DOCUMENT_VIEWER), qs(doc)});
    while (!launcher.canReadLine()) ASSERT_TRUE(launcher.waitForReadyRead(-1));
    const auto viewer = static_cast<pid_t>(launcher.readLine().trimmed().toLongLong());
    ASSERT_GT(viewer, 0);
    // Its end is heard through a descriptor of the process, whoever collects it.
    const int ends = static_cast<int>(::syscall(SYS_pidfd_open, viewer, 0));
    ASSERT_GE(ends, 0);
    ASSERT_EQ(::kill(viewer, SIGSTOP), 0);
    while (stateOf(viewer) != 'T') QThread::yieldCurrentThread();

    launcher.kill();
    launcher.waitForFinished(-1);
    // The bound only turns a viewer that stays into a failure; nothing here is timed.
    pollfd end{ends, POLLIN, 0};
    const bool ended = ::poll(&end, 1, 60 * 1000) == 1;
    ::close(ends);
    const char state = stateOf(viewer);
    if (!ended) ::kill(viewer, SIGKILL);
    EXPECT_TRUE(ended) << "the viewer's state: " << state;
}

// What this guards against: while the viewer was up, the small window of 显示全部's wait (its read
// waiting for another program's hold on the case file) could not be answered: its clicks brought the
// viewer to the front instead, and Esc was eaten. Every wait's small window is answered under the
// viewer's hold: its 取消, clicked or by Esc, stops the read, and the viewer stays.
TEST_F(DocumentProcessTest, AWaitsSmallWindowIsAnsweredWhileTheViewerIsUp) {
    struct Answer {
        const char* what;
        std::function<void(QProgressDialog*)> answer;
    };
    const Answer answers[] = {
        {"取消 clicked", [](QProgressDialog* d) {
             QPushButton* cancel = d->findChild<QPushButton*>();
             const QPoint at = cancel->rect().center();
             QMouseEvent press(QEvent::MouseButtonPress, at, cancel->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QMouseEvent release(QEvent::MouseButtonRelease, at, cancel->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(cancel, &press);
             QApplication::sendEvent(cancel, &release);
         }},
        {"Esc", [](QProgressDialog* d) {
             d->activateWindow();
             QApplication::processEvents();
             pressEscape(QApplication::focusWidget() ? QApplication::focusWidget() : d);
         }},
    };
    seedCases(3);
    TFrmMain& w = start();
    const std::string doc = page("a.html", "<p>紫微</p>");
    // No wait of the test runs out, however slow the machine.
    sqldb::SetBusyTimeout(3600 * 1000);
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.what);
        // Another program holds the case file while 显示全部 reads it.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(dir->dat("Terav.db").c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "begin exclusive;", nullptr, nullptr, nullptr), SQLITE_OK);
        w.pop_s_fullClick();
        QProgressDialog* waiting = nullptr;
        while (!waiting) {
            for (QProgressDialog* d : w.findChildren<QProgressDialog*>())
                if (d->isVisible()) waiting = d;
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        w.Documents->Show(doc, {});
        ASSERT_TRUE(waitForViewer(*w.Documents));

        answer.answer(waiting);
        EXPECT_TRUE(w.bStopLoading);
        EXPECT_TRUE(w.Documents->Up());
        w.StopLoader();
        sqlite3_exec(other, "rollback;", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        const qint64 pid = w.Documents->ProcessId();
        w.Documents->End();
        waitUntilGone(pid);
    }
    sqldb::SetBusyTimeout(0);
}

// What this guards against: a viewer only busy (a large table being laid out) was said not to answer
// 300 ms after a click, and the 取消 of that small window ended a working viewer saying it had not
// responded. What the system says of the viewer decides: one at work (it runs, or takes CPU time) is
// said to be busy, and its 取消 ends it as the user asks, without a word; one the system reports
// stopped or frozen (a desktop's suspension through the cgroup freezer, in either version, where this
// machine lets a test freeze a process), or that does no work at all for the silence, is said not to
// answer, and its 取消 says so. Stand-ins of the viewer's program stand for each.
TEST_F(DocumentProcessTest, ABusyViewerIsSaidToBeBusyAndOnlyAStoppedOrSilentOneNotToAnswer) {
    using namespace viewer_link;
    DocumentProcess::SetWaitDelay(0);
    TFrmMain& w = start();
    const std::string doc = page("a.html", "<p>紫微</p>");
    const std::vector<std::string> gone{"无法显示a.html：文档窗口没有响应，已经关闭"};
    const std::string loop = "while :; do :; done";
    constexpr int kHour = 3600 * 1000;
    enum class Halt { None, Signal, FreezerV1, FreezerV2 };
    struct Viewer {
        const char* what;
        std::string then;
        Halt halt;
        int silenceMs;
        QString text;
        std::vector<std::string> told;
    };
    const Viewer viewers[] = {
        {"at work, however short the silence", loop, Halt::None, 0, "文档窗口正忙，请稍候……", {}},
        {"stopped, however long the silence", loop, Halt::Signal, kHour, "文档窗口没有响应……", gone},
        {"frozen by the first version's freezer", loop, Halt::FreezerV1, kHour, "文档窗口没有响应……", gone},
        {"frozen by the second version's freezer", loop, Halt::FreezerV2, kHour, "文档窗口没有响应……", gone},
        {"silent for the silence", "exec sleep 3600", Halt::None, 0, "文档窗口没有响应……", gone},
    };
    for (const Viewer& v : viewers) {
        SCOPED_TRACE(v.what);
        const bool freezes = v.halt == Halt::FreezerV1 || v.halt == Halt::FreezerV2;
        if (freezes && !CgroupFreezer::Works(v.halt == Halt::FreezerV2)) continue;
        fake->calls.clear();
        DocumentProcess::SetSilence(v.silenceMs);
        standIn(Line(Showing, doc) + Line(FirstScreen), v.then);
        w.Documents->Show(doc, {});
        ASSERT_TRUE(waitForViewer(*w.Documents));
        const auto pid = static_cast<pid_t>(w.Documents->ProcessId());
        std::optional<CgroupFreezer> freezer;
        if (freezes) {
            freezer.emplace(v.halt == Halt::FreezerV2);
            ASSERT_TRUE(freezer->Freeze(pid));
        }
        if (v.halt == Halt::Signal) ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        // The stand-in has come to the loop, the sleep or the stop.
        const char state = v.halt == Halt::Signal ? 'T' : v.then == loop ? 'R' : 'S';
        while (!freezes && (stateOf(pid) != state || (state == 'S' && commandOf(pid) != "sleep"))) QThread::yieldCurrentThread();

        clickCast(w);
        while (!w.Documents->Waiting()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_EQ(w.Documents->Waiting()->labelText(), v.text);
        w.Documents->Waiting()->findChild<QPushButton*>()->click();
        EXPECT_FALSE(w.Documents->Up());
        EXPECT_EQ(fake->texts(), v.told);
        // Thawed, the killed stand-in can end.
        freezer.reset();
        waitUntilGone(pid);
    }
}
