#include "app/InputPause.h"

#include <QApplication>
#include <QEvent>
#include <QProgressDialog>
#include <QWindow>

InputPause::InputPause(QProgressDialog* const* allowed) : allowed_(allowed) { qApp->installEventFilter(this); }

InputPause::~InputPause() { qApp->removeEventFilter(this); }

bool InputPause::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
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
        break;
    default:
        return false;
    }
    if (!e->spontaneous() && e->type() == QEvent::Close) return false;
    if (const QWidget* dialog = *allowed_) {
        if (o == dialog->windowHandle()) return false;
        if (o->isWidgetType()) {
            const auto* w = static_cast<QWidget*>(o);
            if (w == dialog || dialog->isAncestorOf(w)) return false;
        }
    }
    e->ignore();
    return true;
}
