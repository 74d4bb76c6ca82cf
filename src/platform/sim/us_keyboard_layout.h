#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/event.h"

namespace quillop {

// The US keyboard layout, for driving the simulated desktop by text.

// The key that types one character, and whether Shift is held for it.
struct UsKeystroke {
    std::uint16_t keyCode = 0;
    bool shift = false;
};

// The keystroke of `character` (one Unicode scalar, "\n" is Return); no value for a character
// the layout has no key for.
std::optional<UsKeystroke> usKeystroke(char32_t character);

// The key-down event of `keyCode` pressed with `modifierFlags`: the characters the layout types
// with those modifiers (Shift and Caps Lock choose the shifted character, Control turns a letter
// into its control character; Option is not modelled) and the characters ignoring every modifier
// but Shift.
Event usKeyEvent(std::uint16_t keyCode, std::uint64_t modifierFlags = 0);

// The key-down events that type the UTF-8 `text`. Throws std::invalid_argument for a character
// the layout has no key for.
std::vector<Event> usKeyEvents(std::string_view text);

}  // namespace quillop
