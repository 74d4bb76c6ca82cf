#include "platform/sim/sim_keyboard.h"

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/us_keyboard_layout.h"

namespace quillop {

SimKeyboard::SimKeyboard(SimDesktop& desktop, SimEventMonitors& monitors)
    : desktop_(desktop), monitors_(monitors) {}

void SimKeyboard::press(const Event& event) {
    if (hotKeys_ && hotKeys_(event)) return;
    if (keyWindow_) {
        // Copied: the receiver may resign the key window while it handles the press.
        KeyWindowReceiver receiver = keyWindow_;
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

}  // namespace quillop
