/*
 * Runs each key action at once when nothing is queued or draining and its needs are met; otherwise
 * it queues the action and drains the queue in arrival order on each results change. The draining
 * flag stops nested drains, and a shared token shows drain whether an action destroyed the queue.
 */
#include "picker/key_action_queue.h"

namespace quillop {

KeyActionQueue::KeyActionQueue(std::function<bool()> resultsCurrent)
    : resultsCurrent_(std::move(resultsCurrent)), alive_(std::make_shared<bool>(true)) {}

KeyActionQueue::~KeyActionQueue() = default;

bool KeyActionQueue::ready(Needs needs) const {
    return needs == Needs::nothing || !resultsCurrent_ || resultsCurrent_();
}

void KeyActionQueue::perform(Needs needs, std::function<void()> action) {
    if (waiting_.empty() && !draining_ && ready(needs)) {
        action();
        return;
    }
    waiting_.push_back({needs, std::move(action)});
}

void KeyActionQueue::resultsChanged() { drain(); }

void KeyActionQueue::drain() {
    // An action that changes the query makes the results stale again: the rest waits on.
    if (draining_) return;
    const std::weak_ptr<bool> alive = alive_;
    draining_ = true;
    while (!waiting_.empty() && ready(waiting_.front().needs)) {
        const std::function<void()> action = std::move(waiting_.front().action);
        waiting_.pop_front();
        action();
        // The action may have destroyed this queue, and reading its members afterwards would touch
        // freed memory, so the loop stops here.
        if (alive.expired()) return;
    }
    draining_ = false;
}

}  // namespace quillop
