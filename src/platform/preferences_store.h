#pragma once

#include <sys/types.h>

#include <atomic>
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

class BackgroundQueue;
class Log;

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
    // Finishes the writes still to do; call on the main thread when writing in the background.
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

    // From now on the writes of setInBackground() run on `queue`, one after another, each
    // reading the file again and writing every value this process changed since the last
    // write; the changes other processes made that such a write finds are reported on
    // `mainRunLoop`; a write that fails is logged to `log` at error level and tried again with
    // the next write. Call on the main thread, before the writes it is meant for; the three
    // must outlive the store.
    void writeInBackground(BackgroundQueue& queue, RunLoop& mainRunLoop, Log& log);
    // Like set(), but only the value this process reads changes now, and its observers are
    // called at once; the file is written later, in the background (at once, as by set(), when
    // writeInBackground() was never called). A value no property-list file can hold is refused:
    // false, and nothing changes.
    bool setInBackground(const std::string& key, PropertyValue value);
    // Writes what setInBackground() has not written yet, after the background write under way;
    // true when nothing is left unwritten. The destructor does it too. Call on the main thread.
    bool finishWrites();

    // Looks at the file every watchInterval seconds on `runLoop`; when another process changed
    // it, takes its values and calls the observers of each key whose value changed, on the main
    // thread. An unreadable file changes nothing until it is written. Call on the main thread.
    void watch(RunLoop& runLoop);

    // Calls `observer` after each later change of `key`'s value: by set(), remove() or
    // setInBackground() on the thread calling it, with the value a read then gives; by another
    // process when its write is noticed (by watch() or a background write, on the main thread,
    // or by the next set() or remove() on the thread making it).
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

    // A change this process made that the file may not hold yet.
    struct PendingChange {
        std::optional<PropertyValue> value;
        std::uint64_t sequence = 0;
    };
    struct WriteResult {
        bool written = false;
        // The keys whose value another process changed, as the write found them.
        std::vector<std::string> changed;
    };
    // Whether the store still exists, for work queued on other threads or the run loop.
    struct Lifetime {
        std::mutex running;
        std::atomic<bool> alive = true;
    };

    static FileStamp stampOf(const std::filesystem::path& path);
    static Snapshot read(const std::filesystem::path& path);
    // Takes the file's values, with the pending changes over them, when it is readable; the
    // keys whose stored value that changed.
    std::vector<std::string> adoptLocked(Snapshot snapshot);
    void changeLocked(const std::string& key, std::optional<PropertyValue> value);
    bool update(const std::string& key, std::optional<PropertyValue> value);
    // Reads the file and writes it with the pending changes; nothing when none is pending.
    WriteResult writePending();
    bool replaceFile(const std::filesystem::path& target, const PropertyValue::Dictionary& values,
                     bool moveAside);
    void runBackgroundWrites();
    void reload();
    void notify(const std::vector<std::string>& keys);

    std::filesystem::path file_;
    // Held for the whole of one write, so that this process writes the file one write at a time.
    std::mutex writeMutex_;
    mutable std::mutex mutex_;
    PropertyValue::Dictionary stored_;
    PropertyValue::Dictionary registered_;
    std::map<std::string, PendingChange> pending_;
    std::uint64_t nextSequence_ = 0;
    FileStamp stamp_;
    std::shared_ptr<Timer> watchTimer_;

    BackgroundQueue* writeQueue_ = nullptr;
    RunLoop* writeRunLoop_ = nullptr;
    Log* writeLog_ = nullptr;
    bool backgroundWriteQueued_ = false;
    std::shared_ptr<Lifetime> lifetime_ = std::make_shared<Lifetime>();

    std::mutex observersMutex_;
    std::uint64_t nextObserver_ = 0;
    std::map<std::uint64_t, std::pair<std::string, std::shared_ptr<Observer>>> observers_;
};

}  // namespace quillop
