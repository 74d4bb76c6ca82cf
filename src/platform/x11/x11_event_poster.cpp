#include "platform/x11/x11_event_poster.h"

#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_monitors.h"
#include "platform/x11/x11_key_codes.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_workspace.h"

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quillop {

X11EventPoster::X11EventPoster(X11Connection& connection, X11Keyboard& keyboard, PostedKeys& posted,
                               X11Workspace& workspace, Log& log)
    : connection_(connection),
      keyboard_(keyboard),
      posted_(posted),
      workspace_(workspace),
      logger_(log, "com.quillop.Quillop", "EventPoster") {}

void X11EventPoster::fake(unsigned xKeyCode, bool down) {
    posted_.push(xKeyCode, down);
    XTestFakeKeyEvent(connection_.display(), xKeyCode, down ? True : False, CurrentTime);
}

bool X11EventPoster::postKeyboardEvent(std::int32_t pid, std::uint16_t keyCode, bool keyDown,
                                       std::uint64_t flags) {
    const auto key = xKeyCodeForVirtual(keyCode);
    if (!key) return false;
    const auto frontmost = workspace_.frontmostApplication();
    if (!frontmost || frontmost->processIdentifier != pid) {
        logger_.info("Dropped a posted key for process " + std::to_string(pid) +
                     ": it is no longer frontmost");
        return true;
    }
    workspace_.focusFrontmostWindow();

    std::vector<unsigned> released;
    for (const unsigned held : keyboard_.heldModifierKeys()) {
        if (!(flags & modifierFlagOfX(held))) released.push_back(held);
    }
    std::vector<unsigned> pressed;
    for (const std::uint64_t flag : {ModifierFlags::shift, ModifierFlags::control,
                                     ModifierFlags::option, ModifierFlags::command}) {
        if (!(flags & flag)) continue;
        bool held = false;
        for (const unsigned key : keyboard_.heldModifierKeys())
            held = held || modifierFlagOfX(key) == flag;
        if (!held) pressed.push_back(xKeyCodeForModifierFlag(flag));
    }
    for (const unsigned modifier : released) fake(modifier, false);
    for (const unsigned modifier : pressed) fake(modifier, true);
    fake(*key, keyDown);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) fake(*it, false);
    for (const unsigned modifier : released) fake(modifier, true);
    XFlush(connection_.display());
    return true;
}

}  // namespace quillop
