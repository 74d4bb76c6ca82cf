#pragma once

#include <memory>
#include <string>

#include "app/setting_watcher.h"
#include "platform/platform.h"

namespace quillop {

class AuthorizationWindowController;
class MenubarExtra;
class Timer;
class UpdaterController;
struct SharedParts;

// The name of the hot key that opens and closes the focused picker; it has no default
// combination.
inline const std::string toggleHotKeyName = "toggle";

// Turns the process into an accessory application, holds it behind the Accessibility
// permission and, once the permission is there, wires every running part together in one fixed
// order. Main thread only.
class AppDelegate {
  public:
    AppDelegate(const Platform& platform, SharedParts& parts);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The running delegate: null until applicationDidFinishLaunching() stores one.
    static AppDelegate* shared();

    AuthorizationWindowController* authorizationWindowController() const {
        return authorizationWindowController_.get();
    }
    MenubarExtra* menubarExtra() const { return menubarExtra_.get(); }
    UpdaterController* updaterController() const { return updaterController_.get(); }

    void applicationDidFinishLaunching();
    // The user reopens the running application: opens the settings unless the permission window
    // is shown. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Back to an accessory application; false: closing windows never ends the process.
    bool applicationShouldTerminateAfterLastWindowClosed();
    // Runs once per process, when the permission is there.
    void setUp();
    void showAuthorizationWindow();
    void accessibilityGranted();
    void handleToggleHotKey();
    // Follows the trigger-key setting for as long as the delegate lives.
    void watchTriggerKey();

    // Menu actions the status menu sends to the application.
    void openSettings();
    void checkForUpdates();

  private:
    void waitForAccessibilityTrust();
    bool isProcessTrusted() const;

    const Platform& platform_;
    SharedParts& parts_;
    std::unique_ptr<AuthorizationWindowController> authorizationWindowController_;
    std::unique_ptr<MenubarExtra> menubarExtra_;
    std::unique_ptr<UpdaterController> updaterController_;
    std::shared_ptr<std::shared_ptr<Timer>> trustTimer_;
    std::unique_ptr<SettingWatcher<std::string>> triggerKeyWatcher_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace quillop
