#pragma once

#include <Qt>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/event.h"

class QEvent;
class QKeyEvent;
class QWidget;

namespace quillop {

// Quillop's modifier flags stand for the keys of the desktop at hand. On Linux, Command is Ctrl
// (applications paste with Ctrl+V), Option is Alt and Control is Super.
std::uint64_t modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersFromFlags(std::uint64_t flags);

// The virtual key code of a Qt key (the unshifted key for shifted punctuation); no value for a
// key without one. `keypad` chooses the numeric-pad keys.
std::optional<std::uint16_t> keyCodeFromQtKey(int key, bool keypad = false);
// The Qt key of a virtual key code, shifted punctuation when `shift` is held; Qt::Key_unknown
// for a code without one.
int qtKeyFromKeyCode(std::uint16_t keyCode, bool shift = false);

// One input event on Quillop's own windows as the platform's event: key presses and releases
// (a modifier key's press or release is a flags change), mouse moves and presses with the
// location in the bottom-left coordinates of the window of `receiver` (the widget the event goes
// to). No value for other events and unknown keys.
std::optional<Event> eventFromQtEvent(const QEvent& event, const QWidget* receiver = nullptr);

// The Qt key event of a platform key event (key down, key up or flags change of a modifier key);
// null for other types.
std::unique_ptr<QKeyEvent> qtKeyEventFromEvent(const Event& event);

}  // namespace quillop
