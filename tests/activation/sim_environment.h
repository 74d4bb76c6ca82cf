#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/settings_keys.h"
#include "platform/background_queue.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/sim/sim_browser.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/sim_keyboard.h"
#include "platform/sim/sim_script_runner.h"
#include "platform/virtual_run_loop.h"
#include "temporary_directory.h"

namespace quillop::testing {

// The simulated desktop with the platform services the trigger detection uses, on the virtual
// clock and a manual background queue. The main bundle is "org.example.Quillop".
struct SimEnvironment {
    SimEnvironment();

    // Launches an application with a real bundle "<name>.app" (CFBundleName `name`).
    template <class App, class... Args>
    App& launch(const std::string& name, std::optional<std::string> bundleIdentifier,
                Args&&... args) {
        const auto path = desktop.makeBundle({name + ".app", name, bundleIdentifier});
        return desktop.launch(std::make_unique<App>(
            SimApplication::Identity{path, bundleIdentifier, name}, std::forward<Args>(args)...));
    }
    // A browser of `family`, known to the scripting system, showing `address`.
    SimBrowser& launchBrowser(const std::string& name, const std::string& bundleIdentifier,
                              SimBrowser::Family family, const std::string& address);

    // Lets `seconds` pass in steps of 0.1 seconds; after each step the submitted background work
    // finishes and the main queue runs.
    void pass(Seconds seconds);

    // Adds a website exception with `entry`.
    void disableWebsite(const std::string& entry);
    // Adds the bundle path of `app` to the disabled applications.
    void disableApplication(const SimApplication& app);

    TemporaryDirectory directory;
    VirtualRunLoop runLoop;
    ManualQueue background;
    CapturingOutput output;
    CapturingLog log;
    PreferencesStore preferences;
    SettingsKeys settings{preferences};
    SimDesktop desktop;
    SimEventMonitors monitors;
    SimKeyboard keyboard{desktop, monitors};
    SimScriptRunner scripts;
    Platform platform;
};

}  // namespace quillop::testing
