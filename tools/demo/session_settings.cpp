/*
 * Stores one `set KEY VALUE...` step through the SettingsKeys accessor its key names, after
 * checking that the values fit that key. The first word is the key and the rest are its values.
 * Booleans and text take exactly one value. Control size and skin tone take one raw value that
 * must convert. The recently used list and websites take any number of values, and application
 * names are turned into bundle paths through `bundlePathOf`. The result is the message for a step
 * that cannot be stored, or no value once it is stored.
 */
#include "session_settings.h"

#include <set>
#include <vector>

namespace quillop::demo {

std::optional<std::string> applySetting(const SettingsKeys& keys, const Step& step,
                                        const BundlePathOf& bundlePathOf) {
    // The step holds at least its key word; every word after it is a value.
    const std::string& key = step.words[0];
    const std::vector<std::string> values(step.words.begin() + 1, step.words.end());
    // Gives the only value, and no value when there are none or several, so "set trigger-key a b"
    // is refused like "set trigger-key".
    auto single = [&]() -> std::optional<std::string> {
        if (values.size() != 1) return std::nullopt;
        return values[0];
    };
    auto boolean = [&](const DefaultsKey<bool>& target) -> std::optional<std::string> {
        // A missing value compares unequal to both words, so a wrong count gets the same message
        // as a wrong word; past this check single() always holds a value.
        if (single() != "true" && single() != "false") return key + " is true or false";
        target.set(*single() == "true");
        return std::nullopt;
    };
    if (key == "is-debug-mode") return boolean(keys.isDebugMode());
    if (key == "check-for-updates-automatically")
        return boolean(keys.checkForUpdatesAutomatically());
    if (key == "show-menubar-icon") return boolean(keys.showMenubarIcon());
    if (key == "is-grid") return boolean(keys.isGrid());
    if (key == "trigger-key") {
        if (!single()) return "trigger-key takes one text";
        keys.triggerKey().set(*single());
    } else if (key == "control-size") {
        const auto size = single() ? emojiControlSizeFromRawValue(*single()) : std::nullopt;
        if (!size) return "control-size is Small, Regular or Large";
        keys.controlSize().set(*size);
    } else if (key == "skin-tone") {
        const auto tone = single() ? skinToneFromRawValue(*single()) : std::nullopt;
        if (!tone) return "skin-tone takes a raw value such as \"medium skin tone\"";
        keys.skinTone().set(*tone);
    } else if (key == "recently-used-group-base-codepoints") {
        keys.recentlyUsedGroupBaseCodepoints().set(values);
    } else if (key == "disabled-bundle-paths") {
        // Each name must belong to a running application. The first one that does not rejects the
        // whole step before anything is stored, and the set drops a name given twice.
        std::set<std::string> paths;
        for (const std::string& name : values) {
            const auto path = bundlePathOf(name);
            if (!path) return name + " is not running";
            paths.insert(path->string());
        }
        keys.disabledBundlePaths().set(paths);
    } else if (key == "disabled-websites") {
        std::vector<ExceptionalWebsite> websites;
        // Entries are stored as written, with no check of their form.
        for (const std::string& entry : values)
            websites.push_back(ExceptionalWebsite{.entry = entry});
        keys.disabledWebsites().set(websites);
    } else {
        // An unknown key stores nothing.
        return "no settings key \"" + key + "\"";
    }
    return std::nullopt;
}

}  // namespace quillop::demo
