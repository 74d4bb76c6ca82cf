/*
 * Sets up every FloatingPanel the same way: non-activating with full-size content, at pop-up-menu
 * level, movable by its background, on all spaces and beside full-screen windows, and taking mouse
 * events.
 */
#include "app/panel/floating_panel.h"

#include "platform/window_style.h"

namespace quillop {

FloatingPanel::FloatingPanel(const Screens& screens, const std::optional<std::string>& title)
    : QtPanel(screens) {
    setStyleMask(WindowStyleMask::nonactivatingPanel | WindowStyleMask::fullSizeContentView);
    setFrame({{0, 0}, {0, 0}}, false);
    if (title) {
        setTitle(*title);
        // The titled flag is OR-ed in, since the earlier setStyleMask call replaced the whole
        // mask.
        setStyleMask(styleMask() | WindowStyleMask::titled);
        setTitlebarAppearsTransparent(true);
        setTitleVisibility(TitleVisibility::hidden);
    }
    setLevel(WindowLevel::popUpMenu);
    setMovable(true);
    setMovableByWindowBackground(true);
    setCollectionBehavior(collectionBehavior() | WindowCollectionBehavior::fullScreenAuxiliary);
    setCollectionBehavior(collectionBehavior() | WindowCollectionBehavior::canJoinAllSpaces);
    setIgnoresMouseEvents(false);
}

}  // namespace quillop
