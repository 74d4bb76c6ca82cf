#pragma once

#include <array>
#include <string_view>

#include "platform/running_application.h"

namespace quillop {

class SettingsKeys;

// Bundle identifiers of the Chromium family of browsers, compared exactly.
inline constexpr std::array<std::string_view, 12> chromiumBrowserBundleIdentifiers = {
    "com.google.Chrome",          "com.google.Chrome.canary",   "com.google.Chrome.beta",
    "com.google.Chrome.dev",      "com.brave.Browser",          "com.brave.Browser.beta",
    "com.brave.Browser.nightly",  "company.thebrowser.Browser", "com.microsoft.edgemac",
    "com.microsoft.edgemac.Beta", "com.microsoft.edgemac.Dev",  "com.microsoft.edgemac.Canary",
};

// Whether the trigger is switched off for `app`: its bundle opens and its path is one of
// "disabled-bundle-paths" (exact, case-sensitive). An application without a bundle, or whose
// bundle cannot be opened, is not disabled. Safe from any thread.
bool isDisabled(const RunningApplication& app, const SettingsKeys& settings);

// Whether `app` is a browser of the Safari family ("com.apple.Safari",
// "com.apple.SafariTechnologyPreview"); false without a bundle identifier.
bool isSafari(const RunningApplication& app);

// Whether `app`'s bundle identifier is one of chromiumBrowserBundleIdentifiers.
bool isChromiumBrowser(const RunningApplication& app);

}  // namespace quillop
