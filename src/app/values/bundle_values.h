#pragma once

#include <optional>
#include <string>

#include "platform/bundle.h"

namespace quillop {

// "CFBundleName" of the raw information dictionary. Only asked of Quillop's own bundle, which
// always has it; empty when it is missing or not text.
std::string appName(const Bundle& bundle);
// "CFBundleShortVersionString" through the bundle's localised key lookup; empty when it is
// missing or not text.
std::string appVersion(const Bundle& bundle);
// "CFBundleName" of the raw information dictionary; no value when the bundle has no information
// dictionary or the key is missing or not text.
std::optional<std::string> appNameIfPresent(const Bundle& bundle);

// The bundle identifier the build was configured with (the QUILLOP_BUNDLE_IDENTIFIER cache
// value).
const std::string& configuredBundleIdentifier();
// The main bundle's "CFBundleIdentifier" when it has one, else the configured identifier.
std::string applicationBundleIdentifier(const std::optional<Bundle>& mainBundle);

}  // namespace quillop
