#pragma once

#include "platform/system_sound.h"

namespace quillop {

// The alert sound through Qt, which rings the display's bell.
class QtSystemSound final : public SystemSound {
  public:
    void beep() override;
};

}  // namespace quillop
