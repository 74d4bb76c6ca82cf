#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/property_value.h"
#include "platform/run_loop.h"
#include "platform/subscription.h"

namespace quillop {

// The user-defaults database: a property-list file holding a dictionary of the values that were
// written, and an in-memory registration domain of defaults that is never written. Other
// processes may change the file at any time; a write keeps every value they wrote. Safe from
// any thread.
class PreferencesStore {
  public:
    // How often watch() looks at the file.
    static constexpr Seconds watchInterval = 0.5;

    // Opens the database stored at `file`, a relative name taken from the current directory
    // now. A file that exists but is not a readable property-list dictionary reads as empty and
    // is moved aside to "<file>.corrupt" (or, when that name is taken, the first free one of
    // "<file>.corrupt.2", ".3", ...) before a write replaces it. When `file` is a symbolic
    // link, its target is read and replaced and the link stays.
    explicit PreferencesStore(std::filesystem::path file);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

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

    // Reads the file again, stores `value` in it and rewrites it atomically (a temporary file
    // beside it, then a rename), all under a lock on its directory, so that values other
    // processes wrote meanwhile are kept. The value holds for this process either way; false
    // when the directory could not be locked or the file could not be written. A
    // value no property-list file can hold (see isXmlPropertyListWritable) is refused: false,
    // and nothing changes.
    bool set(const std::string& key, PropertyValue value);
    // Removes the stored value, bringing back the registered default; false as for set().
    bool remove(const std::string& key);

    // Looks at the file every watchInterval seconds on `runLoop`; when another process changed
    // it, takes its values and calls the observers of each key whose value changed, on the main
    // thread. An unreadable file changes nothing until it is written. Call on the main thread.
    void watch(RunLoop& runLoop);

    // Calls `observer` after each later change of `key`'s value: by set() or remove() on the
    // writing thread, with the value a read then gives; by another process when its write is
    // noticed (by watch(), or by the next set() or remove() on the thread making it).
    using Observer = std::function<void(const std::optional<PropertyValue>&)>;
    [[nodiscard]] std::unique_ptr<Subscription> observe(const std::string& key, Observer observer);

  private:
    // What identifies one version of the file: a write by anyone changes at least one of these.
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        std::timespec modified{};
        std::timespec changed{};
        bool operator==(const FileStamp& other) const;
    };
    enum class FileState { missing, unreadable, readable };
    struct Snapshot {
        FileState state = FileState::missing;
        PropertyValue::Dictionary values;
        FileStamp stamp;
    };

    static FileStamp stampOf(const std::filesystem::path& path);
    static Snapshot read(const std::filesystem::path& path);
    // Takes the file's values when it is readable; the keys whose stored value that changed.
    std::vector<std::string> adoptLocked(Snapshot snapshot);
    bool update(const std::string& key, std::optional<PropertyValue> value);
    bool writeLocked(const std::filesystem::path& target, bool moveAside);
    void reload();
    void notify(const std::vector<std::string>& keys);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    PropertyValue::Dictionary stored_;
    PropertyValue::Dictionary registered_;
    FileStamp stamp_;
    std::shared_ptr<Timer> watchTimer_;

    std::mutex observersMutex_;
    std::uint64_t nextObserver_ = 0;
    std::map<std::uint64_t, std::pair<std::string, std::shared_ptr<Observer>>> observers_;
};

}  // namespace quillop
