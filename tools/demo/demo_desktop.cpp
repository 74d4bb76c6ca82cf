#include "demo_desktop.h"

namespace quillop::demo {

DemoDesktop::DemoDesktop(const std::filesystem::path& workDirectory, const Bundle& mainBundle)
    : preferences(workDirectory / "preferences.plist"),
      desktop(runLoop, workDirectory / "Applications") {
    platform.mainRunLoop = &runLoop;
    platform.background = &background;
    platform.output = &output;
    platform.log = &log;
    platform.preferences = &preferences;
    platform.mainBundle = mainBundle;
    platform.workspace = &desktop;
    platform.eventMonitors = &monitors;
    platform.scriptRunner = &scripts;
    platform.accessibility = &accessibility;
    platform.screens = &screens;
    platform.systemSound = &sound;

    catalogue = std::make_unique<Catalogue>(platform, settings);
    mode = std::make_unique<Mode>(platform, settings);
    website = CurrentWebsiteService::create(platform, settings);
    triggerMonitor = std::make_unique<TriggerKeyMonitor>(platform, settings, *website, *mode);
    enabler = std::make_unique<AXEnablerService>(platform, settings, *mode);
}

DemoDesktop::~DemoDesktop() {
    if (website->timer) website->timer->invalidate();
    mode->deactivate();
}

void DemoDesktop::pass(double seconds) {
    const double end = runLoop.now() + seconds;
    while (runLoop.now() + 0.1 <= end + 1e-9) {
        runLoop.advance(0.1);
        background.drain();
        runLoop.runUntilIdle();
    }
}

void DemoDesktop::switchTo(SimApplication& app) {
    desktop.activate(app);
    runLoop.runUntilIdle();
}

}  // namespace quillop::demo
