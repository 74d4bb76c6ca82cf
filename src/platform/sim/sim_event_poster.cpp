/*
 * Delivers synthesized key events straight to an application by process id and records each post,
 * with a number of upcoming posts that can be made to fail.
 */
#include "platform/sim/sim_event_poster.h"

#include "platform/sim/sim_desktop.h"
#include "platform/sim/us_keyboard_layout.h"

namespace quillop {

bool SimEventPoster::postKeyboardEvent(std::int32_t pid, std::uint16_t keyCode, bool keyDown,
                                       std::uint64_t flags) {
    // A refused post is neither recorded nor delivered.
    if (failures_ > 0) {
        --failures_;
        return false;
    }
    Event event = usKeyEvent(keyCode, flags);
    event.type = keyDown ? EventType::keyDown : EventType::keyUp;
    event.modifierFlags = flags;
    SimApplication* app = desktop_.application(pid);
    posted_.push_back({pid, keyCode, keyDown, flags, app != nullptr});
    if (app) app->receiveKey(event);
    return true;
}

}  // namespace quillop
