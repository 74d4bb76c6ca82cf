#pragma once

#include <cstdint>

namespace quillop {

// Synthesized keyboard events for another process. A posted event goes straight to its target:
// it passes no hot-key action and no event monitor of Quillop's. Main thread only.
class EventPoster {
  public:
    virtual ~EventPoster() = default;
    // Posts one key-down (or key-up) of `keyCode` whose modifier flags are exactly `flags`
    // (whatever the user holds), to process `pid`. False when the event cannot be made; nothing
    // is posted then. A process that has quit receives nothing, and that is still true.
    virtual bool postKeyboardEvent(std::int32_t pid, std::uint16_t keyCode, bool keyDown,
                                   std::uint64_t flags) = 0;
};

}  // namespace quillop
