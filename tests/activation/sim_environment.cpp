#include "sim_environment.h"

namespace quillop::testing {

SimEnvironment::SimEnvironment()
    : preferences(directory.path() / "preferences.plist"),
      desktop(runLoop, directory.path() / "Applications") {
    platform.mainRunLoop = &runLoop;
    platform.background = &background;
    platform.output = &output;
    platform.log = &log;
    platform.preferences = &preferences;
    platform.workspace = &desktop;
    platform.eventMonitors = &monitors;
    platform.scriptRunner = &scripts;
    platform.mainBundle = Bundle::open(
        desktop.makeBundle({"Quillop.app", "Quillop", std::string("org.example.Quillop")}));
}

SimBrowser& SimEnvironment::launchBrowser(const std::string& name,
                                          const std::string& bundleIdentifier,
                                          SimBrowser::Family family, const std::string& address) {
    SimBrowser& browser = launch<SimBrowser>(name, bundleIdentifier, family);
    scripts.addApplication(browser);
    browser.show(address);
    return browser;
}

void SimEnvironment::pass(Seconds seconds) {
    const Seconds end = runLoop.now() + seconds;
    while (runLoop.now() + 0.1 <= end + 1e-9) {
        runLoop.advance(0.1);
        background.drain();
        runLoop.runUntilIdle();
    }
}

void SimEnvironment::disableWebsite(const std::string& entry) {
    auto websites = settings.disabledWebsites().get();
    websites.push_back(ExceptionalWebsite{Uuid::random(), entry, Date::now()});
    settings.disabledWebsites().set(websites);
}

void SimEnvironment::disableApplication(const SimApplication& app) {
    auto paths = settings.disabledBundlePaths().get();
    paths.insert(app.identity().bundlePath->string());
    settings.disabledBundlePaths().set(paths);
}

}  // namespace quillop::testing
