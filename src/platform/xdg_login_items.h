#pragma once

#include <filesystem>
#include <string>

#include "platform/login_items.h"

namespace quillop {

// The login item as an XDG autostart entry: <autostart directory>/<bundle identifier>.desktop,
// which the desktop session runs at login.
class XdgLoginItems final : public LoginItems {
  public:
    // `name` is the entry's Name; `executable` is what the entry starts.
    XdgLoginItems(std::filesystem::path autostartDirectory, std::string bundleIdentifier,
                  std::string name, std::filesystem::path executable);

    // $XDG_CONFIG_HOME/autostart, with ~/.config when XDG_CONFIG_HOME is unset or not absolute.
    static std::filesystem::path defaultAutostartDirectory();
    // The running program's own executable.
    static std::filesystem::path currentExecutable();

    const std::filesystem::path& entryFile() const { return entryFile_; }
    // The entry's text; fails for a name or executable path that a desktop entry cannot hold
    // (one that is not UTF-8 or holds a control character).
    Result entryText(std::string& text) const;

    // Enabled while the entry exists, is a desktop entry, and neither "Hidden" nor
    // "X-GNOME-Autostart-enabled" switches it off; not registered otherwise, also when the file
    // cannot be read.
    Status status() const override;
    // Writes the entry atomically: a temporary file in the same directory, then a rename.
    Result registerMainApp() override;
    // Removes the entry; succeeds when there is none.
    Result unregisterMainApp() override;

  private:
    std::filesystem::path directory_;
    std::filesystem::path entryFile_;
    std::string name_;
    std::filesystem::path executable_;
};

}  // namespace quillop
