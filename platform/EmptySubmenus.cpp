/*
 * Keeps a submenu's entry in its parent enabled only while the submenu shows a visible item.
 * GreyWhileEmpty installs a filter parented to the submenu and sets the state once, and the filter
 * reruns Follow on each added, removed or changed action.
 */
#include "platform/EmptySubmenus.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

#include <algorithm>

namespace empty_submenus {

namespace {

void Follow(QMenu* submenu) {
    const QList<QAction*> items = submenu->actions();
    // Hidden actions count as absent, so a submenu holding only hidden items is greyed too.
    const bool listed = std::any_of(items.begin(), items.end(), [](const QAction* a) { return a->isVisible(); });
    submenu->menuAction()->setEnabled(listed);
}

// Added and removed items, and items shown or hidden, reach the submenu as events of its own.
class Watch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::ActionAdded:
            case QEvent::ActionRemoved:
            case QEvent::ActionChanged:
                if (auto* menu = qobject_cast<QMenu*>(watched)) Follow(menu);
                break;
            default:
                break;
        }
        return false;
    }
};

}  // namespace

void GreyWhileEmpty(QMenu* submenu) {
    if (!submenu) return;
    submenu->installEventFilter(new Watch(submenu));
    Follow(submenu);
}

}  // namespace empty_submenus
