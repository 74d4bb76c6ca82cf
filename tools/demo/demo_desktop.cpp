#include "demo_desktop.h"

namespace quillop::demo {

void SessionOutput::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text);
}

std::vector<std::string> SessionOutput::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

DemoDesktop::DemoDesktop(const std::filesystem::path& workDirectory, const Bundle& mainBundle)
    : sim(workDirectory, output, log) {
    sim.platform.mainBundle = mainBundle;
}

DemoDesktop::~DemoDesktop() {
    if (website && website->timer) website->timer->invalidate();
    if (mode) mode->deactivate();
}

bool DemoDesktop::start() {
    started_ = true;
    catalogue = std::make_unique<Catalogue>(sim.platform, settings);
    mode = std::make_unique<Mode>(sim.platform, settings);
    website = CurrentWebsiteService::create(sim.platform, settings);
    triggerMonitor = std::make_unique<TriggerKeyMonitor>(sim.platform, settings, *website, *mode);
    enabler = std::make_unique<AXEnablerService>(sim.platform, settings, *mode);

    triggerMonitor->stop();
    if (const std::string key = settings.triggerKey().get(); !key.empty()) {
        triggerMonitor->start(key);
    }
    if (!catalogue->prepare()) return false;
    enabler->start();
    website->timer = sim.runLoop.scheduleRepeating(0.3, [this] { website->checkAsync(); });
    return true;
}

}  // namespace quillop::demo
