/*
 * Each accessor hands the shared store to its lazy holder. The holder creates the key on the first
 * call from any thread and returns that same object on every later call. The returned references
 * stay valid for as long as this object lives.
 */
#include "app/values/settings_keys.h"

namespace quillop {

SettingsKeys::SettingsKeys(PreferencesStore& store) : store_(store) {}

const DefaultsKey<bool>& SettingsKeys::isDebugMode() const { return isDebugMode_.get(store_); }
const DefaultsKey<std::vector<std::string>>& SettingsKeys::recentlyUsedGroupBaseCodepoints() const {
    return recentlyUsed_.get(store_);
}
const DefaultsKey<bool>& SettingsKeys::checkForUpdatesAutomatically() const {
    return checkForUpdates_.get(store_);
}
const DefaultsKey<bool>& SettingsKeys::showMenubarIcon() const {
    return showMenubarIcon_.get(store_);
}
const DefaultsKey<std::string>& SettingsKeys::triggerKey() const { return triggerKey_.get(store_); }
const DefaultsKey<bool>& SettingsKeys::isGrid() const { return isGrid_.get(store_); }
const DefaultsKey<EmojiControlSize>& SettingsKeys::controlSize() const {
    return controlSize_.get(store_);
}
const DefaultsKey<SkinTone>& SettingsKeys::skinTone() const { return skinTone_.get(store_); }
const DefaultsKey<std::set<std::string>>& SettingsKeys::disabledBundlePaths() const {
    return disabledBundlePaths_.get(store_);
}
const DefaultsKey<std::vector<ExceptionalWebsite>>& SettingsKeys::disabledWebsites() const {
    return disabledWebsites_.get(store_);
}

}  // namespace quillop
