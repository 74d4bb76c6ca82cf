#include "x11probe/window_manager.h"

#include <X11/Xlib.h>

namespace quillop::x11probe {

namespace {

// A request about `window` to the window manager, which watches the root window.
void sendToWindowManager(Display* display, Window window, const char* type, long first,
                         long second) {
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

// The source of a request: a pager, which stands for the person.
constexpr long fromPager = 2;

}  // namespace

void requestActivation(Display* display, unsigned long window) {
    sendToWindowManager(display, window, "_NET_ACTIVE_WINDOW", fromPager, CurrentTime);
}

void requestClose(Display* display, unsigned long window) {
    sendToWindowManager(display, window, "_NET_CLOSE_WINDOW", CurrentTime, fromPager);
}

}  // namespace quillop::x11probe
