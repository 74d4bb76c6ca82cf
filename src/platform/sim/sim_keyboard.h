#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/event.h"

namespace quillop {

class CurrentEvent;
class SimDesktop;
class SimEventMonitors;

// The keyboard of the simulated desktop. A key press goes where it goes on a real desktop: a
// global hot key that matches takes it; otherwise, while one of Quillop's own windows is key,
// the local monitors and then that window get it; else the global monitors see it and the
// frontmost application receives it. Each press is the current event while it is delivered.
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
    // Without a window made key, asks `finder` for one of Quillop's windows that has the keyboard
    // now (an empty receiver when none has).
    using KeyWindowFinder = std::function<KeyWindowReceiver()>;
    void setKeyWindowFinder(KeyWindowFinder finder) { finder_ = std::move(finder); }
    bool hasKeyWindow() const { return static_cast<bool>(keyWindow()); }

    // Events are marked as the current event while they are delivered.
    void setCurrentEvent(CurrentEvent* currentEvent) { currentEvent_ = currentEvent; }

    // Presses the key of `event` (a key-down event).
    void press(const Event& event);
    // Presses `keyCode` with `modifierFlags` on the US layout.
    void press(std::uint16_t keyCode, std::uint64_t modifierFlags = 0);
    // Types the UTF-8 `text` on the US layout, one press per character (Shift where needed).
    void type(std::string_view text);

    // Presses or releases modifier keys so that exactly `modifierFlags` are held: one
    // flags-changed event, which goes where a key press goes but passes no hot key.
    void holdModifiers(std::uint64_t modifierFlags);
    std::uint64_t heldModifiers() const { return held_; }

  private:
    KeyWindowReceiver keyWindow() const;
    void deliver(const Event& event);

    SimDesktop& desktop_;
    SimEventMonitors& monitors_;
    HotKeyHandler hotKeys_;
    KeyWindowReceiver keyWindow_;
    KeyWindowFinder finder_;
    CurrentEvent* currentEvent_ = nullptr;
    std::uint64_t held_ = 0;
};

}  // namespace quillop
