/*
 * Keeps the hot-key actions added on the simulated desktop and matches key-down presses against
 * them by key code and the four combination modifiers. Adding fails for a null action or for a
 * combination held by another client. Handling offers a press to the matching actions newest
 * first, over a snapshot so that handlers may change the list.
 */
#include "platform/sim/sim_hot_key_actions.h"

#include <algorithm>

namespace quillop {

// Every other flag is dropped: Caps Lock plus Shift, for example, matches an action added for
// Shift alone.
std::uint64_t hotKeyModifiers(std::uint64_t modifierFlags) {
    return modifierFlags & (ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option |
                            ModifierFlags::command);
}

bool SimHotKeyActions::add(const std::shared_ptr<HotKeyAction>& action) {
    if (!action) return false;
    // Adding the same action again succeeds without a duplicate, even when its combination is now
    // held elsewhere.
    if (std::find(actions_.begin(), actions_.end(), action) != actions_.end()) return true;
    if (heldElsewhere_.count({action->keyCode, hotKeyModifiers(action->modifierFlags)})) {
        return false;
    }
    actions_.push_back(action);
    return true;
}

void SimHotKeyActions::remove(const std::shared_ptr<HotKeyAction>& action) {
    actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
}

bool SimHotKeyActions::holds(const Event& event) const {
    if (event.type != EventType::keyDown) return false;
    const std::uint64_t modifiers = hotKeyModifiers(event.modifierFlags);
    return std::any_of(actions_.begin(), actions_.end(), [&](const auto& action) {
        return action->keyCode == event.keyCode &&
               hotKeyModifiers(action->modifierFlags) == modifiers;
    });
}

bool SimHotKeyActions::handle(const Event& event) {
    if (event.type != EventType::keyDown) return false;
    const std::uint64_t modifiers = hotKeyModifiers(event.modifierFlags);
    // A snapshot: handlers add and remove actions, their own among them.
    const std::vector<std::shared_ptr<HotKeyAction>> snapshot = actions_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        const HotKeyAction& action = **it;
        if (action.keyCode != event.keyCode || hotKeyModifiers(action.modifierFlags) != modifiers) {
            continue;
        }
        // Skips an action that an earlier handler removed during this press.
        if (std::find(actions_.begin(), actions_.end(), *it) == actions_.end()) continue;
        // An action without a handler, or one whose handler declines, lets the press fall through
        // to older actions.
        if (action.handler && action.handler(event)) return true;
    }
    return false;
}

void SimHotKeyActions::holdByAnotherClient(std::uint16_t keyCode, std::uint64_t modifierFlags) {
    heldElsewhere_.insert({keyCode, hotKeyModifiers(modifierFlags)});
}

std::vector<std::pair<std::uint16_t, std::uint64_t>> SimHotKeyActions::combinations() const {
    std::vector<std::pair<std::uint16_t, std::uint64_t>> out;
    for (const auto& action : actions_) {
        out.emplace_back(action->keyCode, hotKeyModifiers(action->modifierFlags));
    }
    return out;
}

}  // namespace quillop
