#pragma once

#include <cstdint>
#include <vector>

#include "platform/event_poster.h"

namespace quillop {

class SimDesktop;

// Posts key events straight to an application of the simulated desktop, past every hot key and
// monitor. Each posted event is kept for inspection, whether or not a process received it.
class SimEventPoster final : public EventPoster {
  public:
    explicit SimEventPoster(SimDesktop& desktop) : desktop_(desktop) {}

    bool postKeyboardEvent(std::int32_t pid, std::uint16_t keyCode, bool keyDown,
                           std::uint64_t flags) override;

    struct Posted {
        std::int32_t pid;
        std::uint16_t keyCode;
        bool keyDown;
        std::uint64_t flags;
        bool received;  // a running process got it
        bool operator==(const Posted&) const = default;
    };
    const std::vector<Posted>& posted() const { return posted_; }
    void clearPosted() { posted_.clear(); }
    // The events the next postKeyboardEvent calls cannot make (as when the system refuses).
    void failNextPosts(int count) { failures_ = count; }

  private:
    SimDesktop& desktop_;
    std::vector<Posted> posted_;
    int failures_ = 0;
};

}  // namespace quillop
