#pragma once

#include <cstdint>
#include <unordered_set>

namespace quillop {

// The virtual key codes of the character keys: the 26 letters, the 10 digits of the main block,
// the 11 punctuation keys and the 18 keypad keys of the ANSI layout. Not among them: the ISO
// section key, the JIS-only keys, Return, Tab, Space, Delete, Escape, modifiers, function and
// navigation keys. Built once, on first use.
const std::unordered_set<int>& characterKeyCodes();

inline bool isCharacterKeyCode(std::uint16_t keyCode) {
    return characterKeyCodes().count(static_cast<int>(keyCode)) != 0;
}

}  // namespace quillop
