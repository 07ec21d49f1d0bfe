#include "platform/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/AppEventFilter.h"

namespace screen_fit {
namespace {

// A title bar, borders and a resize handle, taken generously: window managers differ, and a frame
// measured on another window is only a lower bound (a maximised window loses its borders).
const QMargins kAssumedFrame(6, 40, 6, 8);

bool fittable(const QWidget* w) {
    if (!w || !w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return false;
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

bool onScreen(const QWindow* win) { return win && win->isVisible() && win->isExposed(); }

std::function<QMargins(const QWindow*)> g_frames;

QMargins mappedFrame(const QWindow* win) { return g_frames ? g_frames(win) : win->frameMargins(); }

// Fits each window as it is shown: the window's own QShowEvent has been handled by then (scaling, the
// dialog's placement over its parent), and the window is not mapped yet.
class ShowWatcher : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWindowType()) {
            const QWindow* win = static_cast<QWindow*>(o);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowHandle() == win) {
                    fit(w);
                    break;
                }
        }
        return false;
    }
};

AppEventFilter<ShowWatcher> g_watcher;

}  // namespace

QRect availableArea(const QWidget* w) {
    QScreen* s = w ? QGuiApplication::screenAt(w->geometry().center()) : nullptr;
    if (!s && w) s = w->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget* w) {
    if (w && onScreen(w->windowHandle())) return mappedFrame(w->windowHandle());
    // Not mapped yet: the window manager's frames seen on other windows, but no less than assumed.
    QMargins m = kAssumedFrame;
    for (const QWindow* other : QGuiApplication::topLevelWindows()) {
        if (!onScreen(other) || other->type() == Qt::Popup || other->type() == Qt::ToolTip) continue;
        const QMargins f = mappedFrame(other);
        m = QMargins(std::max(m.left(), f.left()), std::max(m.top(), f.top()), std::max(m.right(), f.right()),
                     std::max(m.bottom(), f.bottom()));
    }
    return m;
}

void setWindowFrames(std::function<QMargins(const QWindow*)> frames) { g_frames = std::move(frames); }

QRect frameRect(const QWidget* w) { return w->geometry().marginsAdded(frameMargins(w)); }

void fit(QWidget* w, bool centre) {
    if (!fittable(w)) return;
    const QRect area = availableArea(w);
    if (area.isEmpty()) return;
    const QMargins m = frameMargins(w);
    const QSize room = area.size().shrunkBy(m);
    QRect client = w->geometry();
    if (centre || client.width() > room.width() || client.height() > room.height()) {
        // Shrunk and centred; a minimum that does not fit gives way (the content may then be cramped,
        // but the title bar and the window's edges stay reachable).
        const QSize size = client.size().boundedTo(room);
        if (size != client.size()) w->setMinimumSize(w->minimumSize().boundedTo(size));
        QRect frame(QPoint(), size.grownBy(m));
        frame.moveCenter(area.center());
        client = frame.marginsRemoved(m);
    } else {
        QRect frame = client.marginsAdded(m);
        if (frame.right() > area.right()) frame.moveRight(area.right());
        if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
        if (frame.left() < area.left()) frame.moveLeft(area.left());
        if (frame.top() < area.top()) frame.moveTop(area.top());
        client = frame.marginsRemoved(m);
    }
    if (client != w->geometry()) w->setGeometry(client);
}

void install() { g_watcher.install(); }

void uninstall() { g_watcher.uninstall(); }

}  // namespace screen_fit
