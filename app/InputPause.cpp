#include "app/InputPause.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QWindow>

InputPause::InputPause(QProgressDialog* const* allowed, std::function<void()> escape, QWidget* closable,
                       std::function<void()> closed)
    : allowed_(allowed), escape_(std::move(escape)), closable_(closable), closed_(std::move(closed)) {
    qApp->installEventFilter(this);
}

InputPause::~InputPause() { qApp->removeEventFilter(this); }

bool InputPause::OfWindow(const QObject* o, const QWidget* window) {
    if (o == window->windowHandle()) return true;
    const QObject* owner = o;
    while (owner && !owner->isWidgetType()) owner = owner->parent();
    if (!owner) return false;
    const auto* w = static_cast<const QWidget*>(owner);
    return w == window || window->isAncestorOf(w);
}

bool InputPause::IsInput(QEvent::Type type) {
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

bool InputPause::eventFilter(QObject* o, QEvent* e) {
    if (!IsInput(e->type())) return false;
    if (!e->spontaneous() && e->type() == QEvent::Close) return false;
    const QWidget* dialog = *allowed_;
    if (dialog && OfWindow(o, dialog)) return false;
    if (e->type() == QEvent::KeyPress && escape_ && dialog && dialog->isVisible() &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        e->accept();
        escape_();
        return true;
    }
    // The window's own QWindow hears of the window manager's close first.
    if (e->type() == QEvent::Close && closed_ && closable_ && (o == closable_ || o == closable_->windowHandle())) {
        closed_();
    }
    e->ignore();
    return true;
}
