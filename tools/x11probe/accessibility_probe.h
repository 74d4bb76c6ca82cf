#pragma once

#include <string>

namespace quillop::x11probe {

// What process `pid` shows through the accessibility bus (AT-SPI), as a screen reader finds it.
// The accessibility bridge of a new window registers with the bus some time after the window
// is shown. False when the process shows nothing there.

// Whether it shows a focused element, as a reader of the system-wide focus finds it.
bool showsAccessibleFocus(long pid);
// Whether a table it shows has `name` in its first cell (the bridge of a Qt item view names a
// cell by its accessible text).
bool showsFirstCell(long pid, const std::string& name);

}  // namespace quillop::x11probe
