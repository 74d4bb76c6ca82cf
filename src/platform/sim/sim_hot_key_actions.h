#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/hot_key_actions.h"

namespace quillop {

// The global hot-key actions of the simulated desktop. SimKeyboard asks them first about every
// key-down press.
class SimHotKeyActions final : public HotKeyActions {
  public:
    bool add(const std::shared_ptr<HotKeyAction>& action) override;
    void remove(const std::shared_ptr<HotKeyAction>& action) override;

    // Offers `event` to the actions of its combination, the last added first; true when a
    // handler took it. Only key-down presses are offered.
    bool handle(const Event& event);
    // Whether an action for the combination of `event` (a key-down press) is added now.
    bool holds(const Event& event) const;

    // Another client of the desktop holds the combination: adding an action for it fails.
    void holdByAnotherClient(std::uint16_t keyCode, std::uint64_t modifierFlags);

    // The combinations added now, in the order they were added (an action once).
    std::vector<std::pair<std::uint16_t, std::uint64_t>> combinations() const;
    std::size_t count() const { return actions_.size(); }

  private:
    std::vector<std::shared_ptr<HotKeyAction>> actions_;
    std::set<std::pair<std::uint16_t, std::uint64_t>> heldElsewhere_;
};

// The modifier flags that tell hot-key combinations apart: Shift, Control, Option and Command.
std::uint64_t hotKeyModifiers(std::uint64_t modifierFlags);

}  // namespace quillop
