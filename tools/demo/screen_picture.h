#pragma once

#include <QImage>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace quillop {
class SimTextEditor;
}

namespace quillop::demo {

// One window of a simulated application: an editor, or a browser whose page is an editor.
struct AppWindow {
    const SimTextEditor* editor = nullptr;
    std::string title;
    std::optional<std::string> address;  // a browser's address bar
    bool frontmost = false;
};

// One of Quillop's windows. A framed one gets the shadow and outline the desktop draws around
// popovers and menus.
// A decorated one is an ordinary window, with the desktop's title bar above it.
struct QuillopWindow {
    QWidget* widget = nullptr;
    bool framed = false;
    bool decorated = false;
};

// The close button of a decorated window's title bar, in top-left screen coordinates.
QRect closeButtonFrame(const QWidget& window);

// What a person sees on the simulated screen.
struct Scene {
    Size screen{1920, 1080};
    double menuBarHeight = 25;
    std::string frontmostName;  // shown in the menu bar
    bool statusItem = false;    // Quillop's item in the status bar
    QString statusItemImage;    // its template image
    // The titles of its open menu's items ("---" for a separator); empty while it is closed.
    std::vector<std::string> statusMenu;
    std::vector<AppWindow> apps;         // back to front
    std::vector<QuillopWindow> quillop;  // back to front
};

// Where the status item sits in the menu bar, in top-left screen coordinates.
Rect statusItemFrame(const Scene& scene);

// Where the open status menu's item `index` sits, in top-left screen coordinates.
Rect statusMenuItemFrame(const Scene& scene, std::size_t index);

// The whole screen: the desktop, the menu bar, the applications' windows (an editor's text on
// its glyph grid with the caret, a browser's address) and Quillop's windows at their screen
// positions above them.
QImage paintScene(const Scene& scene);

}  // namespace quillop::demo
