#include "platform/qt/qt_window_order.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace quillop {

namespace {

// Qt gives no capability flag for raising; the offscreen plugin is the one this program runs
// under that lacks it.
bool pluginRaisesWindows() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

}  // namespace

void raiseWindow(QWidget& window) {
    if (pluginRaisesWindows()) window.raise();
}

void showActivated(QWidget& window) {
    const QWindow* handle = window.windowHandle();
    const bool onScreen = window.isVisible() && handle && handle->isExposed();
    window.show();
    raiseWindow(window);
    if (onScreen) window.activateWindow();
}

}  // namespace quillop
