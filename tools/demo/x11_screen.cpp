#include "x11_screen.h"

#include <chrono>
#include <functional>
#include <thread>

#include "platform/event.h"
#include "platform/sim/us_keyboard_layout.h"
#include "platform/x11/x11_key_codes.h"

// Xlib defines macros (Bool, Status, None) that other headers must not see.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace quillop::demo {

namespace {

// A person's keys come apart; each reaches the applications on its own.
void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::optional<unsigned long> cardinal(Display* display, Window window, const char* property,
                                      Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (window &&
        XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False,
                           type, &actual, &format, &count, &after, &data) == Success &&
        data && count == 1) {
        value = reinterpret_cast<unsigned long*>(data)[0];
    }
    if (data) XFree(data);
    return value;
}

std::string titleOf(Display* display, Window window) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &actual, &format,
                           &count, &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return title;
}

void sendRootMessage(Display* display, Window window, const char* type, long first, long second) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, type, False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = first;
    message.xclient.data.l[1] = second;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XSync(display, False);
}

}  // namespace

X11Screen::X11Screen() : display_(XOpenDisplay(nullptr)) {}

X11Screen::~X11Screen() {
    if (display_) XCloseDisplay(display_);
}

int X11Screen::width() const { return DisplayWidth(display_, DefaultScreen(display_)); }
int X11Screen::height() const { return DisplayHeight(display_, DefaultScreen(display_)); }

void X11Screen::key(unsigned xKeyCode, bool down) {
    XTestFakeKeyEvent(display_, xKeyCode, down ? True : False, CurrentTime);
    XSync(display_, False);
    pause(15);
}

bool X11Screen::press(std::uint16_t keyCode, std::uint64_t modifierFlags) {
    const auto code = xKeyCodeForVirtual(keyCode);
    if (!code) return false;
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
        events = usKeyEvents(text);
    } catch (const std::invalid_argument&) {
        return false;
    }
    for (const Event& event : events) {
        if (!press(event.keyCode, event.modifierFlags)) return false;
    }
    return true;
}

void X11Screen::click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    pause(50);
}

std::vector<X11Window> X11Screen::windowsOf(long pid) const {
    std::vector<X11Window> found;
    const std::function<void(Window, int)> walk = [&](Window parent, int depth) {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display_, children[i], &attributes) ||
                attributes.map_state != IsViewable) {
                continue;
            }
            const auto owner = cardinal(display_, children[i], "_NET_WM_PID", XA_CARDINAL);
            if (owner && static_cast<long>(*owner) == pid && attributes.width > 40) {
                int x = 0, y = 0;
                Window child = 0;
                XTranslateCoordinates(display_, children[i], root, 0, 0, &x, &y, &child);
                found.push_back({children[i], x, y, attributes.width, attributes.height,
                                 titleOf(display_, children[i])});
            } else if (depth < 2) {
                walk(children[i], depth + 1);
            }
        }
        if (children) XFree(children);
    };
    walk(DefaultRootWindow(display_), 0);
    return found;
}

long X11Screen::activePid() const {
    const auto active =
        cardinal(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active) return 0;
    return static_cast<long>(
        cardinal(display_, static_cast<Window>(*active), "_NET_WM_PID", XA_CARDINAL).value_or(0));
}

void X11Screen::activate(unsigned long window) {
    // Source 2: a pager's request, which stands for the person's own.
    sendRootMessage(display_, window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
}

void X11Screen::close(unsigned long window) {
    sendRootMessage(display_, window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
}

}  // namespace quillop::demo
