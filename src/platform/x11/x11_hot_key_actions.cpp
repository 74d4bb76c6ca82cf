#include "platform/x11/x11_hot_key_actions.h"

#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "platform/event.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_monitors.h"
#include "platform/x11/x11_key_codes.h"
#include "platform/x11/x11_keyboard.h"
#include "platform/x11/x11_own_windows.h"

// Xlib defines macros (Bool, Status, None) that Qt's headers must not see.
#include <X11/Xlib.h>

namespace quillop {

namespace {

constexpr std::uint64_t hotKeyModifiers =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;

}  // namespace

X11HotKeyActions::X11HotKeyActions(X11Connection& connection, X11Keyboard& keyboard,
                                   X11EventMonitors& monitors, CurrentEvent& currentEvent, Log& log)
    : connection_(connection),
      keyboard_(keyboard),
      monitors_(monitors),
      currentEvent_(currentEvent),
      logger_(log, "com.quillop.Quillop", "HotKeys") {
    connection.addListener([this](XEvent& event) { handle(event); });
    monitors.setGrabQuery(
        [this](unsigned xKeyCode, std::uint64_t flags) { return grabs(xKeyCode, flags); });
}

X11HotKeyActions::~X11HotKeyActions() {
    monitors_.setGrabQuery(nullptr);
    for (const auto& [combination, actions] : actions_) ungrab(combination);
    XFlush(connection_.display());
}

std::optional<X11HotKeyActions::Combination> X11HotKeyActions::combinationOf(
    const HotKeyAction& action) const {
    const auto key = xKeyCodeForVirtual(action.keyCode);
    if (!key) return std::nullopt;
    unsigned mask = 0;
    for (const std::uint64_t flag : {ModifierFlags::shift, ModifierFlags::control,
                                     ModifierFlags::option, ModifierFlags::command}) {
        if (action.modifierFlags & flag) mask |= keyboard_.xModifierMask(flag);
    }
    return Combination{*key, mask};
}

std::vector<unsigned> X11HotKeyActions::lockVariants() const {
    const unsigned caps = keyboard_.capsLockMask();
    const unsigned num = keyboard_.numLockMask();
    return {0, caps, num, caps | num};
}

void X11HotKeyActions::grabRequests(const Combination& combination) const {
    for (const unsigned locks : lockVariants()) {
        XGrabKey(connection_.display(), static_cast<int>(combination.first),
                 combination.second | locks, connection_.root(), False, GrabModeAsync,
                 GrabModeSync);
    }
}

void X11HotKeyActions::ungrabRequests(const Combination& combination) const {
    for (const unsigned locks : lockVariants()) {
        XUngrabKey(connection_.display(), static_cast<int>(combination.first),
                   combination.second | locks, connection_.root());
    }
}

std::vector<bool> X11HotKeyActions::grab(const std::vector<Combination>& combinations) {
    // Combinations held already need no round trip.
    if (combinations.empty()) return {};
    std::vector<std::function<void()>> requests;
    requests.reserve(combinations.size());
    for (const Combination& combination : combinations) {
        requests.emplace_back([this, combination] { grabRequests(combination); });
    }
    const std::vector<int> errors = connection_.trapErrorsOfEach(requests);
    std::vector<bool> taken;
    std::vector<std::function<void()>> releases;
    for (std::size_t i = 0; i < combinations.size(); ++i) {
        taken.push_back(errors[i] == 0);
        if (errors[i] == 0) continue;
        const Combination& combination = combinations[i];
        releases.emplace_back([this, combination] { ungrabRequests(combination); });
        logger_.error("Cannot take the hot key with X key code " +
                      std::to_string(combination.first) + " and modifier mask " +
                      std::to_string(combination.second) + ": another application holds it");
    }
    if (!releases.empty()) connection_.trapErrorsOfEach(releases);
    return taken;
}

void X11HotKeyActions::ungrab(const Combination& combination) {
    connection_.trapErrors([&] { ungrabRequests(combination); });
}

bool X11HotKeyActions::add(const std::shared_ptr<HotKeyAction>& action) {
    return addAll({action}).front();
}

std::vector<bool> X11HotKeyActions::addAll(
    const std::vector<std::shared_ptr<HotKeyAction>>& actions) {
    std::vector<std::optional<Combination>> combinations;
    std::vector<Combination> wanted;
    for (const auto& action : actions) {
        combinations.push_back(action ? combinationOf(*action) : std::nullopt);
        const auto& combination = combinations.back();
        if (combination && !actions_.count(*combination) &&
            std::find(wanted.begin(), wanted.end(), *combination) == wanted.end()) {
            wanted.push_back(*combination);
        }
    }
    const std::vector<bool> grabbed = grab(wanted);
    std::vector<bool> added;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const auto& combination = combinations[i];
        const auto at =
            combination ? std::find(wanted.begin(), wanted.end(), *combination) : wanted.end();
        const bool held = combination && (at == wanted.end() ? actions_.count(*combination) > 0
                                                             : grabbed[at - wanted.begin()]);
        added.push_back(held);
        if (!held) continue;
        auto& list = actions_[*combination];
        if (std::find(list.begin(), list.end(), actions[i]) == list.end()) {
            list.push_back(actions[i]);
        }
    }
    return added;
}

