#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/values/exceptional_app.h"
#include "app/setting_watcher.h"
#include "platform/status_bar.h"

namespace quillop {

class AppDelegate;
struct Platform;
struct SharedParts;

// Quillop's status item with the party-popper image and its menu, rebuilt at every opening from
// the frontmost application and the current settings; shown while "show-menubar-icon" is on.
// Main thread only.
class MenubarExtra {
  public:
    // The status item's template image in the main bundle's resources.
    static constexpr const char* imageResource = "party-popper-template";

    MenubarExtra(const Platform& platform, SharedParts& parts, AppDelegate& delegate);
    ~MenubarExtra();
    MenubarExtra(const MenubarExtra&) = delete;
    MenubarExtra& operator=(const MenubarExtra&) = delete;

    // Null where the desktop has no status bar.
    StatusItem* statusItem() const { return statusItem_.get(); }

    // The menu's items for the event being handled; no value outside event handling.
    std::optional<std::vector<StatusMenuItem>> populateMenu();
    void toggleDebugMode();
    void disableApp(const ExceptionalApp& app);
    void enableApp(const ExceptionalApp& app);

  private:
    std::optional<ExceptionalApp> frontmostRecord(std::string& localizedName) const;

    const Platform& platform_;
    SharedParts& parts_;
    AppDelegate& delegate_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<SettingWatcher<bool>> iconVisibility_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace quillop
