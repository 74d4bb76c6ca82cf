#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/event.h"
#include "platform/hot_key_actions.h"
#include "platform/named_hot_keys.h"
#include "platform/subscription.h"

namespace quillop {

struct Platform;

// The keyboard while a picker opens, from the moment the trigger matched until the picker's own
// hot keys and key monitor are in place: the picker's command keys are hot keys already, so that
// none reaches the other application, and every key that comes meanwhile is kept, in order, for
// the picker to act on once it is shown. Main thread only.
class HeldKeys {
  public:
    struct Key {
        Event event;
        bool hotKey = false;  // taken as a command key; the other keys reached the application
    };

    HeldKeys(const Platform& platform, const std::vector<KeyCombination>& commandKeys);
    // Releases what is still held.
    ~HeldKeys();
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

    // Ends the hold for the picker now shown, whose own hot keys and monitor are in place: the
    // keys kept, in the order they came.
    std::vector<Key> handOver();
    // Ends the hold without a picker to take over: the command keys taken meanwhile go to the
    // frontmost application, as they would have gone without the hold.
    void release();
    bool holding() const { return holding_; }

  private:
    void end();

    const Platform& platform_;
    std::vector<std::shared_ptr<HotKeyAction>> actions_;
    std::unique_ptr<Subscription> monitor_;
    std::vector<Key> keys_;
    bool holding_ = true;
};

}  // namespace quillop
