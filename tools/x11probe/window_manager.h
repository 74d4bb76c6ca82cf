#pragma once

struct _XDisplay;

namespace quillop::x11probe {

// Asks the window manager to make `window` active, as a pager does for the person; whether it
// does shows later in _NET_ACTIVE_WINDOW.
void requestActivation(_XDisplay* display, unsigned long window);
// Asks the window manager to close `window`, as its close button does; whether the client
// closes it shows later in the window tree.
void requestClose(_XDisplay* display, unsigned long window);

}  // namespace quillop::x11probe
