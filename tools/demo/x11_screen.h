#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "x11probe/window_probe.h"

struct _XDisplay;

namespace quillop::demo {

using x11probe::ScreenWindow;

// The X screen of the test desktop as a person uses it: the keyboard and mouse through XTest
// (from a connection of its own, so that the keys arrive as another client's typing), and what
// the window manager shows. X types stay in the source file.
class X11Screen {
  public:
    X11Screen();
    ~X11Screen();
    X11Screen(const X11Screen&) = delete;
    X11Screen& operator=(const X11Screen&) = delete;

    bool connected() const { return display_ != nullptr; }
    _XDisplay* display() const { return display_; }
    int width() const;
    int height() const;

    // Presses the key of virtual key code `keyCode` with the modifier flags held; false when
    // this keyboard has no such key.
    bool press(std::uint16_t keyCode, std::uint64_t modifierFlags);
    // Types `text` on the US layout, one press per character; false for a character it lacks.
    bool type(const std::string& text);
    // Clicks the left button at the root-window pixel (x, y).
    void click(int x, int y);

    // The mapped windows of process `pid` at most two levels below the root, larger than a
    // tray icon.
    std::vector<ScreenWindow> windowsOf(long pid) const;
    // Every mapped window of process `pid` down to four levels below the root, its tray icon
    // among them.
    std::vector<ScreenWindow> everyWindowOf(long pid) const;
    // The process of the window with the keyboard focus, 0 for none.
    long focusedPid() const;
    // The process of the active window (_NET_ACTIVE_WINDOW), 0 for none.
    long activePid() const;
    // Asks the window manager to make `window` active, or to close it.
    void activate(unsigned long window);
    void close(unsigned long window);

  private:
    void key(unsigned xKeyCode, bool down);
    _XDisplay* display_;
};

}  // namespace quillop::demo
