#include "platform/sim/sim_keyboard.h"

#include <algorithm>
#include <optional>

#include "platform/current_event.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/us_keyboard_layout.h"
#include "platform/virtual_run_loop.h"

namespace quillop {

SimKeyboard::SimKeyboard(SimDesktop& desktop, SimEventMonitors& monitors)
    : desktop_(desktop), monitors_(monitors) {}

SimKeyboard::KeyWindowReceiver SimKeyboard::keyWindow() const {
    if (keyWindow_) return keyWindow_;
    return finder_ ? finder_() : KeyWindowReceiver();
}

void SimKeyboard::press(const Event& event) {
    // Behind a frozen key, a key waits its turn.
    if (!frozen_.empty()) {
        frozen_.push_back(event);
        return;
    }
    pressNow(event);
}

void SimKeyboard::pressNow(const Event& event) {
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
    // Keys that arrive while a monitor keeps the main thread busy come after this one.
    ++deliveringGlobally_;
    monitors_.deliverGlobal(event);
    --deliveringGlobally_;
    // The monitors may have switched applications; the press goes to the one frontmost now.
    if (SimApplication* app = desktop_.frontmost()) app->receiveKey(event);
    if (deliveringGlobally_ > 0) return;
    while (!behindCurrent_.empty()) {
        const Event later = behindCurrent_.front();
        behindCurrent_.pop_front();
        if (SimApplication* app = desktop_.frontmost()) app->receiveKey(later);
    }
}

void SimKeyboard::press(std::uint16_t keyCode, std::uint64_t modifierFlags) {
    press(usKeyEvent(keyCode, modifierFlags));
}

void SimKeyboard::type(std::string_view text) {
    for (const Event& event : usKeyEvents(text)) press(event);
}

void SimKeyboard::pressAt(Seconds at, const Event& event) {
    const auto later =
        std::upper_bound(timed_.begin(), timed_.end(), at,
                         [](Seconds time, const Timed& key) { return time < key.at; });
    timed_.insert(later, {at, event});
    if (clock_) clock_->postAfter(at - clock_->now(), [this] { pressDue(); });
}

Seconds SimKeyboard::typeAt(Seconds at, std::string_view text, Seconds gap) {
    Seconds time = at;
    bool first = true;
    for (const Event& event : usKeyEvents(text)) {
        if (!first) time += gap;
        first = false;
        pressAt(time, event);
    }
    return time;
}

void SimKeyboard::pressDue() {
    while (!timed_.empty() && clock_ && timed_.front().at <= clock_->now()) {
        const Event event = timed_.front().event;
        timed_.erase(timed_.begin());
        press(event);
    }
}

void SimKeyboard::busy(Seconds seconds) {
    // Without a typist on the clock the wait is only counted, so that the timers of the tests
    // that type nothing on it keep their times.
    if (!clock_ || timed_.empty()) return;
    const Seconds end = clock_->now() + seconds;
    while (!timed_.empty() && timed_.front().at <= end) {
        const Timed key = timed_.front();
        timed_.erase(timed_.begin());
        clock_->elapse(key.at - clock_->now());
        arriveWhileBusy(key.event);
    }
    clock_->elapse(end - clock_->now());
}

void SimKeyboard::arriveWhileBusy(const Event& event) {
    if (!frozen_.empty() || (hotKeyQuery_ && hotKeyQuery_(event))) {
        frozen_.push_back(event);
        if (frozen_.size() == 1) clock_->post([this] { thaw(); });
        return;
    }
    // One of Quillop's windows gets it, or the monitors see it, once the main thread is free.
    if (!keyWindow()) {
        if (deliveringGlobally_ > 0) {
            behindCurrent_.push_back(event);
        } else if (SimApplication* app = desktop_.frontmost()) {
            app->receiveKey(event);
        }
    }
    clock_->post([this, event] {
        std::optional<CurrentEvent::Handling> handling;
        if (currentEvent_) handling.emplace(currentEvent_->handle(event));
        if (KeyWindowReceiver receiver = keyWindow()) {
            if (auto delivered = monitors_.deliverLocal(event)) receiver(*delivered);
            return;
        }
        monitors_.deliverGlobal(event);
    });
}

void SimKeyboard::thaw() {
    while (!frozen_.empty()) {
        const Event event = frozen_.front();
        frozen_.pop_front();
        pressNow(event);
    }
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
