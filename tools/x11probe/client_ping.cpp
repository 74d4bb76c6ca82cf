/*
 * Opens a separate display connection and sends a _NET_WM_PING client message to the given window.
 * answered() then drains that connection, looking for the echo that carries the same atom, stamp
 * and window.
 */
#include "x11probe/client_ping.h"

#include <X11/Xlib.h>

namespace quillop::x11probe {

ClientPing::ClientPing(unsigned long window) : display_(XOpenDisplay(nullptr)), window_(window) {
    // A new stamp for each ping, so an echo of an earlier ping is not taken for this one.
    static long stamps = 0;
    stamp_ = ++stamps;
    if (!display_) return;
    // The answer goes to the root window, to the clients that watch its structure (as Qt sends
    // it) or its children's (as GTK does).
    XSelectInput(display_, DefaultRootWindow(display_),
                 StructureNotifyMask | SubstructureNotifyMask);
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    ping_ = XInternAtom(display_, "_NET_WM_PING", False);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = protocols_;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(ping_);
    // The stamp goes where the ping's timestamp goes; a client returns the data unchanged, which
    // is what answered() compares.
    message.xclient.data.l[1] = stamp_;
    message.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display_, window, False, NoEventMask, &message);
    // Flushes the root selection and the ping to the server before the constructor returns.
    XSync(display_, False);
}

ClientPing::~ClientPing() {
    if (display_) XCloseDisplay(display_);
}

bool ClientPing::answered() {
    while (display_ && !answered_ && XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        // Once true, answered_ stays true, and the loop stops reading further events.
        answered_ = event.type == ClientMessage && event.xclient.message_type == protocols_ &&
                    static_cast<Atom>(event.xclient.data.l[0]) == ping_ &&
                    event.xclient.data.l[1] == stamp_ &&
                    static_cast<Window>(event.xclient.data.l[2]) == window_;
    }
    return answered_;
}

}  // namespace quillop::x11probe
