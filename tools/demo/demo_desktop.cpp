#include "demo_desktop.h"

namespace quillop::demo {

DemoDesktop::DemoDesktop(const std::filesystem::path& workDirectory, const Bundle& mainBundle)
    : sim(workDirectory, output, log) {
    sim.platform.mainBundle = mainBundle;
    catalogue = std::make_unique<Catalogue>(sim.platform, settings);
    mode = std::make_unique<Mode>(sim.platform, settings);
    website = CurrentWebsiteService::create(sim.platform, settings);
    triggerMonitor = std::make_unique<TriggerKeyMonitor>(sim.platform, settings, *website, *mode);
    enabler = std::make_unique<AXEnablerService>(sim.platform, settings, *mode);
}

DemoDesktop::~DemoDesktop() {
    if (website->timer) website->timer->invalidate();
    mode->deactivate();
}

}  // namespace quillop::demo
