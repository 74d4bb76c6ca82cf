#include "platform/qt/qt_window_order.h"

#include <QGuiApplication>
#include <QWidget>

namespace quillop {

namespace {

// Qt gives no capability flag for raising; the offscreen plugin is the one this program runs
// under that lacks it.
bool pluginRaisesWindows() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

}  // namespace

void raiseWindow(QWidget& window) {
    if (pluginRaisesWindows()) window.raise();
}

}  // namespace quillop
