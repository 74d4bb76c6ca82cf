/*
 * Wires the application together: SharedParts first, then the AppDelegate over them, then the
 * settings window. Both the window's closing and the platform's show-settings request come back
 * here. Reopening and quitting on the last window closing are decided by the delegate, using what
 * this object knows about its two windows.
 */
#include "app/quillop_app.h"

#include "app/app_delegate.h"
#include "app/authorization_window_controller.h"
#include "app/values/bundle_values.h"
#include "app/settings_window.h"
#include "app/shared_parts.h"
#include "platform/application_service.h"
#include "settings/settings_content.h"

namespace quillop {

// Member order builds parts_ before appDelegate_, which the AppDelegate needs since it receives
// *parts_.
QuillopApp::QuillopApp(const Platform& platform, SettingsContentFactory settingsContent,
                       PickerViewFactory& pickerViews)
    : platform_(platform),
      parts_(std::make_unique<SharedParts>(platform, pickerViews)),
      appDelegate_(std::make_unique<AppDelegate>(platform, *parts_)) {
    if (!settingsContent) {
        // The default content is owned by settingsContent_, so the raw pointer in the factory
        // lambda stays valid while the window lives.
        settingsContent_ = std::make_unique<SettingsContent>(
            platform, parts_->settings, updaterControllerAccessor(), toggleHotKeyName);
        settingsContent = [content = settingsContent_.get()] { return content->makeView(); };
    }
    const std::string name = platform.mainBundle ? appName(*platform.mainBundle) : "Quillop";
    settingsWindow_ = std::make_unique<SettingsWindow>(
        name + " Settings", std::move(settingsContent), [this] { windowClosed(); });
    platform.application->setShowSettingsWindowHandler([this] { settingsWindow_->open(); });
}

QuillopApp::~QuillopApp() {
    // The handler is cleared first so the platform cannot call into a settings window being
    // destroyed. The window goes before the delegate that windowClosed calls.
    platform_.application->setShowSettingsWindowHandler(nullptr);
    settingsWindow_.reset();
    appDelegate_.reset();
}

void QuillopApp::launch() { appDelegate_->applicationDidFinishLaunching(); }

void QuillopApp::reopen() { appDelegate_->applicationShouldHandleReopen(hasVisibleWindows()); }

bool QuillopApp::hasVisibleWindows() const {
    if (settingsWindow_->isVisible()) return true;
    auto* controller = appDelegate_->authorizationWindowController();
    return controller && controller->window().isVisible();
}

void QuillopApp::windowClosed() {
    // The settings window is still visible while it closes; the permission window is the other.
    auto* controller = appDelegate_->authorizationWindowController();
    // While the permission window is shown, closing the settings window does not end the
    // application.
    if (controller && controller->window().isVisible()) return;
    if (appDelegate_->applicationShouldTerminateAfterLastWindowClosed()) {
        platform_.application->terminate();
    }
}

std::function<UpdaterController*()> QuillopApp::updaterControllerAccessor() const {
    AppDelegate* delegate = appDelegate_.get();
    // The lambda captures the raw delegate and asks it at each call, so it returns null until the
    // delegate has made its controller.
    return [delegate] { return delegate->updaterController(); };
}

}  // namespace quillop
