#include "app/StoreWaitView.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <thread>

#include "app/InputPause.h"

using store_wait::Clock;

bool StoreWaitView::Worker::Pause(int waitedMs, Clock::time_point until) {
    // A wait given up shows nothing more: the worker has yet to look at its stop, and a small window
    // shown now would stand for a wait the user already ended.
    if (*stop_) return false;
    // Queued: the view is the window's, and goes with it only after the worker has been joined.
    QMetaObject::invokeMethod(
        view_,
        [self = shared_from_this(), waitedMs] {
            // During a pause of the window's own, the small window shows that command's wait.
            if (self->view_->worker_ == self && !*self->stop_ && !self->view_->loop_ &&
                !QApplication::activeModalWidget())
                self->view_->Show(waitedMs, false);
        },
        Qt::QueuedConnection);
    waiting_ = true;
    std::unique_lock<std::mutex> lock(m_);
    if (!woken_) changed_.wait_for(lock, until - store_wait::Now(), [this] { return woken_; });
    woken_ = false;
    // A 取消 gives the wait up through the worker's stop flag.
    return true;
}

void StoreWaitView::Worker::Wake() {
    std::lock_guard<std::mutex> lock(m_);
    woken_ = true;
    changed_.notify_all();
}

void StoreWaitView::Worker::GiveUp() {
    *stop_ = true;
    Wake();
}

void StoreWaitView::Worker::Resumed() {
    waiting_ = false;
    QMetaObject::invokeMethod(
        view_,
        [self = shared_from_this()] {
            if (self->view_->worker_ == self && !self->view_->loop_) self->view_->End();
        },
        Qt::QueuedConnection);
}

StoreWaitView::StoreWaitView(QWidget* window)
    : QObject(window), window_(window), before_(store_wait::SetPauser(this)) {}

StoreWaitView::~StoreWaitView() {
    store_wait::SetPauser(before_);
    // The window is being taken down around this: only the cursor is put back.
    if (cursor_) QApplication::restoreOverrideCursor();
}

QString StoreWaitView::Line(int waitedMs) {
    return QStringLiteral("等待另一个程序放开案例数据……已等%1秒").arg(waitedMs / 1000);
}

std::shared_ptr<StoreWaitView::Worker> StoreWaitView::ForWorker(std::atomic<bool>* stop) {
    EndWorkerWait();
    worker_ = std::make_shared<Worker>(this, stop);
    return worker_;
}

bool StoreWaitView::GiveUpWorkerWait() {
    if (!worker_ || !worker_->Waiting()) return false;
    worker_->GiveUp();
    if (!loop_) End();
    return true;
}

void StoreWaitView::EndWorkerWait() {
    if (!worker_) return;
    worker_.reset();
    // Inside a command's pause what is shown is that command's wait, which ends with it.
    if (!loop_) End();
}

bool StoreWaitView::Pause(int waitedMs, Clock::time_point until) {
    // Before the window is shown (the start reads the store), or inside a pause: the thread sleeps,
    // as any other does, waking often enough to see a Wake.
    if (!window_->isVisible() || loop_) {
        while (!woken_.exchange(false) && store_wait::Now() < until)
            std::this_thread::sleep_for(std::min<Clock::duration>(until - store_wait::Now(), std::chrono::milliseconds(2)));
        return true;
    }
    Show(waitedMs, true);
    givenUp_ = false;
    closeAsked_ = false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - store_wait::Now());
    if (!woken_.exchange(false) && left.count() > 0) {
        QEventLoop loop;
        loop_ = &loop;
        quit_ = false;
        QTimer::singleShot(left, &loop, [this] { Quit(); });
        {
            const InputPause pause(window_, [this] {
                closeAsked_ = true;
                GiveUp();
                return false;
            });
            loop.exec();
        }
        loop_ = nullptr;
        // The program is ending (its event loops were all told to end): nothing more is waited for.
        if (!quit_) givenUp_ = true;
    }
    if (givenUp_) {
        End();
        if (std::exchange(closeAsked_, false)) emit closeAsked();
        return false;
    }
    QueueEnd();
    return true;
}

void StoreWaitView::Wake() {
    woken_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (loop_) Quit();
        },
        Qt::QueuedConnection);
}

void StoreWaitView::Quit() {
    quit_ = true;
    if (loop_) loop_->quit();
}

void StoreWaitView::GiveUp() {
    // Each wait gives up only what it waits for: during a pause of the window's own, its command,
    // never the worker, whose wait shows again once the command has ended.
    if (loop_) {
        givenUp_ = true;
        Quit();
        return;
    }
    if (worker_) {
        worker_->GiveUp();
        End();
    }
}

void StoreWaitView::Show(int waitedMs, bool cursor) {
    if (waitedMs < kCursorAfterMs) return;
    if (cursor && !cursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursor_ = true;
    }
    const QString line = Line(waitedMs);
    if (waitedMs >= kWindowAfterMs) {
        if (!dialog_) {
            // Over a modal window the command runs in, which a window of the main window's would be
            // blocked by; modal itself it is not, so the main window still hears its close.
            QWidget* over = QApplication::activeModalWidget();
            dialog_ = new QProgressDialog(line, QStringLiteral("取消"), 0, 0, over ? over : window_);
            dialog_->setWindowTitle(line_ ? caption_ : window_->windowTitle());
            dialog_->setWindowModality(Qt::NonModal);
            dialog_->setAutoClose(false);
            dialog_->setAutoReset(false);
            dialog_->setMinimumDuration(0);
            connect(dialog_, &QProgressDialog::canceled, this, [this] { GiveUp(); });
            InputPause::Answer(dialog_);
            // It goes with the modal window it is over, should that go first.
            connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
            dialog_->show();
            dialog_->activateWindow();
        } else if (dialog_->labelText() != line) {
            dialog_->setLabelText(line);
        }
    }
    if (waitedMs >= kLineAfterMs) {
        if (!line_) caption_ = window_->windowTitle();
        line_ = true;
        if (line != shownLine_) window_->setWindowTitle(shownLine_ = line);
    }
}

void StoreWaitView::QueueEnd() {
    if (endQueued_) return;
    endQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        endQueued_ = false;
        // Inside the next pause of the same command: that pause queues it again.
        if (!loop_) End();
    });
}

namespace {

// Deletes a wait's small window once no window has it as its parent: a box the command showed after
// the wait, while the small window was the active one, is its child and must outlive it.
void takeDown(QWidget* dialog) {
    for (QObject* child : dialog->children())
        if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow()) {
            QObject::connect(child, &QObject::destroyed, dialog, [dialog] { takeDown(dialog); }, Qt::QueuedConnection);
            return;
        }
    delete dialog;
}

}  // namespace

void StoreWaitView::End() {
    if (dialog_) {
        dialog_->disconnect(this);
        // Hiding it leaves its child windows shown.
        dialog_->hide();
        takeDown(dialog_);
        dialog_ = nullptr;
    }
    if (cursor_) QApplication::restoreOverrideCursor();
    cursor_ = false;
    // Unless the command has put a caption of its own since.
    if (line_ && window_->windowTitle() == shownLine_) window_->setWindowTitle(caption_);
    line_ = false;
    shownLine_.clear();
}
