#pragma once

#include "platform/system_sound.h"

namespace quillop {

// The alert sound of the simulated desktop: counts the beeps.
class SimSystemSound final : public SystemSound {
  public:
    void beep() override { ++beeps_; }
    int beepCount() const { return beeps_; }

  private:
    int beeps_ = 0;
};

}  // namespace quillop
