/*
 * Grabs the root window's image with XGetImage and keeps its bytes; still() takes a new grab once
 * the interval has passed, compares it with the kept one and then keeps the new one in its place.
 */
#include "x11probe/still_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillop::x11probe {

StillScreen::StillScreen(Display* display, std::chrono::milliseconds interval)
    : display_(display),
      interval_(interval),
      taken_(std::chrono::steady_clock::now()),
      last_(picture()) {}

bool StillScreen::still() {
    const auto now = std::chrono::steady_clock::now();
    if (now - taken_ < interval_) return false;
    std::string next = picture();
    taken_ = now;
    // An empty picture, from a failed grab, never counts as a match, so two failures in a row
    // don't read as rest.
    const bool same = !next.empty() && next == last_;
    last_ = std::move(next);
    return same;
}

std::string StillScreen::picture() const {
    Screen* screen = DefaultScreenOfDisplay(display_);
    XImage* image = XGetImage(display_, RootWindowOfScreen(screen), 0, 0,
                              static_cast<unsigned>(WidthOfScreen(screen)),
                              static_cast<unsigned>(HeightOfScreen(screen)), AllPlanes, ZPixmap);
    if (!image) return {};
    std::string bytes(image->data, static_cast<std::size_t>(image->bytes_per_line) *
                                       static_cast<std::size_t>(image->height));
    XDestroyImage(image);
    return bytes;
}

}  // namespace quillop::x11probe
