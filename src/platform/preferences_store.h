#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/property_value.h"
#include "platform/subscription.h"

namespace quillop {

// The user-defaults database: a property-list file holding a dictionary of the values that were
// written, and an in-memory registration domain of defaults that is never written. Safe from any
// thread.
class PreferencesStore {
  public:
    // Opens the database stored at `file`. A file that exists but is not a readable
    // property-list dictionary reads as empty and is moved aside to "<file>.corrupt" before the
    // first write replaces it.
    explicit PreferencesStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME/<bundleIdentifier>.plist, with ~/.config when XDG_CONFIG_HOME is unset.
    static std::filesystem::path defaultFile(const std::string& bundleIdentifier);
    // The application's database: $QUILLOP_PREFERENCES_FILE when set and not empty, else
    // defaultFile(bundleIdentifier).
    static std::filesystem::path applicationFile(const std::string& bundleIdentifier);
    static std::unique_ptr<PreferencesStore> openApplicationStore(
        const std::string& bundleIdentifier);

    const std::filesystem::path& file() const { return file_; }

    // Registers the default for `key` in memory only.
    void registerDefault(const std::string& key, PropertyValue value);
    // The stored value, else the registered default, else no value.
    std::optional<PropertyValue> object(const std::string& key) const;
    // Only the stored value.
    std::optional<PropertyValue> storedObject(const std::string& key) const;
    std::vector<std::string> storedKeys() const;

    // Stores `value` and rewrites the file atomically (temporary file, then rename). The value
    // holds for this process either way; false when the file could not be written.
    bool set(const std::string& key, PropertyValue value);
    // Removes the stored value, bringing back the registered default; false as for set().
    bool remove(const std::string& key);

    // Calls `observer` after each later set() or remove() of `key`, on the writing thread, with
    // the value a read then gives.
    using Observer = std::function<void(const std::optional<PropertyValue>&)>;
    [[nodiscard]] std::unique_ptr<Subscription> observe(const std::string& key, Observer observer);

  private:
    bool writeLocked();
    void notify(const std::string& key);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    PropertyValue::Dictionary stored_;
    PropertyValue::Dictionary registered_;
    bool moveAsideBeforeWrite_ = false;

    std::mutex observersMutex_;
    std::uint64_t nextObserver_ = 0;
    std::map<std::uint64_t, std::pair<std::string, std::shared_ptr<Observer>>> observers_;
};

}  // namespace quillop
