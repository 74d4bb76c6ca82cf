/*
 * Holds one Xlib connection, opened at construction and closed at destruction, and acts as the
 * person at the test desktop through it. Keys and clicks are synthesized through XTest. Each key
 * event is flushed with XSync and followed by a pause. press() wraps one key in the held
 * modifiers, and type() turns text into US-layout key events that it feeds to press(). Window
 * lists, focus, activation and closing go through the x11probe helpers on the same connection. All
 * other members assume a connection was made, which connected() reports.
 */
#include "x11_screen.h"

#include <chrono>
#include <thread>

#include "platform/event.h"
#include "platform/sim/us_keyboard_layout.h"
#include "platform/x11/x11_key_codes.h"
#include "x11probe/window_manager.h"

// Xlib defines macros (Bool, Status, None) that other headers must not see.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quillop::demo {

namespace {

// A person's keys come apart; each reaches the applications on its own.
void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

// XOpenDisplay(nullptr) connects to the display named by DISPLAY and gives null when none can be
// reached.
X11Screen::X11Screen() : display_(XOpenDisplay(nullptr)) {
    // Windows come and go while they are looked at; a request about one gone is no fault.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

X11Screen::~X11Screen() {
    if (display_) XCloseDisplay(display_);
}

int X11Screen::width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
int X11Screen::height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

void X11Screen::key(unsigned xKeyCode, bool down) {
    // CurrentTime sends the event with no delay; XSync waits until the server has handled it, so
    // the pause that follows starts after the key has arrived.
    XTestFakeKeyEvent(display_, xKeyCode, down ? True : False, CurrentTime);
    XSync(display_, False);
    pause(15);
}

bool X11Screen::press(std::uint16_t keyCode, std::uint64_t modifierFlags) {
    const auto code = xKeyCodeForVirtual(keyCode);
    // An unmapped key returns before any key goes down, so no modifier is left held.
    if (!code) return false;
    // Modifiers go down in this order and come up in the same order: Command-Shift-A gives
    // command, shift, A down, A up, command up, shift up.
    const std::uint64_t modifiers[] = {ModifierFlags::command, ModifierFlags::option,
                                       ModifierFlags::control, ModifierFlags::shift};
    for (const std::uint64_t flag : modifiers) {
        if (modifierFlags & flag) key(xKeyCodeForModifierFlag(flag), true);
    }
    key(*code, true);
    key(*code, false);
    for (const std::uint64_t flag : modifiers) {
        if (modifierFlags & flag) key(xKeyCodeForModifierFlag(flag), false);
    }
    return true;
}

bool X11Screen::type(const std::string& text) {
    std::vector<Event> events;
    try {
        // The whole text is mapped before any key is sent, so text with an unmapped character
        // types nothing.
        events = usKeyEvents(text);
    } catch (const std::invalid_argument&) {
        return false;
    }
    for (const Event& event : events) {
        // A key press that fails here stops mid-text, with the earlier characters already typed.
        if (!press(event.keyCode, event.modifierFlags)) return false;
    }
    return true;
}

void X11Screen::click(int x, int y) {
    // Screen -1 means the pointer's current screen; button 1, the left one, goes down and up at
    // once at that point.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

std::vector<ScreenWindow> X11Screen::windowsOf(long pid) const {
    // Windows within two levels of the root and wider than a tray icon, which leaves out the tray
    // icon itself.
    return x11probe::windowsOfProcess(display_, pid, 2, x11probe::trayIconWidth);
}

std::vector<ScreenWindow> X11Screen::everyWindowOf(long pid) const {
    // Four levels and no size limit, so small windows such as the tray icon are included.
    return x11probe::windowsOfProcess(display_, pid, 4);
}

long X11Screen::focusedPid() const { return x11probe::focusedPid(display_); }

long X11Screen::activePid() const {
    return x11probe::windowPid(display_, x11probe::activeWindow(display_));
}

void X11Screen::activate(unsigned long window) { x11probe::requestActivation(display_, window); }

void X11Screen::close(unsigned long window) { x11probe::requestClose(display_, window); }

}  // namespace quillop::demo
