#include "platform/StayOnTop.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "platform/AppEventFilter.h"

namespace stay_on_top {
namespace {

bool staysOnTop(const QWindow* w) { return (w->flags() & Qt::WindowStaysOnTopHint) != 0; }

// Lifts each modal window as its window is shown: the window's Show event comes before it is mapped.
class ShowWatcher : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show || !o->isWindowType()) return false;
        QWindow* shown = static_cast<QWindow*>(o);
        QWidget* widget = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == shown) widget = w;
        const bool modal = widget ? widget->isModal() : shown->modality() != Qt::NonModal;
        if (!modal || staysOnTop(shown)) return false;
        bool covered = false;
        for (const QWindow* other : QGuiApplication::topLevelWindows())
            covered |= other != shown && other->isVisible() && staysOnTop(other) && other->type() != Qt::Popup &&
                       other->type() != Qt::ToolTip;
        if (!covered) return false;
        // The widget keeps its own copy of the flags: told without telling the window system again.
        if (widget) widget->overrideWindowFlags(widget->windowFlags() | Qt::WindowStaysOnTopHint);
        shown->setFlags(shown->flags() | Qt::WindowStaysOnTopHint);
        return false;
    }
};

AppEventFilter<ShowWatcher> g_watcher;

}  // namespace

void install() { g_watcher.install(); }

void uninstall() { g_watcher.uninstall(); }

}  // namespace stay_on_top
