/*
 * Chooses the application icon once, at construction. Activation raises the active window, or
 * failing that a visible top-level window. Terminating quits the Qt event loop.
 */
#include "platform/x11/x11_application_service.h"

#include <QApplication>
#include <QWidget>

namespace quillop {

X11ApplicationService::X11ApplicationService(const std::filesystem::path& iconFile) {
    auto icon = std::make_shared<Image>();
    std::error_code error;
    // The error_code overload makes an unreadable path fall back to the symbol icon instead of
    // throwing.
    if (!iconFile.empty() && std::filesystem::is_regular_file(iconFile, error)) {
        icon->file = iconFile;
    } else {
        icon->symbolName = "application-x-executable";
    }
    icon_ = icon;
}

void X11ApplicationService::activateIgnoringOtherApps() {
    QWidget* window = QApplication::activeWindow();
    if (!window) {
        // The loop keeps the last visible window that is not a popup, in the order topLevelWidgets
        // returns them.
        for (QWidget* candidate : QApplication::topLevelWidgets()) {
            if (candidate->isVisible() && !(candidate->windowFlags() & Qt::Popup))
                window = candidate;
        }
    }
    if (!window) return;
    window->raise();
    window->activateWindow();
}

void X11ApplicationService::terminate() { QCoreApplication::quit(); }

}  // namespace quillop
