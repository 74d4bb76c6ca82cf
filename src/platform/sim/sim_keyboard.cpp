#include "platform/sim/sim_keyboard.h"

#include <optional>

#include "platform/current_event.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/us_keyboard_layout.h"

namespace quillop {

SimKeyboard::SimKeyboard(SimDesktop& desktop, SimEventMonitors& monitors)
    : desktop_(desktop), monitors_(monitors) {}

SimKeyboard::KeyWindowReceiver SimKeyboard::keyWindow() const {
    if (keyWindow_) return keyWindow_;
    return finder_ ? finder_() : KeyWindowReceiver();
}

void SimKeyboard::press(const Event& event) {
    std::optional<CurrentEvent::Handling> handling;
    if (currentEvent_) handling.emplace(currentEvent_->handle(event));
    if (hotKeys_ && hotKeys_(event)) return;
    deliver(event);
}

void SimKeyboard::deliver(const Event& event) {
    // Copied: the receiver may resign the key window while it handles the press.
    if (KeyWindowReceiver receiver = keyWindow()) {
        if (auto delivered = monitors_.deliverLocal(event)) receiver(*delivered);
        return;
    }
    monitors_.deliverGlobal(event);
    // The monitors may have switched applications; the press goes to the one frontmost now.
    if (SimApplication* app = desktop_.frontmost()) app->receiveKey(event);
}

void SimKeyboard::press(std::uint16_t keyCode, std::uint64_t modifierFlags) {
    press(usKeyEvent(keyCode, modifierFlags));
}

void SimKeyboard::type(std::string_view text) {
    for (const Event& event : usKeyEvents(text)) press(event);
}

void SimKeyboard::holdModifiers(std::uint64_t modifierFlags) {
    // The key of the flag that changed, as the platform reports it.
    const std::uint64_t changed = held_ ^ modifierFlags;
    held_ = modifierFlags;
    Event event;
    event.type = EventType::flagsChanged;
    event.modifierFlags = modifierFlags;
    if (changed & ModifierFlags::command) {
        event.keyCode = KeyCode::command;
    } else if (changed & ModifierFlags::shift) {
        event.keyCode = KeyCode::shift;
    } else if (changed & ModifierFlags::option) {
        event.keyCode = KeyCode::option;
    } else if (changed & ModifierFlags::control) {
        event.keyCode = KeyCode::control;
    } else if (changed & ModifierFlags::capsLock) {
        event.keyCode = KeyCode::capsLock;
    }
    std::optional<CurrentEvent::Handling> handling;
    if (currentEvent_) handling.emplace(currentEvent_->handle(event));
    deliver(event);
}

}  // namespace quillop
