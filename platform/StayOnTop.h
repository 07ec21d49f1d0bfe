// Modal windows above the windows that stay on top. A window that asks to stay on top (the flow-time
// picker, the perpetual calendar, the look-up, the script editor) is kept by the window manager above
// every window that does not ask it, so a dialog or message box opened while one of them shows would
// open under it, its lower part hidden. Every modal window shown while such a window is visible asks to
// stay on top too, before it is mapped, and so opens above it (the window mapped last is on top).
#pragma once

namespace stay_on_top {

// From now on every modal window of the application is lifted as it is shown, while another of its
// windows that stays on top is visible.
void install();
void uninstall();

}  // namespace stay_on_top
