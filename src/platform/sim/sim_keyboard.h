#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/event.h"

namespace quillop {

class SimDesktop;
class SimEventMonitors;

// The keyboard of the simulated desktop. A key press goes where it goes on a real desktop: a
// global hot key that matches takes it; otherwise, while one of Quillop's own windows is key,
// the local monitors and then that window get it; else the global monitors see it and the
// frontmost application receives it. Only key-down events are modelled.
class SimKeyboard {
  public:
    SimKeyboard(SimDesktop& desktop, SimEventMonitors& monitors);

    // The hot-key service's hook: returns true when a registered hot key took the press.
    using HotKeyHandler = std::function<bool(const Event&)>;
    void setHotKeyHandler(HotKeyHandler handler) { hotKeys_ = std::move(handler); }

    // Makes one of Quillop's windows key: presses go to `receiver` (after the local monitors)
    // until resignKeyWindow(); no other application sees them meanwhile.
    using KeyWindowReceiver = std::function<void(const Event&)>;
    void makeKeyWindow(KeyWindowReceiver receiver) { keyWindow_ = std::move(receiver); }
    void resignKeyWindow() { keyWindow_ = nullptr; }
    bool hasKeyWindow() const { return static_cast<bool>(keyWindow_); }

    // Presses the key of `event` (a key-down event).
    void press(const Event& event);
    // Presses `keyCode` with `modifierFlags` on the US layout.
    void press(std::uint16_t keyCode, std::uint64_t modifierFlags = 0);
    // Types the UTF-8 `text` on the US layout, one press per character (Shift where needed).
    void type(std::string_view text);

  private:
    SimDesktop& desktop_;
    SimEventMonitors& monitors_;
    HotKeyHandler hotKeys_;
    KeyWindowReceiver keyWindow_;
};

}  // namespace quillop
