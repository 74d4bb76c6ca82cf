/*
 * Sets up the shared simulated desktop for the activation tests. It also offers shortcuts that
 * launch a scriptable browser and that add settings entries disabling a website or an application.
 * Each settings shortcut reads the current list, extends it and writes it back.
 */
#include "sim_environment.h"

namespace quillop::testing {

// SimEnvironmentOutputs is the first base, so the directory, output and log already exist when
// SimBackend is handed them.
SimEnvironment::SimEnvironment() : SimBackend(directory.path(), output, log) {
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
