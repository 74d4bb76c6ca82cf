#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/background_queue.h"
#include "platform/current_event.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/qt/qt_pasteboard.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_application_service.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/sim_event_poster.h"
#include "platform/sim/sim_hot_key_actions.h"
#include "platform/sim/sim_keyboard.h"
#include "platform/sim/sim_mouse.h"
#include "platform/sim/sim_qt_windows.h"
#include "platform/sim/sim_screens.h"
#include "platform/sim/sim_script_runner.h"
#include "platform/sim/sim_status_bar.h"
#include "platform/sim/sim_system_sound.h"
#include "platform/sim/sim_updater.h"
#include "platform/stored_named_hot_keys.h"
#include "platform/virtual_run_loop.h"
#include "platform/xdg_login_items.h"

namespace quillop {

// The simulated desktop as one backend: every service it provides, on a virtual clock and a
// background queue that runs when time passes, installed in `platform`. Bundles and the
// preference file go under `workDirectory`.
class SimBackend {
  public:
    SimBackend(const std::filesystem::path& workDirectory, Output& output, Log& log);
    SimBackend(const SimBackend&) = delete;
    SimBackend& operator=(const SimBackend&) = delete;

    // Lets `seconds` pass in steps of 0.1 seconds; after each step the submitted background work
    // finishes and the main queue runs.
    void pass(Seconds seconds);

    // Starts an application with a real bundle "<name>.app" (CFBundleName `name`); without an
    // identifier its Info.plist has none.
    template <class App, class... Args>
    App& launch(const std::string& name, std::optional<std::string> bundleIdentifier,
                Args&&... args) {
        const auto path = desktop.makeBundle({name + ".app", name, bundleIdentifier});
        return desktop.launch(std::make_unique<App>(
            SimApplication::Identity{path, bundleIdentifier, name}, std::forward<Args>(args)...));
    }
    // Makes `app` frontmost, as a click on it would, and delivers the activation notification.
    void switchTo(SimApplication& app);

    VirtualRunLoop runLoop;
    ManualQueue background;
    PreferencesStore preferences;
    SimDesktop desktop;
    SimEventMonitors monitors;
    SimKeyboard keyboard{desktop, monitors};
    SimMouse mouse{monitors, &keyboard};
    SimScriptRunner scripts;
    SimAccessibility accessibility{desktop};
    SimScreens screens;
    SimSystemSound sound;
    CurrentEvent currentEvent;
    SimHotKeyActions hotKeys;
    StoredNamedHotKeys namedHotKeys;
    SimQtWindows qtWindows{screens};
    SimEventPoster poster{desktop};
    QtPasteboard pasteboard;
    SimApplicationService application;
    SimStatusBar statusBar{currentEvent};
    SimUpdater updater;
    // The login item as an autostart entry under the work directory's "autostart".
    XdgLoginItems loginItems;
    Platform platform;
};

}  // namespace quillop
