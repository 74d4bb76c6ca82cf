#pragma once

#include <deque>
#include <functional>
#include <memory>

namespace quillop {

// The picker's key actions in the order their keys arrived. An action on the results waits until
// they are those of the query as typed so far, and every later action waits behind it, so that a
// quick typist's Return inserts what the whole query finds and a key typed after it changes the
// query only afterwards. Main thread only.
class KeyActionQueue {
  public:
    enum class Needs { nothing, currentResults };

    // `resultsCurrent` answers whether the results shown are those of the query as it stands.
    explicit KeyActionQueue(std::function<bool()> resultsCurrent);
    ~KeyActionQueue();
    KeyActionQueue(const KeyActionQueue&) = delete;
    KeyActionQueue& operator=(const KeyActionQueue&) = delete;

    // Runs `action` now when nothing waits and it needs nothing it lacks; otherwise once the
    // actions before it have run and the results are current. An action may end the picker and
    // with it this queue.
    void perform(Needs needs, std::function<void()> action);
    // The results changed: runs what waited, in order, as far as the results allow.
    void resultsChanged();
    bool waiting() const { return !waiting_.empty(); }

  private:
    struct Waiting {
        Needs needs;
        std::function<void()> action;
    };
    bool ready(Needs needs) const;
    void drain();

    std::function<bool()> resultsCurrent_;
    std::deque<Waiting> waiting_;
    bool draining_ = false;
    std::shared_ptr<bool> alive_;
};

}  // namespace quillop
