#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "platform/event.h"

class QKeyEvent;
class QWidget;

namespace quillop {

struct Platform;
class SettingsKeys;
class UpdaterController;
class LaunchAtLoginObservable;

// What the settings window's content needs from the running application, handed in by whoever
// hosts the window.
struct SettingsEnvironment {
    Platform& platform;
    SettingsKeys& settings;
    // The shared launch-at-login state, one per process.
    LaunchAtLoginObservable& launchAtLogin;
    // The running application's update controller; null until set-up has created it.
    std::function<UpdaterController*()> updaterController;
    // The named hot key whose recorder field the General tab shows.
    std::string toggleHotKeyName = "toggle";
    // Turns a Qt key press into Quillop's event; unset, a field edits as Qt alone would.
    std::function<std::optional<Event>(const QKeyEvent&)> translateKeyEvent;
    // Runs the dialog that chooses an application bundle; no value when cancelled. Unset, the
    // Exceptions tab shows its own file dialog.
    std::function<std::optional<std::string>(QWidget* parent)> chooseApplication;
};

}  // namespace quillop
