/*
 * Holds the keyboard while a picker opens. The constructor registers each command key as a hot key
 * action and adds a global key-down monitor, and both append to one ordered list that records
 * which keys the hot keys took. handOver() and release() each end the hold once, through end();
 * handOver() gives the list to the shown picker, and release() replays the taken command keys.
 */
#include "activation/held_keys.h"

#include "platform/event_monitors.h"
#include "platform/event_poster.h"
#include "platform/platform.h"
#include "platform/workspace.h"

namespace quillop {

namespace {

// A replayed key carries only these four modifiers; every other bit of the captured event's flags
// is dropped.
constexpr std::uint64_t combinationModifiers =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;

}  // namespace

HeldKeys::HeldKeys(const Platform& platform, const std::vector<KeyCombination>& commandKeys)
    : platform_(platform) {
    if (platform.hotKeyActions) {
        std::vector<std::shared_ptr<HotKeyAction>> actions;
        for (const KeyCombination& combination : commandKeys) {
            auto action = std::make_shared<HotKeyAction>();
            action->keyCode = combination.keyCode;
            action->modifierFlags = combination.modifierFlags;
            // The handler and the monitor below capture this; end() unhooks both before the object
            // is destroyed, because the destructor releases.
            action->handler = [this](const Event& event) {
                keys_.push_back({event, true});
                return true;
            };
            actions.push_back(std::move(action));
        }
        // Added together: the desktop answers for all of them at once instead of one by one.
        const std::vector<bool> added = platform.hotKeyActions->addAll(actions);
        // Only actions the desktop accepted are kept, so end() removes just those, and a
        // combination that failed to register is not held.
        for (std::size_t i = 0; i < actions.size(); ++i) {
            if (added[i]) actions_.push_back(std::move(actions[i]));
        }
    }
    if (platform.eventMonitors) {
        monitor_ = platform.eventMonitors->addGlobalMonitor(eventMaskOf(EventType::keyDown),
                                                            [this](const Event& event) {
                                                                keys_.push_back({event, false});
                                                            });
    }
}

HeldKeys::~HeldKeys() { release(); }

void HeldKeys::end() {
    holding_ = false;
    monitor_.reset();
    if (platform_.hotKeyActions) {
        for (const auto& action : actions_) platform_.hotKeyActions->remove(action);
    }
    actions_.clear();
}

std::vector<HeldKeys::Key> HeldKeys::handOver() {
    // A second call, or a call after release(), finds holding_ false and returns nothing.
    if (!holding_) return {};
    end();
    return std::move(keys_);
}

void HeldKeys::release() {
    if (!holding_) return;
    end();
    const std::vector<Key> keys = std::move(keys_);
    // Without a poster or a workspace, the taken keys are dropped instead of replayed.
    if (!platform_.eventPoster || !platform_.workspace) return;
    for (const Key& key : keys) {
        if (!key.hotKey) continue;
        // The frontmost application is looked up for each key, so a key is skipped while no
        // application is in front.
        const auto app = platform_.workspace->frontmostApplication();
        if (!app) continue;
        const std::uint64_t flags = key.event.modifierFlags & combinationModifiers;
        // A key-down followed by a key-up, both posted to that process.
        platform_.eventPoster->postKeyboardEvent(app->processIdentifier, key.event.keyCode, true,
                                                 flags);
        platform_.eventPoster->postKeyboardEvent(app->processIdentifier, key.event.keyCode, false,
                                                 flags);
    }
}

}  // namespace quillop
