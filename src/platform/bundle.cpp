#include "platform/bundle.h"

#include "platform/property_list.h"

namespace quillop {

namespace fs = std::filesystem;

Bundle::Bundle(fs::path path, std::optional<PropertyValue::Dictionary> info)
    : path_(std::move(path)), info_(std::move(info)) {}

std::optional<Bundle> Bundle::open(const fs::path& path) {
    std::error_code error;
    // On Linux a desktop entry stands for an application's bundle.
    const bool desktopEntry = path.extension() == ".desktop" && fs::is_regular_file(path, error);
    if (!desktopEntry && !fs::is_directory(path, error)) return std::nullopt;
    std::optional<PropertyValue::Dictionary> info;
    if (auto root = readPropertyListFile(path / "Contents" / "Info.plist")) {
        if (auto dictionary = root->as<PropertyValue::Dictionary>()) info = *dictionary;
    }
    fs::path normal = fs::absolute(path, error).lexically_normal();
    // "X.app/" names the same bundle as "X.app"; its path must still end with ".app".
    if (normal.filename().empty() && normal != normal.root_path()) normal = normal.parent_path();
    return Bundle(std::move(normal), std::move(info));
}

std::optional<Bundle> Bundle::containingExecutable() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const fs::path macos = executable.parent_path();
    const fs::path contents = macos.parent_path();
    if (macos.filename() != "MacOS" || contents.filename() != "Contents") return std::nullopt;
    return open(contents.parent_path());
}

const PropertyValue* Bundle::infoValue(const std::string& key) const {
    if (!info_) return nullptr;
    auto found = info_->find(key);
    return found == info_->end() ? nullptr : &found->second;
}

const PropertyValue* Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    return infoValue(key);
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    const PropertyValue* value = infoValue("CFBundleIdentifier");
    if (!value || !value->as<std::string>()) return std::nullopt;
    return *value->as<std::string>();
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name,
                                                const std::string& ext) const {
    fs::path file = path_ / "Contents" / "Resources" / (ext.empty() ? name : name + "." + ext);
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

}  // namespace quillop
