// The picker's keyboard and mouse model: the event monitor, the Command-digit hot keys, the
// selection movement and the keys that open the skin-tone menu or close the picker.

#include <QTableView>

#include "activation/mode.h"
#include "catalogue/catalogue.h"
#include "catalogue/emoji_group.h"
#include "picker/emoji_view.h"
#include "picker/main_view.h"
#include "picker/menu_item_view.h"
#include "picker/non_key_search_field_view.h"
#include "platform/event_monitors.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/run_loop.h"

namespace quillop {

namespace {

// Only pointer moves and modifier-key changes pass this mask to handleMonitoredEvent.
constexpr EventMask monitoredEvents =
    eventMaskOf(EventType::mouseMoved) | eventMaskOf(EventType::flagsChanged);

// The digit keys of the main block, 1 to 9 and then 0.
constexpr std::uint16_t digitKeyCodes[] = {
    KeyCode::digit1, KeyCode::digit2, KeyCode::digit3, KeyCode::digit4, KeyCode::digit5,
    KeyCode::digit6, KeyCode::digit7, KeyCode::digit8, KeyCode::digit9, KeyCode::digit0};

}  // namespace

// Without event monitors nothing is installed, so hover selection and Command hints stay off. A
// key picker installs a local monitor; otherwise a global monitor only observes.
void MainView::installEventMonitor() {
    if (!platform_.eventMonitors) return;
    if (isKey_) {
        localMonitor_ = platform_.eventMonitors->addLocalMonitor(
            monitoredEvents, [this](const Event& event) -> std::optional<Event> {
                handleMonitoredEvent(event);
                // Returning the event rather than nullopt lets it go on to its usual target.
                return event;
            });
    } else {
        globalMonitor_ = platform_.eventMonitors->addGlobalMonitor(
            monitoredEvents, [this](const Event& event) { handleMonitoredEvent(event); });
    }
}

void MainView::removeEventMonitors() {
    localMonitor_.reset();
    globalMonitor_.reset();
}

void MainView::handleMonitoredEvent(const Event& event) {
    switch (event.type) {
        case EventType::mouseMoved:
            // Set when a key picker opens the skin-tone menu, so the pointer resting over another
            // cell cannot change the selection the menu belongs to.
            if (ignoreNextMouseMoved_) {
                ignoreNextMouseMoved_ = false;
                return;
            }
            // Hover selection: the cell recorded through setCursorEmoji becomes the selection;
            // with none, nothing changes.
            if (cursorEmoji_) setSelectedEmoji(cursorEmoji_);
            return;
        case EventType::flagsChanged: {
            // Command counts as held only when it is the sole device-independent modifier, so
            // Command-Shift gives false.
            isCmdHeld_ = (event.modifierFlags & ModifierFlags::deviceIndependentMask) ==
                         ModifierFlags::command;
            if (isCmdHeld_) {
                QPointer<MainView> view(this);
                // Hints show after hintDelay only if Command is still held then, so a quick
                // Command-digit does not flash them; the QPointer skips a view destroyed
                // meanwhile.
                platform_.mainRunLoop->postAfter(hintDelay, [view] {
                    if (!view) return;
                    view->showCmdShortcuts_ = view->isCmdHeld_;
                    view->results_->viewport()->update();
                });
            } else {
                // Release hides the hints at once and repaints the cells without them.
                showCmdShortcuts_ = false;
                results_->viewport()->update();
            }
            return;
        }
        default:
            return;
    }
}

void MainView::registerDigitShortcuts() {
    // Clearing first stops a repeated call from leaving duplicate hot keys registered.
    unregisterDigitShortcuts();
    std::vector<std::shared_ptr<HotKeyAction>> actions;
    for (std::uint16_t keyCode : digitKeyCodes) {
        auto action = std::make_shared<HotKeyAction>();
        action->keyCode = keyCode;
        action->modifierFlags = ModifierFlags::command;
        QPointer<MainView> view(this);
        action->handler = [view, keyCode](const Event&) {
            // The index follows the key's place in digitKeyCodes: digit3 gives 2, digit0 gives 9.
            int index = 0;
            while (digitKeyCodes[index] != keyCode) ++index;
            if (!view) return true;
            // Queued with the currentResults need; the queue's check is that the shown search is
            // the latest started, so the index refers to the current query's results.
            view->keys_.perform(KeyActionQueue::Needs::currentResults, [view, index] {
                if (view) view->insertEmojiAtIndex(index);
            });
            return true;
        };
        actions.push_back(std::move(action));
    }
    shortcutActions_ = std::move(actions);
    // The actions are kept even without a hot-key service, so takeOverHeldKeys can still run their
    // handlers.
    if (!platform_.hotKeyActions) return;
    platform_.hotKeyActions->addAll(shortcutActions_);
}

std::vector<KeyCombination> MainView::digitKeys() {
    std::vector<KeyCombination> keys;
    for (std::uint16_t keyCode : digitKeyCodes) keys.push_back({keyCode, ModifierFlags::command});
    return keys;
}

void MainView::takeOverHeldKeys() {
    if (!heldKeys_) return;
    // Handed over once and dropped, so a second call does nothing.
    const std::vector<HeldKeys::Key> keys = heldKeys_->handOver();
    heldKeys_.reset();
    QPointer<MainView> view(this);
    for (const HeldKeys::Key& key : keys) {
        // An insertion closes the picker, which may destroy this view; the loop then stops.
        if (!view) return;
        // The non-key search field gets first chance; only keys it declines are matched against
        // the digit actions.
        if (nonKeyField_ && nonKeyField_->takeOver(key)) continue;
        for (const auto& action : shortcutActions_) {
            // Any modifier set containing Command matches here, unlike the monitor's sole-Command
            // test.
            if (action->keyCode == key.event.keyCode &&
                (key.event.modifierFlags & ModifierFlags::command) && action->handler) {
                action->handler(key.event);
                break;
            }
        }
    }
}

void MainView::unregisterDigitShortcuts() {
    if (platform_.hotKeyActions) {
        for (const auto& action : shortcutActions_) platform_.hotKeyActions->remove(action);
    }
    shortcutActions_.clear();
}

// Returns -1 when nothing is selected or the selection is not among the results.
int MainView::indexOfSelection() const {
    if (!selectedEmoji_) return -1;
    for (std::size_t i = 0; i < filteredEmojis_.size(); ++i) {
        if (*filteredEmojis_[i] == *selectedEmoji_) return static_cast<int>(i);
    }
    return -1;
}

void MainView::moveSelection(Mover gridMover, Mover listMover) {
    (this->*(isGrid_ ? gridMover : listMover))();
    scrollToSelection();
}

void MainView::scrollToSelection() {
    const int at = indexOfSelection();
    if (at < 0) return;
    // EnsureVisible scrolls only as far as needed; the frame is then refreshed for anchoring the
    // skin-tone menu.
    results_->scrollTo(model_->indexOf(at), QAbstractItemView::EnsureVisible);
    updateSelectedRowFrame();
}

namespace {

// Moves the selection from index `at` to `step(at, count)`; selects the first result instead
// when nothing among the results is selected.
template <class Step>
void moveFrom(MainView& view, int at, Step step) {
    // With no selection in the results, any move selects the first result.
    if (at < 0) {
        view.selectFirst();
        return;
    }
    const int count = static_cast<int>(view.filteredEmojis().size());
    // The steps clamp at both ends: with 20 results, down from 15 gives min(23, 19) = 19 and up
    // from 3 gives 0.
    view.setSelectedEmoji(view.filteredEmojis()[static_cast<std::size_t>(step(at, count))]);
}

}  // namespace

void MainView::moveSelectionDown() {
    moveFrom(*this, indexOfSelection(),
             [](int i, int n) { return std::min(i + gridColumns, n - 1); });
}

void MainView::moveSelectionNext() {
    moveFrom(*this, indexOfSelection(), [](int i, int n) { return std::min(i + 1, n - 1); });
}

void MainView::moveSelectionUp() {
    moveFrom(*this, indexOfSelection(), [](int i, int) { return std::max(i - gridColumns, 0); });
}

void MainView::moveSelectionPrevious() {
    moveFrom(*this, indexOfSelection(), [](int i, int) { return std::max(i - 1, 0); });
}

void MainView::handleMoveLeft() {
    // In list mode Left does nothing.
    if (!isGrid_) return;
    moveSelectionPrevious();
    scrollToSelection();
}

bool MainView::selectedHasVariants() const {
    if (!selectedEmoji_) return false;
    const auto& groups = services_.catalogue->groupsByBaseCodepoint();
    const auto found = groups.find(selectedEmoji_->baseCodepoint);
    if (found == groups.end()) return false;
    int variants = 0;
    for (SkinTone tone : SkinTones::allCases) {
        if (found->second->variant(tone)) ++variants;
    }
    // Variants count only when at least two skin tones yield one; a single form offers no choice.
    return variants > 1;
}

void MainView::handleMoveRight() {
    if (isGrid_) {
        moveSelectionNext();
        scrollToSelection();
        return;
    }
    // In list mode Right opens the menu only when there is a choice.
    if (selectedHasVariants()) openSkinToneMenu();
}

void MainView::showSkinToneMenu() { openSkinToneMenu(); }

void MainView::openSkinToneMenu() {
    if (isKey_) ignoreNextMouseMoved_ = true;
    menu_->popUpVariantsMenu();
}

void MainView::dismiss() {
    // Closing goes through the mode; without one nothing happens.
    if (services_.mode) services_.mode->deactivate();
}

}  // namespace quillop
