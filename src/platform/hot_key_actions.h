#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/event.h"

namespace quillop {

// One global hot key: a key code with modifier flags and the handler of its key-down presses.
// The handler runs on the main thread and answers whether it took the press.
struct HotKeyAction {
    std::uint16_t keyCode = 0;
    // Exact among Shift, Control, Option and Command; Caps Lock and the numeric-pad flag do not
    // matter.
    std::uint64_t modifierFlags = 0;
    std::function<bool(const Event&)> handler;
};

// The shared key-down monitor of global hot keys. While an action is added, a press of its
// combination whose handler takes it reaches neither the global event monitors nor any
// application; a press no handler takes goes on as usual. Main thread only.
class HotKeyActions {
  public:
    virtual ~HotKeyActions() = default;
    // Adds `action`; adding the same action twice adds it once. When several actions share a
    // combination, the one added last is asked first. False when the desktop cannot take the
    // combination (another client holds it); the action is then not added.
    virtual bool add(const std::shared_ptr<HotKeyAction>& action) = 0;
    // Adds each of `actions` in turn as add() does, where the desktop allows with one request
    // for all of them: for each, whether it was added (false where add() would fail).
    virtual std::vector<bool> addAll(const std::vector<std::shared_ptr<HotKeyAction>>& actions) {
        std::vector<bool> added;
        added.reserve(actions.size());
        for (const auto& action : actions) added.push_back(add(action));
        return added;
    }
    // Removes `action`; does nothing when it is not added.
    virtual void remove(const std::shared_ptr<HotKeyAction>& action) = 0;
};

}  // namespace quillop
