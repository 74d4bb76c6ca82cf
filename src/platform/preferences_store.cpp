#include "platform/preferences_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/background_queue.h"
#include "platform/log.h"
#include "platform/property_list.h"

namespace quillop {

namespace fs = std::filesystem;

namespace {

// Holds an advisory lock on a directory, so that the stores of several processes read, change
// and replace a file in it one after another.
class DirectoryLock {
  public:
    DirectoryLock() = default;
    ~DirectoryLock() { release(); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Locks `directory`, letting go of the one held before; false when it cannot be locked.
    bool lock(const fs::path& directory) {
        release();
        fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return false;
        int result;
        while ((result = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (result != 0) release();
        return fd_ >= 0;
    }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// Writes `contents` to a new file beside `file` and waits until it is on disk, so that the
// rename that follows can never leave an empty preference file behind after a power loss. The
// name is fresh and created exclusively: whatever already lies under a name, a link planted
// there included, is never opened. The new file's path, or none when it could not be written.
std::optional<fs::path> writeTemporaryBeside(const fs::path& file, const std::string& contents) {
    std::string name = file.string() + ".tmp.XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    bool ok = true;
    for (std::size_t written = 0; ok && written < contents.size();) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(name.c_str());
        return std::nullopt;
    }
    return fs::path(name);
}

// Renames `file` to the first of "<file>.corrupt", "<file>.corrupt.2", ... that does not exist;
// there is always one.
bool moveAsideUnderFreeName(const fs::path& file) {
    for (std::uintmax_t n = 1;; ++n) {
        fs::path aside = file;
        aside += n == 1 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno == EINVAL) {
            // No atomic no-replace rename on this file system: a hard link fails as well when
            // the name is taken, and the write that follows replaces the file.
            if (::link(file.c_str(), aside.c_str()) == 0) return true;
        }
        if (errno != EEXIST) return false;
    }
}

// The file that the links from `file` finally name, or `file` itself. Bounded like the system's
// own resolution, so that a loop of links ends.
constexpr int maxLinkHops = 40;
fs::path finalTarget(const fs::path& file) {
    fs::path path = file;
    std::error_code error;
    for (int hops = 0; hops < maxLinkHops && fs::is_symlink(fs::symlink_status(path, error));
         ++hops) {
        const fs::path next = fs::read_symlink(path, error);
        if (error) break;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

// Takes `lock` on the directory of the file that `file` finally names and returns that file.
// The links are followed again under the lock, so that a link another writer made while holding
// it is followed rather than replaced by a file. No value when no lock could be taken.
std::optional<fs::path> lockFinalTarget(const fs::path& file, DirectoryLock& lock) {
    fs::path target = finalTarget(file);
    for (int attempt = 0; attempt < maxLinkHops; ++attempt) {
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        if (!lock.lock(target.parent_path())) return std::nullopt;
        fs::path again = finalTarget(file);
        if (again == target) return target;
        target = std::move(again);
    }
    lock.release();
    return std::nullopt;
}

// Relative to the working directory of the moment the store opens: the directory to lock must
// be known, and a later change of directory must not move the file.
fs::path absoluteOrAsGiven(fs::path file) {
    std::error_code error;
    fs::path absolute = fs::absolute(file, error);
    return error ? file : absolute;
}

bool sameTime(const std::timespec& a, const std::timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool PreferencesStore::FileStamp::operator==(const FileStamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && sameTime(modified, other.modified) &&
           sameTime(changed, other.changed);
}

PreferencesStore::PreferencesStore(fs::path file) : file_(absoluteOrAsGiven(std::move(file))) {
    adoptLocked(read(finalTarget(file_)));
}

PreferencesStore::~PreferencesStore() {
    if (watchTimer_) watchTimer_->invalidate();
    lifetime_->alive = false;
    // A background write under way ends before the store does; a queued one finds it gone.
    { std::lock_guard running(lifetime_->running); }
    std::unique_lock lock(mutex_);
    if (!writeQueue_) return;
    lock.unlock();
    // Without notifying: whoever observes may be gone already.
    writePending();
}

fs::path PreferencesStore::defaultFile(const std::string& bundleIdentifier) {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".config";
    } else {
        base = fs::current_path() / ".config";
    }
    return base / (bundleIdentifier + ".plist");
}

fs::path PreferencesStore::applicationFile(const std::string& bundleIdentifier) {
    if (const char* file = std::getenv("QUILLOP_PREFERENCES_FILE"); file && *file) return file;
    return defaultFile(bundleIdentifier);
}

std::unique_ptr<PreferencesStore> PreferencesStore::openApplicationStore(
    const std::string& bundleIdentifier) {
    return std::make_unique<PreferencesStore>(applicationFile(bundleIdentifier));
}

void PreferencesStore::registerDefault(const std::string& key, PropertyValue value) {
    std::lock_guard lock(mutex_);
    registered_[key] = std::move(value);
}

std::optional<PropertyValue> PreferencesStore::object(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto found = stored_.find(key); found != stored_.end()) return found->second;
    if (auto found = registered_.find(key); found != registered_.end()) return found->second;
    return std::nullopt;
}

std::optional<PropertyValue> PreferencesStore::storedObject(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto found = stored_.find(key); found != stored_.end()) return found->second;
    return std::nullopt;
}

std::vector<std::string> PreferencesStore::storedKeys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored_) keys.push_back(key);
    return keys;
}

bool PreferencesStore::set(const std::string& key, PropertyValue value) {
    if (!isXmlPropertyListWritable(PropertyValue(PropertyValue::Dictionary{{key, value}}))) {
        return false;
    }
    return update(key, std::move(value));
}

bool PreferencesStore::remove(const std::string& key) { return update(key, std::nullopt); }

void PreferencesStore::writeInBackground(BackgroundQueue& queue, RunLoop& mainRunLoop, Log& log) {
    std::lock_guard lock(mutex_);
    writeQueue_ = &queue;
    writeRunLoop_ = &mainRunLoop;
    writeLog_ = &log;
}

bool PreferencesStore::setInBackground(const std::string& key, PropertyValue value) {
    if (!isXmlPropertyListWritable(PropertyValue(PropertyValue::Dictionary{{key, value}}))) {
        return false;
    }
    std::unique_lock lock(mutex_);
    if (!writeQueue_) {
        lock.unlock();
        return update(key, std::move(value));
    }
    changeLocked(key, std::move(value));
    // One write at a time: a change made meanwhile goes with the write under way or with the
    // one that write starts next.
    if (!backgroundWriteQueued_) {
        backgroundWriteQueued_ = true;
        writeQueue_->async([this, lifetime = lifetime_] {
            std::lock_guard running(lifetime->running);
            if (lifetime->alive) runBackgroundWrites();
        });
    }
    lock.unlock();
    notify({key});
    return true;
}

bool PreferencesStore::finishWrites() {
    WriteResult result = writePending();
    notify(result.changed);
    if (result.written) return true;
    std::lock_guard lock(mutex_);
    return pending_.empty();
}

void PreferencesStore::runBackgroundWrites() {
    for (;;) {
        WriteResult result = writePending();
        if (!result.changed.empty()) {
            writeRunLoop_->post([this, lifetime = lifetime_, changed = std::move(result.changed)] {
                if (lifetime->alive) notify(changed);
            });
        }
        if (!result.written) {
            Logger(*writeLog_, "com.quillop.Quillop", "PreferencesStore")
                .error("Cannot write the preference file " + file_.string() +
                       "; the next change tries again");
        }
        std::lock_guard lock(mutex_);
        if (!result.written || pending_.empty()) {
            backgroundWriteQueued_ = false;
            return;
        }
    }
}

PreferencesStore::FileStamp PreferencesStore::stampOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return {true, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

PreferencesStore::Snapshot PreferencesStore::read(const fs::path& path) {
    Snapshot snapshot;
    // Stamped before reading: a change made while reading shows as a new stamp later.
    snapshot.stamp = stampOf(path);
    std::error_code error;
    if (!snapshot.stamp.exists && !fs::exists(fs::symlink_status(path, error))) return snapshot;
    auto root = readPropertyListFile(path);
    if (auto dictionary = root ? root->as<PropertyValue::Dictionary>() : nullptr) {
        snapshot.state = FileState::readable;
        snapshot.values = std::move(*dictionary);
    } else {
        snapshot.state = FileState::unreadable;
    }
    return snapshot;
}

std::vector<std::string> PreferencesStore::adoptLocked(Snapshot snapshot) {
    stamp_ = snapshot.stamp;
    if (snapshot.state == FileState::unreadable) return {};
    // What this process changed holds until its write replaces the file; it is no change made
    // elsewhere.
    for (const auto& [key, change] : pending_) {
        if (change.value) {
            snapshot.values.insert_or_assign(key, *change.value);
        } else {
            snapshot.values.erase(key);
        }
    }
    std::vector<std::string> changed;
    for (const auto& [key, value] : stored_) {
        auto found = snapshot.values.find(key);
        if (found == snapshot.values.end() || !(found->second == value)) changed.push_back(key);
    }
    for (const auto& [key, value] : snapshot.values) {
        if (!stored_.contains(key)) changed.push_back(key);
    }
    stored_ = std::move(snapshot.values);
    return changed;
}

void PreferencesStore::changeLocked(const std::string& key, std::optional<PropertyValue> value) {
    if (value) {
        stored_.insert_or_assign(key, *value);
    } else {
        stored_.erase(key);
    }
    pending_.insert_or_assign(key, PendingChange{std::move(value), ++nextSequence_});
}

bool PreferencesStore::update(const std::string& key, std::optional<PropertyValue> value) {
    {
        std::lock_guard lock(mutex_);
        changeLocked(key, std::move(value));
    }
    WriteResult result = writePending();
    std::vector<std::string>& changed = result.changed;
    if (std::find(changed.begin(), changed.end(), key) == changed.end()) changed.push_back(key);
    notify(changed);
    return result.written;
}

PreferencesStore::WriteResult PreferencesStore::writePending() {
    std::lock_guard writing(writeMutex_);
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return {true, {}};
    }
    // Unlocked, the file could change between the read and the rename: nothing is written.
    DirectoryLock directoryLock;
    const std::optional<fs::path> file = lockFinalTarget(file_, directoryLock);
    if (!file) return {};
    // The file is read and written outside `mutex_`, so that reads of values never wait for
    // the disk.
    Snapshot current = read(*file);
    const bool unreadable = current.state == FileState::unreadable;
    WriteResult result;
    PropertyValue::Dictionary values;
    std::map<std::string, std::uint64_t> written;
    {
        std::lock_guard lock(mutex_);
        result.changed = adoptLocked(std::move(current));
        values = stored_;
        for (const auto& [key, change] : pending_) written.emplace(key, change.sequence);
    }
    if (!replaceFile(*file, values, unreadable)) return result;
    const FileStamp stamp = stampOf(*file);
    std::lock_guard lock(mutex_);
    stamp_ = stamp;
    // A key changed again meanwhile stays pending for the next write.
    for (const auto& [key, sequence] : written) {
        if (auto found = pending_.find(key); found != pending_.end()) {
            if (found->second.sequence == sequence) pending_.erase(found);
        }
    }
    result.written = true;
    return result;
}

bool PreferencesStore::replaceFile(const fs::path& file, const PropertyValue::Dictionary& values,
                                   bool moveAside) {
    // Never overwrite what could not be kept.
    if (moveAside && !moveAsideUnderFreeName(file)) return false;
    const auto temporary =
        writeTemporaryBeside(file, serializePropertyListXml(PropertyValue(values)));
    if (!temporary) return false;
    std::error_code error;
    fs::rename(*temporary, file, error);
    if (error) {
        fs::remove(*temporary, error);
        return false;
    }
    return true;
}

void PreferencesStore::watch(RunLoop& runLoop) {
    if (watchTimer_) watchTimer_->invalidate();
    watchTimer_ = runLoop.scheduleRepeating(watchInterval, [this] { reload(); });
}

void PreferencesStore::reload() {
    std::vector<std::string> changed;
    {
        std::lock_guard lock(mutex_);
        const fs::path file = finalTarget(file_);
        if (stampOf(file) == stamp_) return;
        changed = adoptLocked(read(file));
    }
    notify(changed);
}

std::unique_ptr<Subscription> PreferencesStore::observe(const std::string& key, Observer observer) {
    std::lock_guard lock(observersMutex_);
    const std::uint64_t id = nextObserver_++;
    observers_.emplace(id, std::make_pair(key, std::make_shared<Observer>(std::move(observer))));
    return std::make_unique<Subscription>([this, id] {
        std::lock_guard lock(observersMutex_);
        observers_.erase(id);
    });
}

void PreferencesStore::notify(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        std::vector<std::shared_ptr<Observer>> toCall;
        {
            std::lock_guard lock(observersMutex_);
            for (const auto& [id, entry] : observers_) {
                if (entry.first == key) toCall.push_back(entry.second);
            }
        }
        if (toCall.empty()) continue;
        const auto value = object(key);
        for (const auto& observer : toCall) (*observer)(value);
    }
}

}  // namespace quillop
