/*
 * Status items register themselves in their bar's list when built and remove themselves when
 * destroyed, so the bar's items() always holds the live items in creation order. openMenu sends a
 * left-mouse-down through CurrentEvent, asks the menu-will-open handler for fresh items and stores
 * them; choose and pressKeyEquivalent then search those stored items and run the matching action.
 */
#include "platform/sim/sim_status_bar.h"

#include <algorithm>

#include "platform/current_event.h"

namespace quillop {

SimStatusItem::SimStatusItem(SimStatusBar& bar, CurrentEvent& currentEvent)
    : bar_(bar), currentEvent_(currentEvent) {
    // The item keeps a pointer to itself in the bar, so it must not be copied or moved while
    // registered.
    bar_.items_.push_back(this);
}

SimStatusItem::~SimStatusItem() { std::erase(bar_.items_, this); }

void SimStatusItem::setImage(const std::filesystem::path& image, bool isTemplate) {
    image_ = image;
    isTemplate_ = isTemplate;
}

const std::vector<StatusMenuItem>& SimStatusItem::openMenu(std::uint64_t modifierFlags) {
    Event click;
    click.type = EventType::leftMouseDown;
    click.modifierFlags = modifierFlags;
    // The returned value is held until openMenu returns, so the handler below runs while the click
    // is the current event.
    const auto handling = currentEvent_.handle(click);
    if (menuWillOpen_) {
        // When there is no handler, or it returns no value, the previous items stay as they were.
        if (auto items = menuWillOpen_()) items_ = std::move(*items);
    }
    return items_;
}

std::vector<std::string> SimStatusItem::menuTitles() const {
    std::vector<std::string> titles;
    for (const auto& item : items_) titles.push_back(item.isSeparator ? "---" : item.title);
    return titles;
}

bool SimStatusItem::run(const StatusMenuItem* item) {
    // A missing item and an item without an action both report false without running anything.
    if (!item || !item->action) return false;
    // Copied: the action may rebuild the menu.
    const std::function<void()> action = item->action;
    action();
    return true;
}

bool SimStatusItem::choose(const std::string& title) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const StatusMenuItem& item) {
        return !item.isSeparator && item.title == title;
    });
    return run(found == items_.end() ? nullptr : &*found);
}

bool SimStatusItem::pressKeyEquivalent(const std::string& key) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const StatusMenuItem& item) {
        // An empty key matches nothing, so items without an equivalent cannot be triggered by
        // pressing an empty key.
        return !key.empty() && item.keyEquivalent == key;
    });
    return run(found == items_.end() ? nullptr : &*found);
}

std::unique_ptr<StatusItem> SimStatusBar::makeSquareItem() {
    return std::make_unique<SimStatusItem>(*this, currentEvent_);
}

}  // namespace quillop
