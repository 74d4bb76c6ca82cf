/*
 * Decides whether a running application has the trigger switched off by the path of its bundle,
 * and whether its bundle identifier names a Safari-family or Chromium-family browser.
 */
#include "activation/running_application_checks.h"

#include "app/values/settings_keys.h"
#include "platform/bundle.h"

namespace quillop {

bool isDisabled(const RunningApplication& app, const SettingsKeys& settings) {
    if (!app.bundleURL) return false;
    auto bundle = Bundle::open(app.bundleURL->path());
    if (!bundle) return false;
    // The path looked up is the one the opened bundle reports, not app.bundleURL's own path, and
    // it must match a stored entry byte for byte.
    return settings.disabledBundlePaths().get().count(bundle->path().string()) != 0;
}

bool isSafari(const RunningApplication& app) {
    if (!app.bundleIdentifier) return false;
    return *app.bundleIdentifier == "com.apple.Safari" ||
           *app.bundleIdentifier == "com.apple.SafariTechnologyPreview";
}

bool isChromiumBrowser(const RunningApplication& app) {
    if (!app.bundleIdentifier) return false;
    // A linear scan over the list; any exact match returns at once.
    for (std::string_view identifier : chromiumBrowserBundleIdentifiers) {
        if (*app.bundleIdentifier == identifier) return true;
    }
    return false;
}

}  // namespace quillop
