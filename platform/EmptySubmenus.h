// Submenus greyed while they list nothing. A submenu popped up empty takes an empty size, and Qt then
// marks its window as lying outside the screen; items added later give it a size but never clear the
// mark, so its window is never mapped again: the submenu is dead until the program restarts. Greyed,
// an empty submenu is never popped up, and it opens again as soon as it has an item.
#pragma once

class QMenu;

namespace empty_submenus {

// From now on the submenu's item in its parent menu is enabled exactly while the submenu holds a
// visible item.
void GreyWhileEmpty(QMenu* submenu);

}  // namespace empty_submenus
