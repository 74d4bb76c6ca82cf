/*
 * Stands in for application bundles by finding and reading freedesktop desktop entries.
 * installedDesktopEntries walks the applications folder of each XDG data directory in order,
 * builds each ID from the file's relative path and keeps only the first file per ID.
 * readDesktopEntry parses those files, reading only the [Desktop Entry] group and preferring a
 * Name localised for LANG. matchDesktopEntry chooses an entry for a window by application ID,
 * WM_CLASS or executable name, and iconFile resolves an Icon value to a file.
 */
#include "platform/x11/desktop_entries.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

namespace quillop {

namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 127; only ASCII letters
// change.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A null or empty `value` falls back to `fallback`; empty segments such as the middle of "a::b"
// are dropped.
std::vector<std::filesystem::path> split(const char* value, const char* fallback) {
    std::vector<std::filesystem::path> paths;
    std::stringstream stream(value && *value ? value : fallback);
    std::string part;
    while (std::getline(stream, part, ':')) {
        if (!part.empty()) paths.emplace_back(part);
    }
    return paths;
}

// The user's directory comes first, which gives its entries precedence. With neither XDG_DATA_HOME
// nor HOME set, only the system directories remain.
std::vector<std::filesystem::path> dataDirectories() {
    std::vector<std::filesystem::path> directories;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome) {
        directories.emplace_back(dataHome);
    } else if (const char* home = std::getenv("HOME")) {
        directories.push_back(std::filesystem::path(home) / ".local/share");
    }
    for (auto& dir : split(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) {
        directories.push_back(std::move(dir));
    }
    return directories;
}

// The language part of LANG ("de" of "de_DE.UTF-8") and the language with its country.
std::pair<std::string, std::string> locales() {
    const char* lang = std::getenv("LANG");
    std::string full = lang ? lang : "";
    // Encoding and modifier are cut first: "de_DE.UTF-8@euro" becomes "de_DE", then the language
    // "de". An unset LANG gives two empty strings.
    full = full.substr(0, full.find_first_of(".@"));
    return {full.substr(0, full.find('_')), full};
}

// The desktop-file IDs of the Linux packages of the Chromium-family browsers. Chrome's
// "unstable" channel is its dev channel; Arc and Edge Canary have no Linux build.
constexpr std::pair<std::string_view, std::string_view> browserIdentifiers[] = {
    {"google-chrome", "com.google.Chrome"},
    {"google-chrome-canary", "com.google.Chrome.canary"},
    {"google-chrome-beta", "com.google.Chrome.beta"},
    {"google-chrome-unstable", "com.google.Chrome.dev"},
    {"brave-browser", "com.brave.Browser"},
    {"brave-browser-beta", "com.brave.Browser.beta"},
    {"brave-browser-nightly", "com.brave.Browser.nightly"},
    {"microsoft-edge", "com.microsoft.edgemac"},
    {"microsoft-edge-beta", "com.microsoft.edgemac.Beta"},
    {"microsoft-edge-dev", "com.microsoft.edgemac.Dev"},
};

}  // namespace

// Compares IDs exactly; an ID that is not in the table is its own identifier.
std::string bundleIdentifierOf(const DesktopEntry& entry) {
    for (const auto& [id, identifier] : browserIdentifiers) {
        if (entry.id == id) return std::string(identifier);
    }
    return entry.id;
}

// Keys count only inside the [Desktop Entry] group; any later group heading ends it. A repeated
// key takes its last value.
std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file,
                                             const std::string& id) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    const auto [language, languageAndCountry] = locales();
    DesktopEntry entry{file, id, {}, {}, {}, {}};
    std::string type, localizedName, line;
    bool inMain = false, hidden = false;
    int localizedRank = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // Spaces around "=" are trimmed, so "Name = Editor" reads as Name with the value "Editor".
        if (key == "Type") type = value;
        if (key == "Name") entry.name = value;
        if (key == "Icon") entry.icon = value;
        if (key == "StartupWMClass") entry.startupWMClass = value;
        if (key == "Hidden") hidden = value == "true";
        // Keeps the text up to the first space, so "firefox %u" gives "firefox".
        if (key == "Exec") entry.exec = value.substr(0, value.find(' '));
        // The rank keeps language-and-country ahead of language alone whatever their order: with
        // LANG=de_DE, Name[de_DE] wins over Name[de] in either order.
        if (!languageAndCountry.empty() && key == "Name[" + languageAndCountry + "]") {
            localizedName = value;
            localizedRank = 2;
        } else if (!language.empty() && key == "Name[" + language + "]" && localizedRank < 2) {
            localizedName = value;
            localizedRank = 1;
        }
    }
    // A missing Type rejects the file just as another type does.
    if (type != "Application" || hidden) return std::nullopt;
    if (!localizedName.empty()) entry.name = localizedName;
    return entry;
}

