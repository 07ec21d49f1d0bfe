#include "app/DocumentProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <vector>

#include "app/InputPause.h"
#include "platform/ProcessState.h"
#include "platform/QtText.h"
#include "viewer/DocumentViewer.h"
#include "viewer/ViewerLink.h"

namespace {

std::string& program() {
    static std::string p;
    return p;
}

int& waitDelay() {
    // Long enough that a document shown at once shows no small window first.
    static int ms = 300;
    return ms;
}

int& silence() {
    // Far longer than any step of the viewer's own work waits for the disk.
    static int ms = 5000;
    return ms;
}

// Viewers killed whose end has not been collected yet: kept, never waited for (one in a read of a file
// system that does not answer goes only when the read does), each deleted once its end is known.
std::vector<QProcess*>& ending() {
    static std::vector<QProcess*> list;
    return list;
}

}  // namespace

DocumentProcess::DocumentProcess(QWidget* window) : QObject(window), window_(window) {
    looks_.setInterval(500);
    connect(&looks_, &QTimer::timeout, this, [this] {
        if (waiting_) waiting_->setLabelText(answerText());
    });
}

DocumentProcess::~DocumentProcess() { End(); }

void DocumentProcess::SetProgram(const std::string& path) { program() = path; }

void DocumentProcess::SetWaitDelay(int milliseconds) { waitDelay() = milliseconds; }

void DocumentProcess::SetSilence(int milliseconds) { silence() = milliseconds; }

qint64 DocumentProcess::ProcessId() const { return process_ ? process_->processId() : 0; }

void DocumentProcess::Show(const std::string& path, const Look& look) {
    End();
    path_ = path;
    following_.clear();
    refusal_.clear();
    shown_ = asked_ = false;
    QStringList arguments;
    // Placed over the main window, above it: on the window system, its window is the viewer's parent.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        arguments << QStringLiteral("--parent=%1").arg(static_cast<qulonglong>(window_->winId()));
    const QRect over = window_->frameGeometry();
    arguments << QStringLiteral("--over=%1,%2,%3,%4").arg(over.x()).arg(over.y()).arg(over.width()).arg(over.height());
    arguments << QStringLiteral("--font-step=%1").arg(look.fontStep);
    if (look.menuFont) arguments << QStringLiteral("--menu-font");
    if (!look.skin.isEmpty()) arguments << QStringLiteral("--skin=") + look.skin;
    // Above a window that stays on top (the flow-time picker, the calendar), as a modal dialog opens.
    for (const QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && (w->flags() & Qt::WindowStaysOnTopHint) && w->type() != Qt::Popup && w->type() != Qt::ToolTip) {
            arguments << QStringLiteral("--on-top");
            break;
        }
    arguments << qs(viewer_link::Escape(path));

    process_ = new QProcess;
    // Its complaints go where the program's own go; its words come here.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process_, &QProcess::readyReadStandardOutput, this, &DocumentProcess::read);
    connect(process_, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { finished(status == QProcess::CrashExit || code != 0); });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finished(true);
    });
    // The viewer ends with this program whatever its state: one stopped (a stop signal, a debugger)
    // would never hear the end of its input. Should this program be gone before the viewer asks, its
    // parent is another already, and it ends at once.
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
    });
    const QString viewer = program().empty() ? QCoreApplication::applicationDirPath() + '/' + viewer_link::Program : qs(program());
    // The main window's input while the viewer is up: its close is answered (it ends the viewer first);
    // a click or a key brings the viewer to the front instead, as it would a modal dialog.
    hold_ = std::make_unique<InputPause>(window_, [] { return true; }, [this] { raise(); });
    process_->start(viewer, arguments);
    wait();
}

void DocumentProcess::End() {
    if (release()) emit Ended();
}

bool DocumentProcess::release() {
    stopWaiting();
    hold_.reset();
    if (!process_) return false;
    QProcess* p = process_;
    process_ = nullptr;
    p->disconnect(this);
    if (p->state() == QProcess::NotRunning) {
        p->deleteLater();
    } else {
        ending().push_back(p);
        connect(p, &QProcess::finished, p, [p] {
            std::erase(ending(), p);
            p->deleteLater();
        });
        p->kill();
    }
    return true;
}

