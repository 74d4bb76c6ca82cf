#pragma once

namespace quillop {

// The system's alert sound.
class SystemSound {
  public:
    virtual ~SystemSound() = default;
    // Plays the alert sound; does nothing where the desktop has none.
    virtual void beep() = 0;
};

}  // namespace quillop
