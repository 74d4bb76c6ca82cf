#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillop {

// One item of a status menu. A separator has no title and no action.
struct StatusMenuItem {
    std::string title;
    std::string keyEquivalent;  // "q" for Command-Q while the menu is open; empty for none
    std::function<void()> action;
    bool isSeparator = false;
};

// An item in the desktop's status bar (a tray icon) with a menu. Main thread only.
class StatusItem {
  public:
    virtual ~StatusItem() = default;
    // The image to show; `isTemplate` images are tinted by the desktop for its appearance.
    virtual void setImage(const std::filesystem::path& image, bool isTemplate) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // Called each time the menu is about to open; it returns the items to show, or no value to
    // leave the menu as it was.
    using MenuWillOpen = std::function<std::optional<std::vector<StatusMenuItem>>()>;
    virtual void setMenuWillOpen(MenuWillOpen handler) = 0;
};

// The desktop's status bar.
class StatusBar {
  public:
    virtual ~StatusBar() = default;
    // A new square item, shown; null where the desktop has no status bar (a log line says so,
    // and the menu stays reachable by reopening the application).
    virtual std::unique_ptr<StatusItem> makeSquareItem() = 0;
};

}  // namespace quillop
