#pragma once

#include "platform/geometry.h"

namespace quillop {

class SimEventMonitors;

// The mouse of the simulated desktop. A click lands in another application: the global
// monitors see its mouse-down event with the click's location in screen coordinates.
class SimMouse {
  public:
    explicit SimMouse(SimEventMonitors& monitors) : monitors_(monitors) {}

    // Clicks the left button at `screenPoint` (bottom-left origin of the primary screen).
    void click(Point screenPoint);

  private:
    SimEventMonitors& monitors_;
};

}  // namespace quillop
