#pragma once

#include <cstdint>
#include <string>

#include "platform/geometry.h"

namespace quillop {

// Event type numbers as the desktop platform defines them.
enum class EventType : std::uint32_t {
    leftMouseDown = 1,
    rightMouseDown = 3,
    mouseMoved = 5,
    keyDown = 10,
    keyUp = 11,
    flagsChanged = 12,
};

// Modifier flag values as the desktop platform defines them.
namespace ModifierFlags {
constexpr std::uint64_t capsLock = 0x10000;
constexpr std::uint64_t shift = 0x20000;
constexpr std::uint64_t control = 0x40000;
constexpr std::uint64_t option = 0x80000;
constexpr std::uint64_t command = 0x100000;
constexpr std::uint64_t deviceIndependentMask = 0xffff0000;
}  // namespace ModifierFlags

// One input event as monitors and handlers see it.
struct Event {
    EventType type = EventType::keyDown;
    std::uint16_t keyCode = 0;        // virtual key code
    std::uint64_t modifierFlags = 0;  // ModifierFlags values
    std::string characters;           // text the key produces with its modifiers
    std::string charactersIgnoringModifiers;
    Point locationInWindow;  // for mouse events
    bool isARepeat = false;
};

}  // namespace quillop
