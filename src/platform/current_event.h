#pragma once

#include <optional>
#include <vector>

#include "platform/event.h"

namespace quillop {

// The input event being handled right now on the main thread: a key, click or modifier change
// that reached Quillop, a hot-key press, the click that opens a menu. Whoever delivers an event to
// Quillop's code (a backend's monitors and hot keys, the Qt event translation, a test) marks it
// for as long as its handlers run; handling nests. Main thread only.
class CurrentEvent {
  public:
    // No value outside event handling.
    std::optional<Event> event() const {
        if (handling_.empty()) return std::nullopt;
        return handling_.back();
    }

    class Handling {
      public:
        Handling(CurrentEvent& owner, const Event& event) : owner_(&owner) {
            owner.handling_.push_back(event);
        }
        ~Handling() {
            if (owner_) owner_->handling_.pop_back();
        }
        Handling(Handling&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
        Handling(const Handling&) = delete;
        Handling& operator=(const Handling&) = delete;
        Handling& operator=(Handling&&) = delete;

      private:
        CurrentEvent* owner_;
    };
    // Marks `event` as the current one until the result is destroyed.
    [[nodiscard]] Handling handle(const Event& event) { return Handling(*this, event); }

  private:
    std::vector<Event> handling_;
};

}  // namespace quillop
