#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/status_bar.h"

namespace quillop {

class CurrentEvent;
class SimStatusBar;

// A status item of the simulated desktop: records its image and visibility; tests open its menu
// as a click with chosen modifier keys held would, and choose items from it.
class SimStatusItem final : public StatusItem {
  public:
    SimStatusItem(SimStatusBar& bar, CurrentEvent& currentEvent);
    ~SimStatusItem() override;

    void setImage(const std::filesystem::path& image, bool isTemplate) override;
    void setVisible(bool visible) override { visible_ = visible; }
    bool isVisible() const override { return visible_; }
    void setMenuWillOpen(MenuWillOpen handler) override { menuWillOpen_ = std::move(handler); }

    const std::filesystem::path& image() const { return image_; }
    bool isTemplateImage() const { return isTemplate_; }

    // Clicks the item with `modifierFlags` held: the click is the current event while the menu is
    // rebuilt. Returns the menu's items as they then are.
    const std::vector<StatusMenuItem>& openMenu(std::uint64_t modifierFlags = 0);
    const std::vector<StatusMenuItem>& menuItems() const { return items_; }
    // The titles of the menu's items, separators as "---".
    std::vector<std::string> menuTitles() const;
    // Chooses the item titled `title` of the open menu; false when there is none.
    bool choose(const std::string& title);
    // Presses Command with `key` while the menu is open; false when no item has that equivalent.
    bool pressKeyEquivalent(const std::string& key);

  private:
    bool run(const StatusMenuItem* item);

    SimStatusBar& bar_;
    CurrentEvent& currentEvent_;
    std::filesystem::path image_;
    bool isTemplate_ = false;
    bool visible_ = true;
    MenuWillOpen menuWillOpen_;
    std::vector<StatusMenuItem> items_;
};

// The simulated desktop's status bar; it has room for any number of items.
class SimStatusBar final : public StatusBar {
  public:
    explicit SimStatusBar(CurrentEvent& currentEvent) : currentEvent_(currentEvent) {}

    std::unique_ptr<StatusItem> makeSquareItem() override;

    // The items that exist, oldest first.
    const std::vector<SimStatusItem*>& items() const { return items_; }

  private:
    friend class SimStatusItem;
    CurrentEvent& currentEvent_;
    std::vector<SimStatusItem*> items_;
};

}  // namespace quillop
