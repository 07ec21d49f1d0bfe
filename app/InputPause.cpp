#include "app/InputPause.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QWindow>

#include <vector>

namespace {

// The small windows of the waits under way, in the order they were made.
std::vector<QPointer<QProgressDialog>>& smallWindows() {
    static std::vector<QPointer<QProgressDialog>> list;
    std::erase_if(list, [](const QPointer<QProgressDialog>& w) { return w.isNull(); });
    return list;
}

// The kinds of event that are the user's input: what a hold keeps from the windows.
bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Whether an event for o is the small window's own (its window, its widgets, and objects of theirs
// such as the shortcut that turns Esc into 取消, which is no widget; a box shown over it too).
bool ofWindow(const QObject* o, const QWidget* window) {
    if (o == window->windowHandle()) return true;
    const QObject* owner = o;
    while (owner && !owner->isWidgetType()) owner = owner->parent();
    if (!owner) return false;
    const auto* w = static_cast<const QWidget*>(owner);
    return w == window || window->isAncestorOf(w);
}

}  // namespace

InputPause::InputPause(QWidget* closable, std::function<bool()> closed, std::function<void()> pressed)
    : closable_(closable), closed_(std::move(closed)), pressed_(std::move(pressed)) {
    qApp->installEventFilter(this);
}

InputPause::~InputPause() { qApp->removeEventFilter(this); }

void InputPause::Answer(QProgressDialog* smallWindow) { smallWindows().emplace_back(smallWindow); }

void InputPause::RaiseSmallWindows() {
    for (const QPointer<QProgressDialog>& w : smallWindows())
        if (w->isVisible()) w->raise();
}

bool InputPause::eventFilter(QObject* o, QEvent* e) {
    if (!isInput(e->type())) return false;
    if (!e->spontaneous() && e->type() == QEvent::Close) return false;
    QProgressDialog* shown = nullptr;
    for (const QPointer<QProgressDialog>& w : smallWindows()) {
        if (ofWindow(o, w)) return false;
        if (w->isVisible()) shown = w;
    }
    if (e->type() == QEvent::KeyPress && shown && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        e->accept();
        emit shown->canceled();
        return true;
    }
    // The window's own QWindow hears of the window manager's close first.
    if (e->type() == QEvent::Close && closed_ && closable_ && (o == closable_ || o == closable_->windowHandle()) && closed_())
        return false;
    // Held where it was meant for, so a window that gets it once the hold is over does not act on a
    // click made meanwhile.
    if (pressed_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick || e->type() == QEvent::KeyPress))
        pressed_();
    e->ignore();
    return true;
}
