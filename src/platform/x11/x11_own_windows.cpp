/*
 * Answers questions about Quillop's own windows by scanning the windows Qt's application object
 * holds; each query gives false or null when no Qt GUI application exists yet.
 */
#include "platform/x11/x11_own_windows.h"

#include <QGuiApplication>
#include <QWindow>

namespace quillop {

bool OwnWindows::coverPoint(int x, int y) {
    if (!qGuiApp) return false;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->frameGeometry().contains(x, y)) return true;
    }
    return false;
}

bool OwnWindows::contain(unsigned long window) {
    if (!qGuiApp || window == 0) return false;
    for (QWindow* own : QGuiApplication::allWindows()) {
        // handle() is tested first so that winId() is read only from windows that already have a
        // native window, and the scan creates none.
        if (own->handle() && own->winId() == window) return true;
    }
    return false;
}

QWindow* OwnWindows::shownPopup() {
    if (!qGuiApp) return nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->type() == Qt::Popup && window->isVisible()) return window;
    }
    return nullptr;
}

}  // namespace quillop
