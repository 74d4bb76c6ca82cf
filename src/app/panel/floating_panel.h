#pragma once

#include <optional>
#include <string>

#include "platform/qt/qt_panel.h"

namespace quillop {

class Screens;

// Quillop's one window class: a non-activating panel at pop-up-menu level that shows on every
// space and beside full-screen applications, cannot become key until its user allows it, and
// keeps exactly the frame it is given, even off screen or over the menu bar.
class FloatingPanel : public QtPanel {
  public:
    // A hidden panel with a zero frame. With a title it gets a transparent title bar under its
    // full-size content and no visible title; without one no title bar at all.
    FloatingPanel(const Screens& screens, const std::optional<std::string>& title);

    bool canBecomeKeyWindow() const override { return canBecomeKey_; }
    void setCanBecomeKeyWindow(bool canBecomeKey) { canBecomeKey_ = canBecomeKey; }

    Rect constrainFrameRect(const Rect& proposed) const override { return proposed; }

  private:
    bool canBecomeKey_ = false;
};

}  // namespace quillop
