/*
 * Names virtual key codes and the characters reported for keys that type no text, so code and
 * tests can compare Event::keyCode and Event::characters against names. KeyCode values are
 * uint16_t, like Event::keyCode and HotKeyAction::keyCode.
 */
#pragma once

#include <cstdint>

namespace quillop {

// Virtual key codes as the desktop platform numbers its keys (the position of a key, not the
// character it types). Only the keys Quillop's code and tests name are listed.
namespace KeyCode {
// Codes follow the physical layout, not the alphabet: a, s, d and f are 0 to 3, so no code can be
// computed from a letter's place in the alphabet.
constexpr std::uint16_t a = 0;
constexpr std::uint16_t s = 1;
constexpr std::uint16_t d = 2;
constexpr std::uint16_t f = 3;
constexpr std::uint16_t h = 4;
constexpr std::uint16_t g = 5;
constexpr std::uint16_t z = 6;
constexpr std::uint16_t x = 7;
constexpr std::uint16_t c = 8;
constexpr std::uint16_t v = 9;
constexpr std::uint16_t isoSection = 10;
constexpr std::uint16_t b = 11;
constexpr std::uint16_t q = 12;
constexpr std::uint16_t w = 13;
constexpr std::uint16_t e = 14;
constexpr std::uint16_t r = 15;
constexpr std::uint16_t y = 16;
constexpr std::uint16_t t = 17;
// The digit row is not in digit order (6 is 22 and 5 is 23), so map digits through these names,
// never by adding an offset to digit1.
constexpr std::uint16_t digit1 = 18;
constexpr std::uint16_t digit2 = 19;
constexpr std::uint16_t digit3 = 20;
constexpr std::uint16_t digit4 = 21;
constexpr std::uint16_t digit6 = 22;
constexpr std::uint16_t digit5 = 23;
constexpr std::uint16_t equal = 24;
constexpr std::uint16_t digit9 = 25;
constexpr std::uint16_t digit7 = 26;
constexpr std::uint16_t minus = 27;
constexpr std::uint16_t digit8 = 28;
constexpr std::uint16_t digit0 = 29;
constexpr std::uint16_t rightBracket = 30;
constexpr std::uint16_t o = 31;
constexpr std::uint16_t u = 32;
constexpr std::uint16_t leftBracket = 33;
constexpr std::uint16_t i = 34;
constexpr std::uint16_t p = 35;
constexpr std::uint16_t returnKey = 36;
constexpr std::uint16_t l = 37;
constexpr std::uint16_t j = 38;
constexpr std::uint16_t quote = 39;
constexpr std::uint16_t k = 40;
constexpr std::uint16_t semicolon = 41;
constexpr std::uint16_t backslash = 42;
constexpr std::uint16_t comma = 43;
constexpr std::uint16_t slash = 44;
constexpr std::uint16_t n = 45;
constexpr std::uint16_t m = 46;
constexpr std::uint16_t period = 47;
constexpr std::uint16_t tab = 48;
constexpr std::uint16_t space = 49;
constexpr std::uint16_t grave = 50;
constexpr std::uint16_t deleteKey = 51;  // Backspace
constexpr std::uint16_t escape = 53;
// These name the modifier keys themselves; the ModifierFlags bits name the modifiers being held.
constexpr std::uint16_t command = 55;
constexpr std::uint16_t shift = 56;
constexpr std::uint16_t capsLock = 57;
constexpr std::uint16_t option = 58;
constexpr std::uint16_t control = 59;
constexpr std::uint16_t keypadDecimal = 65;
constexpr std::uint16_t keypadMultiply = 67;
constexpr std::uint16_t keypadPlus = 69;
constexpr std::uint16_t keypadClear = 71;
constexpr std::uint16_t keypadDivide = 75;
constexpr std::uint16_t keypadEnter = 76;
constexpr std::uint16_t keypadMinus = 78;
constexpr std::uint16_t keypadEquals = 81;
// Keypad 0 to 7 run from 82 to 89, then 8 skips to 91, so keypad8 is not keypad0 plus 8.
constexpr std::uint16_t keypad0 = 82;
constexpr std::uint16_t keypad1 = 83;
constexpr std::uint16_t keypad2 = 84;
constexpr std::uint16_t keypad3 = 85;
constexpr std::uint16_t keypad4 = 86;
constexpr std::uint16_t keypad5 = 87;
constexpr std::uint16_t keypad6 = 88;
constexpr std::uint16_t keypad7 = 89;
constexpr std::uint16_t keypad8 = 91;
constexpr std::uint16_t keypad9 = 92;
constexpr std::uint16_t jisYen = 93;
constexpr std::uint16_t jisUnderscore = 94;
constexpr std::uint16_t jisKeypadComma = 95;
constexpr std::uint16_t f1 = 122;
// The arrows run from 123 to 126 in the order left, right, down, up, unlike the up, down, left,
// right order of their KeyCharacter values.
constexpr std::uint16_t leftArrow = 123;
constexpr std::uint16_t rightArrow = 124;
constexpr std::uint16_t downArrow = 125;
constexpr std::uint16_t upArrow = 126;
}  // namespace KeyCode

// The characters the platform reports for the keys that type no text.
namespace KeyCharacter {
// Compared byte for byte with Event::characters, so each value must keep exactly these bytes.
constexpr const char* returnKey = "\r";
constexpr const char* tab = "\t";
constexpr const char* deleteKey = "\x7f";
constexpr const char* escape = "\x1b";
constexpr const char* upArrow = "\xef\x9c\x80";      // U+F700
constexpr const char* downArrow = "\xef\x9c\x81";    // U+F701
constexpr const char* leftArrow = "\xef\x9c\x82";    // U+F702
constexpr const char* rightArrow = "\xef\x9c\x83";   // U+F703
constexpr const char* keypadClear = "\xef\x9c\xb9";  // U+F739
// Keypad Enter reports a different character from Return, so a handler that treats both as Return
// must check both.
constexpr const char* keypadEnter = "\x03";
}  // namespace KeyCharacter

}  // namespace quillop