void DocumentProcess::read() {
    while (process_ && process_->canReadLine()) {
        QByteArray line = process_->readLine();
        line.chop(1);
        const viewer_link::Said said = viewer_link::Read(std::string_view(line.constData(), static_cast<size_t>(line.size())));
        emit Said(qs(said.word), qs(said.what));
        if (said.word == viewer_link::Showing) {
            path_ = said.what;
            following_.clear();
        } else if (said.word == viewer_link::Following) {
            following_ = said.what;
        } else if (said.word == viewer_link::FirstScreen) {
            shown_ = true;
            stopWaiting();
            // The viewer came up over the small window of any other wait.
            InputPause::RaiseSmallWindows();
            // A click meanwhile is still to be answered.
            if (asked_) wait();
            emit FirstScreen();
        } else if (said.word == viewer_link::Refused) {
            refusal_ = said.what;
        } else if (said.word == viewer_link::Here) {
            asked_ = false;
            if (shown_) stopWaiting();
            InputPause::RaiseSmallWindows();
            emit Answered();
        } else if (said.word == viewer_link::PicturesIn) {
            emit PicturesIn();
        }
    }
}

void DocumentProcess::finished(bool crashed) {
    if (!process_) return;
    read();
    const bool started = process_->error() != QProcess::FailedToStart;
    std::string why;
    if (!refusal_.empty()) why = refusal_;
    else if (!started) why = "找不到显示文档的程序 " + std::string(viewer_link::Program);
    else if (crashed) why = "显示它的窗口出错关闭了";
    release();
    tell(why);
    emit Ended();
}

void DocumentProcess::tell(const std::string& why) {
    if (why.empty()) return;
    // While a followed link is judged, the page it leads to is the one that could not be shown.
    TFrmHtml::CannotShow(following_.empty() ? path_ : following_, why);
}

void DocumentProcess::raise() {
    if (!process_ || asked_) return;
    asked_ = true;
    process_->write(QByteArray(viewer_link::Raise) + '\n');
    if (shown_) wait();
}

bool DocumentProcess::atWork() {
    const process_state::Look look = process_state::Of(static_cast<pid_t>(process_->processId()));
    if (look.stopped || look.frozen) return false;
    if (look.known && (look.running || look.cpu != seen_)) {
        seen_ = look.cpu;
        quiet_.restart();
        return true;
    }
    return quiet_.elapsed() < silence();
}

QString DocumentProcess::answerText() {
    return atWork() ? QStringLiteral("文档窗口正忙，请稍候……") : QStringLiteral("文档窗口没有响应……");
}

void DocumentProcess::wait() {
    const int number = ++waits_;
    if (shown_) {
        // An answer is owed from now on: whether the viewer is at work meanwhile is looked at.
        seen_ = process_state::Of(static_cast<pid_t>(process_->processId())).cpu;
        quiet_.start();
    }
    QTimer::singleShot(waitDelay(), this, [this, number] {
        if (number != waits_ || !process_ || waiting_) return;
        const bool starting = !shown_;
        waiting_ = new QProgressDialog(starting ? QStringLiteral("正在打开文档……") : answerText(), QStringLiteral("取消"), 0, 0, window_);
        waiting_->setWindowTitle(QStringLiteral("命理知识"));
        waiting_->setAutoClose(false);
        InputPause::Answer(waiting_);
        connect(waiting_, &QProgressDialog::canceled, this, [this, starting] {
            // Given up while it opened or while it works, the viewer is ended as the user asked, with
            // nothing to tell; one that does not answer is said to be gone.
            const bool unanswered = !starting && !atWork();
            release();
            if (unanswered) tell("文档窗口没有响应，已经关闭");
            emit Ended();
        });
        waiting_->show();
        if (!starting) looks_.start();
    });
}

void DocumentProcess::stopWaiting() {
    ++waits_;
    looks_.stop();
    if (QProgressDialog* w = waiting_) {
        waiting_ = nullptr;
        w->disconnect(this);
        // Given up, it stays hidden: its own timer would show it again a few seconds on.
        w->cancel();
        w->deleteLater();
    }
}
