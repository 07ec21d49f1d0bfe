// Keeps windows wholly on the available area of their screen: a window whose frame is larger than the area
// is shrunk to fit and centred, one that only lies partly off it is moved onto it. Before a window is
// mapped its frame is not known yet: a generous estimate stands in for it.
#pragma once

#include <QMargins>
#include <QRect>

#include <functional>

class QWidget;
class QWindow;

namespace screen_fit {

// The available area of the screen the window lies on (mostly), else of the primary screen.
QRect availableArea(const QWidget* w);
// The window's frame widths: its own once it is mapped, else an estimate.
QMargins frameMargins(const QWidget* w);
// Where the frames of mapped windows come from: the window system, unless a test stands in for a
// window manager with frames of its own (an empty function gives the window system's back).
void setWindowFrames(std::function<QMargins(const QWindow*)> frames);
// The window's outer rectangle on the screen (its geometry plus frameMargins).
QRect frameRect(const QWidget* w);
// Fits the window onto availableArea, and centres it there when centre is set; a maximised, full-screen
// or minimised window is left alone.
void fit(QWidget* w, bool centre = false);
// From now on every window of the application is fitted as it is shown (after its own show handling,
// before it reaches the screen). Menus, tool tips and other popups are left alone.
void install();
void uninstall();

}  // namespace screen_fit