void X11HotKeyActions::remove(const std::shared_ptr<HotKeyAction>& action) {
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
        auto& list = it->second;
        const auto found = std::find(list.begin(), list.end(), action);
        if (found == list.end()) continue;
        list.erase(found);
        if (list.empty()) {
            ungrab(it->first);
            actions_.erase(it);
            XFlush(connection_.display());
        }
        return;
    }
}

bool X11HotKeyActions::grabs(unsigned xKeyCode, std::uint64_t flags) const {
    unsigned mask = 0;
    for (const std::uint64_t flag : {ModifierFlags::shift, ModifierFlags::control,
                                     ModifierFlags::option, ModifierFlags::command}) {
        if (flags & flag & hotKeyModifiers) mask |= keyboard_.xModifierMask(flag);
    }
    return actions_.count({xKeyCode, mask}) > 0;
}

void X11HotKeyActions::handle(XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) return;
    if (event.xkey.window != connection_.root() && event.xkey.root != connection_.root()) return;
    Display* display = connection_.display();
    if (event.type == KeyRelease) return;
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    const Combination combination{event.xkey.keycode, event.xkey.state & relevant};
    const Event keyDown = monitors_.keyEvent(event.xkey.keycode, true, false);
    bool taken = false;
    const auto found = actions_.find(combination);
    keyboard_.setFrozen(true);
    if (found != actions_.end()) {
        // Handlers may add or remove actions, so ask a copy, newest first.
        const auto candidates = found->second;
        auto handling = currentEvent_.handle(keyDown);
        for (auto it = candidates.rbegin(); it != candidates.rend() && !taken; ++it) {
            if ((*it)->handler) taken = (*it)->handler(keyDown);
        }
    }
    // A taken press ends the grab at once: the keys a handler posted (an insertion's Backspaces)
    // wait behind the frozen keyboard and must go to the focused window, not to Quillop.
    if (taken) {
        XUngrabKeyboard(display, event.xkey.time);
    } else {
        XAllowEvents(display, ReplayKeyboard, event.xkey.time);
    }
    // Once the server has applied the keys that waited behind the press, the keys a handler
    // posted follow them.
    XSync(display, False);
    // A menu a handler opened could not take the keyboard from the grab: it takes it now.
    if (QWindow* popup = OwnWindows::shownPopup(); taken && popup) {
        popup->setKeyboardGrabEnabled(true);
        popup->setMouseGrabEnabled(true);
    }
    keyboard_.setFrozen(false);
    if (!taken) monitors_.deliver(keyDown);
}

}  // namespace quillop
