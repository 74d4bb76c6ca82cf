#include "platform/x11/x11_event_poster.h"

#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>
#include <cstdlib>
#include <set>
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
#include <xcb/xcb.h>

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
    // Inside a grabbed press's handler the keyboard is frozen: the user's keys behind the press
    // (a Shift let go together with Return) are applied first, so the key waits for them.
    keyboard_.whenThawed(
        [this, pid, key = *key, keyDown, flags] { post(pid, key, keyDown, flags); });
    return true;
}

void X11EventPoster::post(std::int32_t pid, unsigned key, bool keyDown, std::uint64_t flags) {
    const auto frontmost = workspace_.frontmostApplication();
    if (!frontmost || frontmost->processIdentifier != pid) {
        logger_.info("Dropped a posted key for process " + std::to_string(pid) +
                     ": it is no longer frontmost");
        return;
    }
    workspace_.focusFrontmostWindow();
    // What Quillop's own windows asked of the server (a menu that closed and with it its
    // keyboard grab) must be done before the key arrives.
    syncQtConnection();

    // The modifiers held at this moment, as the server has them: one the user has let go since
    // the key events Quillop has seen is neither let go of nor pressed again. Those held are the
    // XTest keyboard's, whose other senders are clients: with the server grabbed none of them
    // can let a modifier go between this reading and the keys around it, which would press it
    // again after it was let go.
    Display* display = connection_.display();
    XGrabServer(display);
    const std::set<unsigned> heldNow = keyboard_.xtestHeldModifierKeys();
    std::vector<unsigned> released;
    for (const unsigned held : heldNow) {
        if (!(flags & modifierFlagOfX(held))) released.push_back(held);
    }
    std::vector<unsigned> pressed;
    for (const std::uint64_t flag : {ModifierFlags::shift, ModifierFlags::control,
                                     ModifierFlags::option, ModifierFlags::command}) {
        if (!(flags & flag)) continue;
        bool held = false;
        for (const unsigned modifier : heldNow) held = held || modifierFlagOfX(modifier) == flag;
        if (!held) pressed.push_back(xKeyCodeForModifierFlag(flag));
    }
    for (const unsigned modifier : released) fake(modifier, false);
    for (const unsigned modifier : pressed) fake(modifier, true);
    fake(key, keyDown);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) fake(*it, false);
    for (const unsigned modifier : released) fake(modifier, true);
    XUngrabServer(display);
    // The server has taken the keys when this returns.
    XSync(display, False);
}

void X11EventPoster::syncQtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* qt = x11 ? x11->connection() : nullptr;
    if (!qt) return;
    free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
}

}  // namespace quillop
