#include "app/StoreWaitView.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "cases/SqlDb.h"

StoreWaitView::StoreWaitView(QWidget* window) : QObject(window), window_(window) {
    // Told on whichever thread waits; only the window's own waits are shown, and a wait of another
    // thread never touches this object, which the window's thread alone may delete.
    QThread* const own = thread();
    sqldb::SetWaitDisplay([this, own](int waitedMs) {
        if (QThread::currentThread() == own) Waiting(waitedMs);
    });
}

StoreWaitView::~StoreWaitView() {
    sqldb::SetWaitDisplay({});
    // The window is being taken down around this: only the cursor is put back.
    if (cursor_) QApplication::restoreOverrideCursor();
}

QString StoreWaitView::Line(int waitedMs) {
    return QStringLiteral("等待另一个程序放开案例数据……已等%1秒").arg(waitedMs / 1000);
}

void StoreWaitView::Waiting(int waitedMs) {
    if (waitedMs < kCursorAfterMs) return;
    if (!cursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursor_ = true;
    }
    if (waitedMs >= kLineAfterMs) {
        if (!line_) caption_ = window_->windowTitle();
        line_ = true;
        // The window's thread is held by the wait: the caption goes to the window system at once,
        // with no event handled meanwhile (a click must not start another command inside this one).
        const QString line = Line(waitedMs);
        if (line != shownLine_) window_->setWindowTitle(shownLine_ = line);
    }
    if (!endQueued_) {
        endQueued_ = true;
        QTimer::singleShot(0, this, &StoreWaitView::End);
    }
}

void StoreWaitView::End() {
    endQueued_ = false;
    if (cursor_) QApplication::restoreOverrideCursor();
    cursor_ = false;
    // Unless the command has put a caption of its own since.
    if (line_ && window_->windowTitle() == shownLine_) window_->setWindowTitle(caption_);
    line_ = false;
    shownLine_.clear();
}
