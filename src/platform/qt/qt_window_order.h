#pragma once

class QWidget;

namespace quillop {

// Brings the top-level `window` in front of the others at its level. Does nothing where the
// platform plugin keeps no stacking order of its own (Qt's offscreen plugin answers every raise
// with a warning and changes nothing).
void raiseWindow(QWidget& window);

// Shows the top-level `window` in front of the others and gives it the keyboard. A window that
// is on the screen already is activated at once. A window that comes on the screen now gets the
// keyboard from the window manager as it maps it: an activation asked for before the map waits
// in Qt until the main thread has handled the map, which a busy one does late, after the user
// may have gone back to the application they type in, and would then take the keyboard from it.
void showActivated(QWidget& window);

}  // namespace quillop
