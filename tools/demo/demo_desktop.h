#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "activation/ax_enabler_service.h"
#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/trigger_key_monitor.h"
#include "app/settings_keys.h"
#include "catalogue/catalogue.h"
#include "demo_log.h"
#include "platform/output.h"
#include "platform/sim/sim_backend.h"

namespace quillop::demo {

// Keeps what Quillop prints until the session shows it beside the step that caused it.
class SessionOutput final : public Output {
  public:
    void line(std::string_view text) override;
    std::vector<std::string> take();

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Quillop on the simulated desktop on a virtual clock. The session's settings live in
// `workDirectory`, never in the user's own preference file.
class DemoDesktop {
  public:
    DemoDesktop(const std::filesystem::path& workDirectory, const Bundle& mainBundle);
    ~DemoDesktop();

    // Starts Quillop as the application's set-up does; false when the catalogue cannot be built.
    bool start();
    bool started() const { return started_; }

    SessionOutput output;
    DemoLog log{output};
    SimBackend sim;
    SettingsKeys settings{sim.preferences};

    std::unique_ptr<Catalogue> catalogue;
    std::unique_ptr<Mode> mode;
    std::shared_ptr<CurrentWebsiteService> website;
    std::unique_ptr<TriggerKeyMonitor> triggerMonitor;
    std::unique_ptr<AXEnablerService> enabler;

  private:
    bool started_ = false;
};

}  // namespace quillop::demo
