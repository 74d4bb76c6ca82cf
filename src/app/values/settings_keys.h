/*
 * Declares the ten settings keys with their names and defaults, each in a lazy holder that builds
 * the key on first access under std::call_once. A holder copies its name and default at
 * construction. It keeps the key in a mutable optional, so const accessors can fill it, and hands
 * the key out by reference.
 */
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/values/emoji_control_size.h"
#include "app/values/exceptional_website.h"
#include "catalogue/skin_tone.h"
#include "platform/defaults_key.h"

namespace quillop {

// The ten settings of Quillop. Each key is created, and its default registered, on its first
// use. Safe from any thread.
class SettingsKeys {
  public:
    explicit SettingsKeys(PreferencesStore& store);

    const DefaultsKey<bool>& isDebugMode() const;
    const DefaultsKey<std::vector<std::string>>& recentlyUsedGroupBaseCodepoints() const;
    const DefaultsKey<bool>& checkForUpdatesAutomatically() const;
    const DefaultsKey<bool>& showMenubarIcon() const;
    const DefaultsKey<std::string>& triggerKey() const;
    const DefaultsKey<bool>& isGrid() const;
    const DefaultsKey<EmojiControlSize>& controlSize() const;
    const DefaultsKey<SkinTone>& skinTone() const;
    const DefaultsKey<std::set<std::string>>& disabledBundlePaths() const;
    const DefaultsKey<std::vector<ExceptionalWebsite>>& disabledWebsites() const;

    PreferencesStore& store() const { return store_; }

  private:
    template <class T>
    class LazyKey {
      public:
        LazyKey(std::string name, T defaultValue)
            : name_(std::move(name)), default_(std::move(defaultValue)) {}
        const DefaultsKey<T>& get(PreferencesStore& store) const {
            // Concurrent first calls build the key exactly once; if the construction throws, the
            // flag stays unset and the next call tries again.
            std::call_once(once_, [&] { key_.emplace(store, name_, default_); });
            return *key_;
        }

      private:
        std::string name_;
        T default_;
        mutable std::once_flag once_;
        mutable std::optional<DefaultsKey<T>> key_;
    };

    // Held by reference, so the store must outlive this object.
    PreferencesStore& store_;
    LazyKey<bool> isDebugMode_{"is-debug-mode", false};
    LazyKey<std::vector<std::string>> recentlyUsed_{"recently-used-group-base-codepoints", {}};
    LazyKey<bool> checkForUpdates_{"check-for-updates-automatically", true};
    LazyKey<bool> showMenubarIcon_{"show-menubar-icon", true};
    // The default trigger is a single backslash; the literal escapes it.
    LazyKey<std::string> triggerKey_{"trigger-key", "\\"};
    LazyKey<bool> isGrid_{"is-grid", false};
    LazyKey<EmojiControlSize> controlSize_{"control-size", EmojiControlSize::regular};
    LazyKey<SkinTone> skinTone_{"skin-tone", SkinTone::standard};
    LazyKey<std::set<std::string>> disabledBundlePaths_{"disabled-bundle-paths", {}};
    LazyKey<std::vector<ExceptionalWebsite>> disabledWebsites_{"disabled-websites", {}};
};

}  // namespace quillop
