#include "platform/sim/sim_mouse.h"

#include "platform/event.h"
#include "platform/sim/sim_event_monitors.h"

namespace quillop {

void SimMouse::click(Point screenPoint) {
    Event event;
    event.type = EventType::leftMouseDown;
    event.locationInWindow = screenPoint;
    monitors_.deliverGlobal(event);
}

}  // namespace quillop
