#include "platform/preferences_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/property_list.h"

namespace quillop {

namespace fs = std::filesystem;

PreferencesStore::PreferencesStore(fs::path file) : file_(std::move(file)) {
    std::error_code error;
    if (!fs::exists(file_, error)) return;
    auto root = readPropertyListFile(file_);
    if (root && root->as<PropertyValue::Dictionary>()) {
        stored_ = *root->as<PropertyValue::Dictionary>();
    } else {
        moveAsideBeforeWrite_ = true;
    }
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
    bool written;
    {
        std::lock_guard lock(mutex_);
        stored_[key] = std::move(value);
        written = writeLocked();
    }
    notify(key);
    return written;
}

bool PreferencesStore::remove(const std::string& key) {
    bool written;
    {
        std::lock_guard lock(mutex_);
        stored_.erase(key);
        written = writeLocked();
    }
    notify(key);
    return written;
}

namespace {

// Writes `contents` to a new file and waits until it is on disk, so that the rename that follows
// can never leave an empty preference file behind after a power loss.
bool writeDurably(const fs::path& path, const std::string& contents) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t written = 0; ok && written < contents.size();) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

bool PreferencesStore::writeLocked() {
    std::error_code error;
    fs::create_directories(file_.parent_path(), error);
    if (moveAsideBeforeWrite_) {
        fs::path aside = file_;
        aside += ".corrupt";
        fs::rename(file_, aside, error);
        if (error && fs::exists(file_)) return false;  // never overwrite what could not be kept
        moveAsideBeforeWrite_ = false;
    }
    fs::path temporary = file_;
    temporary += ".tmp." + std::to_string(getpid());
    if (!writeDurably(temporary, serializePropertyListXml(PropertyValue(stored_)))) {
        fs::remove(temporary, error);
        return false;
    }
    fs::rename(temporary, file_, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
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

void PreferencesStore::notify(const std::string& key) {
    std::vector<std::shared_ptr<Observer>> toCall;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& [id, entry] : observers_) {
            if (entry.first == key) toCall.push_back(entry.second);
        }
    }
    const auto value = object(key);
    for (const auto& observer : toCall) (*observer)(value);
}

}  // namespace quillop
