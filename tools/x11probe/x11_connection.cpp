/*
 * Opens on construction; the destructor closes only a connection that opened.
 */
#include "x11probe/x11_connection.h"

#include <X11/Xlib.h>

namespace quillop::x11probe {

X11Connection::X11Connection() : display_(XOpenDisplay(nullptr)) {}

X11Connection::~X11Connection() {
    if (display_) XCloseDisplay(display_);
}

}  // namespace quillop::x11probe
