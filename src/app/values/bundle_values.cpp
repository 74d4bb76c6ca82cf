/*
 * Reads string entries from a bundle's information dictionary through the bundle's two lookups.
 * Also chooses the application's identifier, taking it from the main bundle and falling back to
 * the value fixed at build time.
 */
#include "app/values/bundle_values.h"

namespace quillop {

namespace {

std::optional<std::string> text(const PropertyValue* value) {
    if (!value) return std::nullopt;
    if (const auto* string = value->as<std::string>()) return *string;
    return std::nullopt;
}

}  // namespace

std::string appName(const Bundle& bundle) { return appNameIfPresent(bundle).value_or(""); }

std::string appVersion(const Bundle& bundle) {
    return text(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString")).value_or("");
}

std::optional<std::string> appNameIfPresent(const Bundle& bundle) {
    return text(bundle.infoValue("CFBundleName"));
}

const std::string& configuredBundleIdentifier() {
    // Built once, on the first call, from the compile-time definition.
    static const std::string identifier = QUILLOP_BUNDLE_IDENTIFIER;
    return identifier;
}

std::string applicationBundleIdentifier(const std::optional<Bundle>& mainBundle) {
    if (mainBundle) {
        if (auto identifier = mainBundle->bundleIdentifier()) return *identifier;
    }
    return configuredBundleIdentifier();
}

}  // namespace quillop
