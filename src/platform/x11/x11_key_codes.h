#pragma once

#include <cstdint>
#include <optional>

namespace quillop {

// X key codes are evdev codes plus 8; they name key positions, as virtual key codes do.
constexpr unsigned evdevOffset = 8;

// The virtual key code of the key at X key code `xKeyCode`; no value for a key without one.
std::optional<std::uint16_t> virtualKeyCodeForX(unsigned xKeyCode);
// The X key code of virtual key code `keyCode`; no value for a key this keyboard lacks.
std::optional<unsigned> xKeyCodeForVirtual(std::uint16_t keyCode);

// What a modifier key stands for in Quillop's vocabulary: Ctrl is Command, Alt is Option, Super
// is Control; Shift and Caps Lock are themselves. 0 for any other key.
std::uint64_t modifierFlagOfX(unsigned xKeyCode);

// The X key code Quillop presses for a modifier flag (the left-hand key).
unsigned xKeyCodeForModifierFlag(std::uint64_t flag);

}  // namespace quillop
