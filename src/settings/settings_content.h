#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/login_items.h"
#include "settings/launch_at_login.h"
#include "settings/settings_environment.h"

namespace quillop {

struct Platform;
class SettingsKeys;
class LoginItems;
class UpdaterController;

// What the settings window shows, for the life of the process: makes its content and holds what
// every content shares (the launch-at-login state). Main thread only.
class SettingsContent {
  public:
    SettingsContent(const Platform& platform, SettingsKeys& settings,
                    std::function<UpdaterController*()> updaterController,
                    std::string toggleHotKeyName);
    SettingsContent(const SettingsContent&) = delete;
    SettingsContent& operator=(const SettingsContent&) = delete;

    // A new settings view on the General tab.
    std::unique_ptr<QWidget> makeView() const;

  private:
    // The autostart entry, when the backend brings no login-item service of its own.
    std::unique_ptr<LoginItems> ownLoginItems_;
    LaunchAtLoginObservable launchAtLogin_;
    SettingsEnvironment environment_;
};

}  // namespace quillop
