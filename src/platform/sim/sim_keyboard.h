#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/event.h"
#include "platform/run_loop.h"

namespace quillop {

class CurrentEvent;
class SimDesktop;
class SimEventMonitors;
class VirtualRunLoop;

// The keyboard of the simulated desktop. A key press goes where it goes on a real desktop: a
// global hot key that matches takes it; otherwise, while one of Quillop's own windows is key,
// the local monitors and then that window get it; else the global monitors see it and the
// frontmost application receives it. Each press is the current event while it is delivered.
// Keys can also be typed on the virtual clock, as a person types whatever Quillop is doing: while
// Quillop's main thread is busy (waiting for a slow application), a key of an added hot key
// freezes the keyboard, so that it and every later key wait for the main thread, and any other
// key reaches the frontmost application at once and the monitors once the main thread is free.
class SimKeyboard {
  public:
    SimKeyboard(SimDesktop& desktop, SimEventMonitors& monitors);

    // The hot-key service's hook: returns true when a registered hot key took the press.
    using HotKeyHandler = std::function<bool(const Event&)>;
    void setHotKeyHandler(HotKeyHandler handler) { hotKeys_ = std::move(handler); }
    // The hot-key service's other hook: whether a hot key is added for the press's combination.
    void setHotKeyQuery(HotKeyHandler query) { hotKeyQuery_ = std::move(query); }
    // The virtual clock the timed keys follow.
    void setClock(VirtualRunLoop* clock) { clock_ = clock; }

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

    // Presses the key of `event` at the virtual time `at` (now when it has passed).
    void pressAt(Seconds at, const Event& event);
    // Types `text` on the US layout, its first key at `at` and each further one `gap` seconds
    // after the one before; returns the time of the last.
    Seconds typeAt(Seconds at, std::string_view text, Seconds gap);
    // Quillop's main thread is busy for `seconds`: while timed keys wait, the clock moves on and
    // those due meanwhile arrive as the class comment says; otherwise nothing happens.
    void busy(Seconds seconds);

    // Presses or releases modifier keys so that exactly `modifierFlags` are held: one
    // flags-changed event, which goes where a key press goes but passes no hot key.
    void holdModifiers(std::uint64_t modifierFlags);
    std::uint64_t heldModifiers() const { return held_; }

  private:
    KeyWindowReceiver keyWindow() const;
    void deliver(const Event& event);
    void pressNow(const Event& event);
    void arriveWhileBusy(const Event& event);
    void pressDue();
    void thaw();

    struct Timed {
        Seconds at;
        Event event;
    };

    SimDesktop& desktop_;
    SimEventMonitors& monitors_;
    HotKeyHandler hotKeys_;
    HotKeyHandler hotKeyQuery_;
    VirtualRunLoop* clock_ = nullptr;
    std::vector<Timed> timed_;  // by time, then by order of typing
    std::deque<Event> frozen_;  // the keys waiting behind a hot key for the main thread
    int deliveringGlobally_ = 0;
    std::deque<Event> behindCurrent_;  // reach the application after the key being delivered
    KeyWindowReceiver keyWindow_;
    KeyWindowFinder finder_;
    CurrentEvent* currentEvent_ = nullptr;
    std::uint64_t held_ = 0;
};

}  // namespace quillop
