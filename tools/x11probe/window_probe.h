#pragma once

#include <string>
#include <vector>

struct _XDisplay;

namespace quillop::x11probe {

// What the window tree and the window manager's root properties say, read over `display`. A
// window that goes away while it is read makes the server report an error, which the
// connection's error handler sees.

// A window on the screen, in root-window pixels.
struct ScreenWindow {
    unsigned long window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;  // _NET_WM_NAME, else WM_NAME; empty without either
};

// The width of a tray icon: the status item's window is no wider.
constexpr int trayIconWidth = 40;

// The mapped windows of process `pid` (_NET_WM_PID) up to `depth` levels below the root (a
// window manager's frame holds a client, a tray its icons), in stacking order. A window of the
// process wider than `widerThan` is listed and its children are not searched; the children of
// any other window are, down to `depth`. Empty when there are none.
std::vector<ScreenWindow> windowsOfProcess(_XDisplay* display, long pid, int depth = 2,
                                           int widerThan = 0);

// The process (_NET_WM_PID) of `window`; 0 when it names none.
long windowPid(_XDisplay* display, unsigned long window);
// The window's _NET_WM_NAME; empty when it has none.
std::string windowTitle(_XDisplay* display, unsigned long window);
// The active window (_NET_ACTIVE_WINDOW); 0 for none.
unsigned long activeWindow(_XDisplay* display);
// The process of the window with the input focus, or of the first window above it that names
// one (GTK focuses a child of its window); 0 for none.
long focusedPid(_XDisplay* display);

}  // namespace quillop::x11probe
