#pragma once

#include <chrono>
#include <string>

struct _XDisplay;

namespace quillop::x11probe {

// Follows the whole screen over `display` until it comes to rest: two of its pictures taken
// `interval` apart are the same. What a client draws in answer to what it was sent before (a
// search's results, a menu's items) has then arrived.
class StillScreen {
  public:
    explicit StillScreen(_XDisplay* display,
                         std::chrono::milliseconds interval = std::chrono::milliseconds(100));

    // Takes a new picture once `interval` has passed since the last: whether it is the same as
    // that one. False until then, and when no picture could be taken.
    bool still();

  private:
    std::string picture() const;

    _XDisplay* display_;
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point taken_;
    std::string last_;
};

}  // namespace quillop::x11probe
