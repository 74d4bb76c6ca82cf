#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillop {

// An application's desktop entry, which stands for the bundle Linux applications do not have:
// its path is the bundle path, its desktop-file ID ("org.gnome.TextEditor" for
// org.gnome.TextEditor.desktop) the bundle identifier.
struct DesktopEntry {
    std::filesystem::path path;
    std::string id;
    std::string name;  // Name, localised for LANG where the entry has it
    std::string icon;  // Icon: a theme name or an absolute path
    std::string exec;  // the program Exec starts, without arguments
    std::string startupWMClass;
};

// The bundle identifier of the application an entry stands for: its desktop-file ID, except for
// the Chromium-family browsers' own entries ("google-chrome", "brave-browser", "microsoft-edge"
// and their channels), which carry the identifiers those browsers have where Quillop's browser
// rules come from ("com.google.Chrome", ...).
std::string bundleIdentifierOf(const DesktopEntry& entry);

// Reads `file` as a desktop entry of type Application; no value for anything else.
std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file,
                                             const std::string& id);

// The desktop entries of the applications directories under XDG_DATA_HOME and XDG_DATA_DIRS,
// the earlier directory winning for an ID both hold.
std::vector<DesktopEntry> installedDesktopEntries();

// What a window tells about the application behind it.
struct WindowIdentity {
    std::string applicationId;  // _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE
    std::string instance;       // WM_CLASS
    std::string windowClass;
    std::filesystem::path executable;
};

// The entry of `entries` for the application with `identity`: by application ID, by WM_CLASS
// against StartupWMClass or the ID, then by the executable's name against Exec.
std::optional<DesktopEntry> matchDesktopEntry(const std::vector<DesktopEntry>& entries,
                                              const WindowIdentity& identity);

// The picture file of the icon `icon` (a theme name or a path); empty when none is installed.
std::filesystem::path iconFile(const std::string& icon);

}  // namespace quillop
