/*
 * Reads window properties with XGetWindowProperty and walks the tree with XQueryTree. firstItem
 * fetches a single 32-bit item and backs windowPid and activeWindow. windowsOfProcess descends
 * from the root, matching each viewable window's _NET_WM_PID and reading its position and title.
 * focusedPid climbs from the focus window toward the root until a window names a process.
 */
#include "x11probe/window_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
#include <optional>

namespace quillop::x11probe {

namespace {

// The first 32-bit item of `property` of `window` as `type`; none when it has no such item.
std::optional<unsigned long> firstItem(Display* display, Window window, const char* property,
                                       Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    // Window 0 is skipped without a request. count is 1 only when the property exists with the
    // asked type. Xlib hands 32-bit items back as longs, hence the unsigned long read.
    if (window &&
        XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False,
                           type, &actual, &format, &count, &after, &data) == Success &&
        data && count == 1) {
        value = reinterpret_cast<unsigned long*>(data)[0];
    }
    if (data) XFree(data);
    return value;
}

std::string legacyName(Display* display, Window window) {
    char* name = nullptr;
    XFetchName(display, window, &name);
    std::string text = name ? name : "";
    if (name) XFree(name);
    return text;
}

}  // namespace

std::vector<ScreenWindow> windowsOfProcess(Display* display, long pid, int depth, int widerThan) {
    std::vector<ScreenWindow> found;
    const std::function<void(Window, int)> walk = [&](Window parent, int level) {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, parent, &root, &up, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // Windows that are not viewable are skipped, along with everything below them.
            if (!XGetWindowAttributes(display, children[i], &attributes) ||
                attributes.map_state != IsViewable) {
                continue;
            }
            // A match is not searched further. With depth 2, walk(root, 0) checks the top-level
            // windows, walk(w, 1) their children and walk(w, 2) one level more, where the
            // recursion stops.
            if (windowPid(display, children[i]) == pid && attributes.width > widerThan) {
                int x = 0, y = 0;
                Window child = 0;
                // Gives the child's origin in root-window pixels.
                XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
                std::string title = windowTitle(display, children[i]);
                if (title.empty()) title = legacyName(display, children[i]);
                found.push_back(
                    {children[i], x, y, attributes.width, attributes.height, std::move(title)});
            } else if (level < depth) {
                walk(children[i], level + 1);
            }
        }
        if (children) XFree(children);
    };
    walk(DefaultRootWindow(display), 0);
    return found;
}

long windowPid(Display* display, unsigned long window) {
    return static_cast<long>(firstItem(display, window, "_NET_WM_PID", XA_CARDINAL).value_or(0));
}

std::string windowTitle(Display* display, unsigned long window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length is in 32-bit units, so titles past 4096 bytes are cut; format 8 means count is a
    // byte count.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return title;
}

unsigned long activeWindow(Display* display) {
    return firstItem(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW)
        .value_or(0);
}

long focusedPid(Display* display) {
    Window at = 0;
    int revert = 0;
    XGetInputFocus(display, &at, &revert);
    long pid = 0;
    // Focus None or PointerRoot, and reaching the root, end the climb with 0.
    while (at > PointerRoot && at != DefaultRootWindow(display) && pid == 0) {
        pid = windowPid(display, at);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // The tree query is only for the parent; the children list is freed at once.
        if (!XQueryTree(display, at, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        at = parent;
    }
    return pid;
}

}  // namespace quillop::x11probe
