#pragma once

class QWindow;

namespace quillop {

// Quillop's own top-level windows as Qt knows them: the popover, panels, menus and the settings
// window.
namespace OwnWindows {
// Whether a visible window of Quillop's covers the root-window pixel (x, y).
bool coverPoint(int x, int y);
// Whether the X window `window` is one of Quillop's.
bool contain(unsigned long window);
// The shown popup of Quillop's (the skin-tone menu), which takes the keyboard while it is open;
// null when none is shown.
QWindow* shownPopup();
}  // namespace OwnWindows

}  // namespace quillop
