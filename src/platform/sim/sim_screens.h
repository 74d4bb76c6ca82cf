#pragma once

#include <vector>

#include "platform/screens.h"

namespace quillop {

// The displays of the simulated desktop; one 1920 by 1080 primary screen with a 25-point menu
// bar unless a test sets others.
class SimScreens final : public Screens {
  public:
    SimScreens();
    // `screens` with the primary one first.
    void setScreens(std::vector<Screen> screens) { screens_ = std::move(screens); }
    std::vector<Screen> screens() const override { return screens_; }

  private:
    std::vector<Screen> screens_;
};

}  // namespace quillop
