#include "demo_desktop.h"

#include "shell/shared_parts.h"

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
    sim.platform.namedHotKeys = &namedHotKeys;
    if (auto icon = mainBundle.pathForResource("AppIcon", "png"))
        sim.application.setIconFile(*icon);
}

DemoDesktop::~DemoDesktop() {
    if (app_) {
        if (app_->parts().website->timer) app_->parts().website->timer->invalidate();
        app_->parts().mode.deactivate();
    }
    app_.reset();
}

void DemoDesktop::start() {
    app_ = std::make_unique<QuillopApp>(sim.platform);
    app_->launch();
}

Mode* DemoDesktop::mode() const { return app_ ? &app_->parts().mode : nullptr; }

SimStatusItem* DemoDesktop::statusItem() const {
    return sim.statusBar.items().empty() ? nullptr : sim.statusBar.items().front();
}

}  // namespace quillop::demo
