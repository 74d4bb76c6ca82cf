/*
 * Implements the application service over QApplication. The constructor settles the icon once.
 * Activation picks a top-level window and hands it to showActivated. Quitting is queued onto the
 * event loop, and a settings request goes to whatever handler was set last.
 */
#include "platform/qt/qt_application_service.h"

#include <QApplication>
#include <QWidget>

#include "platform/qt/qt_window_order.h"

namespace quillop {

QtApplicationService::QtApplicationService(const std::optional<Bundle>& mainBundle) {
    auto icon = std::make_shared<Image>();
    // The bundle is optional, so a missing bundle and a missing resource both fall through to the
    // theme's symbol name.
    if (auto file = mainBundle ? mainBundle->pathForResource("AppIcon", "png") : std::nullopt) {
        icon->file = *file;
    } else {
        icon->symbolName = "application-x-executable";
    }
    icon_ = std::move(icon);
}

void QtApplicationService::activateIgnoringOtherApps() {
    // The window that is active already, else the last visible ordinary window Quillop shows.
    QWidget* target = QApplication::activeWindow();
    if (!target) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowType() != Qt::Tool &&
                window->windowType() != Qt::Popup) {
                // The loop keeps overwriting target rather than breaking, so the last matching
                // widget in Qt's list wins.
                target = window;
            }
        }
    }
    if (target) showActivated(*target);
}

void QtApplicationService::terminate() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

void QtApplicationService::showSettingsWindow() {
    if (showSettingsWindow_) showSettingsWindow_();
}

}  // namespace quillop
