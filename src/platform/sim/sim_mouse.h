#pragma once

#include <cstdint>
#include <functional>

#include "platform/event.h"
#include "platform/geometry.h"

namespace quillop {

class CurrentEvent;
class SimEventMonitors;
class SimKeyboard;

// The mouse of the simulated desktop. Over another application a click or a move goes to it:
// the global monitors see the event with its location in screen coordinates. Over one of
// Quillop's own windows the window gets it (hover, click), and the local monitors see it while a
// Quillop window has the keyboard, else the global ones (as they see the moves over a window of
// an application that is not active).
class SimMouse {
  public:
    explicit SimMouse(SimEventMonitors& monitors, const SimKeyboard* keyboard = nullptr)
        : monitors_(monitors), keyboard_(keyboard) {}

    // Quillop's windows: `hit` answers whether a screen point lies over one (or whether one holds
    // the mouse, as an open menu does), `deliver` hands it an event at a screen location.
    struct QuillopWindows {
        std::function<bool(Point)> hit;
        std::function<void(const Event&)> deliver;
    };
    void setQuillopWindows(QuillopWindows windows) { windows_ = std::move(windows); }
    void setCurrentEvent(CurrentEvent* currentEvent) { currentEvent_ = currentEvent; }

    // Clicks the left button at `screenPoint` (bottom-left origin of the primary screen).
    void click(Point screenPoint, std::uint64_t modifierFlags = 0);
    // Moves the pointer to `screenPoint`.
    void moveTo(Point screenPoint, std::uint64_t modifierFlags = 0);
    Point location() const { return location_; }

  private:
    // Moves the pointer to `screenPoint` and sends an event of `type` there.
    void post(EventType type, Point screenPoint, std::uint64_t modifierFlags);
    void send(const Event& event);

    SimEventMonitors& monitors_;
    const SimKeyboard* keyboard_;
    QuillopWindows windows_;
    CurrentEvent* currentEvent_ = nullptr;
    Point location_;
};

}  // namespace quillop