std::vector<DesktopEntry> installedDesktopEntries() {
    std::vector<DesktopEntry> entries;
    std::set<std::string> seen;
    for (const auto& data : dataDirectories()) {
        const auto applications = data / "applications";
        std::error_code error;
        // A data directory without an applications folder, or one that cannot be read, is skipped.
        auto it = std::filesystem::recursive_directory_iterator(applications, error);
        if (error) continue;
        for (const auto& file : it) {
            if (file.path().extension() != ".desktop") continue;
            // Subdirectories join the ID with dashes.
            std::string id = std::filesystem::relative(file.path(), applications, error).string();
            // Drops the 8 characters of ".desktop": "kde/org.foo.desktop" becomes "kde/org.foo",
            // then "kde-org.foo".
            id = id.substr(0, id.size() - 8);
            std::replace(id.begin(), id.end(), '/', '-');
            // The first directory to hold an ID wins, and later files with that ID are not even
            // read.
            if (!seen.insert(id).second) continue;
            if (auto entry = readDesktopEntry(file.path(), id))
                entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

std::optional<DesktopEntry> matchDesktopEntry(const std::vector<DesktopEntry>& entries,
                                              const WindowIdentity& identity) {
    const auto find = [&](auto&& predicate) -> std::optional<DesktopEntry> {
        const auto it = std::find_if(entries.begin(), entries.end(), predicate);
        if (it == entries.end()) return std::nullopt;
        return *it;
    };
    if (!identity.applicationId.empty()) {
        std::string id = identity.applicationId;
        // The ".desktop" suffix is stripped only when a name remains before it.
        if (id.size() > 8 && id.ends_with(".desktop")) id.resize(id.size() - 8);
        if (auto entry = find([&](const DesktopEntry& e) { return e.id == id; })) return entry;
    }
    // The class is tried before the instance. For each one, an exact StartupWMClass match comes
    // before a case-insensitive match on the ID.
    for (const auto& name : {identity.windowClass, identity.instance}) {
        if (name.empty()) continue;
        if (auto entry = find([&](const DesktopEntry& e) { return e.startupWMClass == name; })) {
            return entry;
        }
        if (auto entry = find([&](const DesktopEntry& e) { return lower(e.id) == lower(name); })) {
            return entry;
        }
    }
    if (!identity.executable.empty()) {
        const auto program = identity.executable.filename();
        // Only file names are compared, so the executable "/usr/bin/foo" matches Exec "foo" or
        // "/opt/x/foo".
        if (auto entry = find([&](const DesktopEntry& e) {
                return !e.exec.empty() && std::filesystem::path(e.exec).filename() == program;
            })) {
            return entry;
        }
    }
    return std::nullopt;
}

// An absolute path counts only if it exists. A theme name is searched in every data directory's
// hicolor theme, sizes from scalable down, .svg before .png at each size. /usr/share/pixmaps is
// tried last, and an empty path means nothing was found.
std::filesystem::path iconFile(const std::string& icon) {
    if (icon.empty()) return {};
    if (icon.front() == '/') {
        return std::filesystem::exists(icon) ? std::filesystem::path(icon)
                                             : std::filesystem::path{};
    }
    for (const auto& data : dataDirectories()) {
        for (const char* size : {"scalable", "256x256", "128x128", "64x64", "48x48", "32x32"}) {
            for (const char* extension : {".svg", ".png"}) {
                const auto file = data / "icons/hicolor" / size / "apps" / (icon + extension);
                if (std::filesystem::exists(file)) return file;
            }
        }
    }
    for (const char* extension : {".png", ".svg", ".xpm"}) {
        const std::filesystem::path file = "/usr/share/pixmaps/" + icon + extension;
        if (std::filesystem::exists(file)) return file;
    }
    return {};
}

}  // namespace quillop
