#pragma once

#include <vector>

#include "platform/geometry.h"

namespace quillop {

// One display, its frame in screen coordinates (origin at the bottom-left corner of the primary
// screen, y growing upwards, points).
struct Screen {
    Rect frame;
    Rect visibleFrame;  // without the menu bar and docks
    double backingScaleFactor = 1.0;
    bool operator==(const Screen&) const = default;
};

// The displays attached to the machine.
class Screens {
  public:
    virtual ~Screens() = default;
    // Every screen, the primary one (its frame's origin at (0, 0)) first; empty when the system
    // reports no display.
    virtual std::vector<Screen> screens() const = 0;
};

}  // namespace quillop
