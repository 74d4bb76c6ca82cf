/*
 * Turns clicks and moves into events at a screen point and routes them to Quillop's windows and to
 * the local or global monitors, marking each event as current while it is delivered.
 */
#include "platform/sim/sim_mouse.h"

#include <optional>

#include "platform/current_event.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/sim_keyboard.h"

namespace quillop {

void SimMouse::click(Point screenPoint, std::uint64_t modifierFlags) {
    post(EventType::leftMouseDown, screenPoint, modifierFlags);
}

void SimMouse::moveTo(Point screenPoint, std::uint64_t modifierFlags) {
    post(EventType::mouseMoved, screenPoint, modifierFlags);
}

void SimMouse::post(EventType type, Point screenPoint, std::uint64_t modifierFlags) {
    Event event;
    event.type = type;
    event.modifierFlags = modifierFlags;
    event.locationInWindow = screenPoint;
    location_ = screenPoint;
    send(event);
}

void SimMouse::send(const Event& event) {
    // The handling object lives until send returns, so the event stays current for the whole
    // delivery.
    std::optional<CurrentEvent::Handling> handling;
    if (currentEvent_) handling.emplace(currentEvent_->handle(event));
    const bool quillopKey = keyboard_ && keyboard_->hasKeyWindow();
    const bool overQuillop = windows_.hit && windows_.hit(event.locationInWindow);
    if (event.type == EventType::mouseMoved) {
        // The window under the pointer tracks it first; the monitors see the move after.
        if (overQuillop) windows_.deliver(event);
        if (quillopKey) {
            (void)monitors_.deliverLocal(event);
        } else {
            monitors_.deliverGlobal(event);
        }
        return;
    }
    // A click away from Quillop goes only to the global monitors. Over Quillop, the click first
    // passes the local monitors when a Quillop window is key, and a click they consume reaches no
    // window.
    if (!overQuillop) {
        monitors_.deliverGlobal(event);
        return;
    }
    std::optional<Event> delivered = event;
    if (quillopKey) delivered = monitors_.deliverLocal(event);
    if (delivered) windows_.deliver(*delivered);
}

}  // namespace quillop
