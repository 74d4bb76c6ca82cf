#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/values/settings_keys.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/sim/sim_backend.h"
#include "platform/sim/sim_browser.h"
#include "temporary_directory.h"

namespace quillop::testing {

// What the simulated backend of a test writes to, made before the backend.
struct SimEnvironmentOutputs {
    TemporaryDirectory directory;
    CapturingOutput output;
    CapturingLog log;
};

// The simulated desktop on the virtual clock and a manual background queue, with output and log
// captured. The main bundle is "org.example.Quillop".
struct SimEnvironment : SimEnvironmentOutputs, SimBackend {
    SimEnvironment();

    // A browser of `family`, known to the scripting system, showing `address`.
    SimBrowser& launchBrowser(const std::string& name, const std::string& bundleIdentifier,
                              SimBrowser::Family family, const std::string& address);

    // Adds a website exception with `entry`.
    void disableWebsite(const std::string& entry);
    // Adds the bundle path of `app` to the disabled applications.
    void disableApplication(const SimApplication& app);

    SettingsKeys settings{preferences};
};

}  // namespace quillop::testing
