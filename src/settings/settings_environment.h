#pragma once

#include <functional>
#include <string>

namespace quillop {

struct Platform;
class SettingsKeys;
class UpdaterController;
class LaunchAtLoginObservable;

// What the settings window's content needs from the running application, handed in by whoever
// hosts the window.
struct SettingsEnvironment {
    const Platform& platform;
    SettingsKeys& settings;
    // The shared launch-at-login state, one per process.
    LaunchAtLoginObservable& launchAtLogin;
    // The running application's update controller; null until set-up has created it.
    std::function<UpdaterController*()> updaterController;
    // The named hot key whose recorder field the General tab shows.
    std::string toggleHotKeyName = "toggle";
};

}  // namespace quillop
