#pragma once

class QWidget;

namespace quillop {

// Brings the top-level `window` in front of the others at its level. Does nothing where the
// platform plugin keeps no stacking order of its own (Qt's offscreen plugin answers every raise
// with a warning and changes nothing).
void raiseWindow(QWidget& window);

}  // namespace quillop
