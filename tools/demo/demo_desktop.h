#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "activation/ax_enabler_service.h"
#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/trigger_key_monitor.h"
#include "app/settings_keys.h"
#include "catalogue/catalogue.h"
#include "demo_log.h"
#include "platform/background_queue.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_browser.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/sim_keyboard.h"
#include "platform/sim/sim_mouse.h"
#include "platform/sim/sim_screens.h"
#include "platform/sim/sim_script_runner.h"
#include "platform/sim/sim_system_sound.h"
#include "platform/sim/sim_text_editor.h"
#include "platform/virtual_run_loop.h"

namespace quillop::demo {

// Quillop's running parts, wired as the application's set-up wires them, over the simulated
// desktop on a virtual clock. The session's settings live in `workDirectory`, never in the
// user's own preference file.
class DemoDesktop {
  public:
    DemoDesktop(const std::filesystem::path& workDirectory, const Bundle& mainBundle);
    ~DemoDesktop();

    // Lets `seconds` pass in steps of 0.1 seconds, finishing background work after each.
    void pass(double seconds);

    template <class App, class... Args>
    App& launch(const std::string& name, const std::string& bundleIdentifier, Args&&... args) {
        const auto path = desktop.makeBundle({name + ".app", name, bundleIdentifier});
        return desktop.launch(std::make_unique<App>(
            SimApplication::Identity{path, bundleIdentifier, name}, std::forward<Args>(args)...));
    }
    void switchTo(SimApplication& app);

    VirtualRunLoop runLoop;
    ManualQueue background;
    StandardOutput output;
    DemoLog log{output};
    PreferencesStore preferences;
    SettingsKeys settings{preferences};
    SimDesktop desktop;
    SimEventMonitors monitors;
    SimKeyboard keyboard{desktop, monitors};
    SimMouse mouse{monitors};
    SimScriptRunner scripts;
    SimAccessibility accessibility{desktop};
    SimScreens screens;
    SimSystemSound sound;
    Platform platform;

    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Mode> mode;
    std::shared_ptr<CurrentWebsiteService> website;
    std::unique_ptr<TriggerKeyMonitor> triggerMonitor;
    std::unique_ptr<AXEnablerService> enabler;
};

}  // namespace quillop::demo
