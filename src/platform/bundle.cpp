/*
 * Opens bundles from disk and answers lookups against their information dictionary. open() accepts
 * a directory, whose Contents/Info.plist becomes the dictionary, or a Linux desktop entry file,
 * from which desktopEntryInfo builds a dictionary with the same keys; either way it keeps a
 * normalised absolute path. containingExecutable() climbs from the running executable to its
 * bundle and opens that. The lookups read the stored dictionary, and pathForResource searches
 * under the stored path.
 */
#include "platform/bundle.h"

#include <fstream>
#include <string_view>

#include "platform/property_list.h"

namespace quillop {

namespace fs = std::filesystem;

namespace {

// A desktop entry's string value with its escapes (\s, \n, \t, \r, \\) undone.
std::string unescapeDesktopValue(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A trailing backslash has nothing after it to escape, so it is kept as an ordinary
        // character.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                text += ' ';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            // Any other escaped character stands for itself, which is how a doubled backslash
            // becomes one.
            default:
                text += value[i];
                break;
        }
    }
    return text;
}

// What a desktop entry says of its application, in the keys an Info.plist would use: its
// unlocalised Name as the bundle name and its desktop-file ID as the identifier.
PropertyValue::Dictionary desktopEntryInfo(const fs::path& path) {
    PropertyValue::Dictionary info;
    // The identifier is the file name without ".desktop", so "org.x.Y.desktop" gives "org.x.Y"; it
    // is set even when the file cannot be read.
    info.emplace("CFBundleIdentifier", PropertyValue(path.stem().string()));
    std::ifstream file(path);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(file, line)) {
        if (line.starts_with('[')) {
            // Only keys in the [Desktop Entry] group count; any later group header switches
            // matching off again.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        // Localised keys such as "Name[de]=" do not match, and the first plain Name line ends the
        // read.
        if (inMainGroup && line.starts_with("Name=")) {
            info.emplace("CFBundleName",
                         PropertyValue(unescapeDesktopValue(std::string_view(line).substr(5))));
            break;
        }
    }
    return info;
}

}  // namespace

Bundle::Bundle(fs::path path, std::optional<PropertyValue::Dictionary> info)
    : path_(std::move(path)), info_(std::move(info)) {}

std::optional<Bundle> Bundle::open(const fs::path& path) {
    std::error_code error;
    // On Linux a desktop entry stands for an application's bundle.
    const bool desktopEntry = path.extension() == ".desktop" && fs::is_regular_file(path, error);
    if (!desktopEntry && !fs::is_directory(path, error)) return std::nullopt;
    std::optional<PropertyValue::Dictionary> info;
    if (desktopEntry) {
        info = desktopEntryInfo(path);
    } else if (auto root = readPropertyListFile(path / "Contents" / "Info.plist")) {
        if (auto dictionary = root->as<PropertyValue::Dictionary>()) info = *dictionary;
    }
    fs::path normal = fs::absolute(path, error).lexically_normal();
    // "X.app/" names the same bundle as "X.app"; its path must still end with ".app".
    if (normal.filename().empty() && normal != normal.root_path()) normal = normal.parent_path();
    return Bundle(std::move(normal), std::move(info));
}

std::optional<Bundle> Bundle::containingExecutable() {
    std::error_code error;
    // The /proc/self/exe link names the running binary; when it cannot be read there is no bundle.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const fs::path macos = executable.parent_path();
    const fs::path contents = macos.parent_path();
    // E.g. /opt/Q.app/Contents/MacOS/quillop passes both checks and opens /opt/Q.app.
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
    // An empty ext makes name the whole file name: ("icon", "png") looks for icon.png, ("icon",
    // "") for icon.
    fs::path file = path_ / "Contents" / "Resources" / (ext.empty() ? name : name + "." + ext);
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

}  // namespace quillop
