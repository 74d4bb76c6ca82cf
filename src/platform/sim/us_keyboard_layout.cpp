/*
 * Maps characters to US keyboard keystrokes and keystrokes to key-down events, using two tables:
 * textKeys for keys whose character Shift may change, and fixedKeys for keys whose characters
 * never change. usKeystroke finds the first preferred textKeys entry typing a character;
 * usKeyEvent builds the event for a key code and modifiers, checking fixedKeys before textKeys;
 * usKeyEvents chains both over UTF-8 text and throws on malformed bytes or on a character no
 * preferred key types.
 */
#include "platform/sim/us_keyboard_layout.h"

#include <unicode/utf8.h>

#include <stdexcept>
#include <string>

#include "platform/key_codes.h"

namespace quillop {

namespace {

struct KeyCharacters {
    std::uint16_t keyCode;
    const char* plain;
    const char* shifted;
};

// The keys that type text, with their unshifted and shifted characters.
constexpr KeyCharacters textKeys[] = {
    {KeyCode::a, "a", "A"},
    {KeyCode::s, "s", "S"},
    {KeyCode::d, "d", "D"},
    {KeyCode::f, "f", "F"},
    {KeyCode::h, "h", "H"},
    {KeyCode::g, "g", "G"},
    {KeyCode::z, "z", "Z"},
    {KeyCode::x, "x", "X"},
    {KeyCode::c, "c", "C"},
    {KeyCode::v, "v", "V"},
    {KeyCode::isoSection, "§", "±"},
    {KeyCode::b, "b", "B"},
    {KeyCode::q, "q", "Q"},
    {KeyCode::w, "w", "W"},
    {KeyCode::e, "e", "E"},
    {KeyCode::r, "r", "R"},
    {KeyCode::y, "y", "Y"},
    {KeyCode::t, "t", "T"},
    {KeyCode::digit1, "1", "!"},
    {KeyCode::digit2, "2", "@"},
    {KeyCode::digit3, "3", "#"},
    {KeyCode::digit4, "4", "$"},
    {KeyCode::digit6, "6", "^"},
    {KeyCode::digit5, "5", "%"},
    {KeyCode::equal, "=", "+"},
    {KeyCode::digit9, "9", "("},
    {KeyCode::digit7, "7", "&"},
    {KeyCode::minus, "-", "_"},
    {KeyCode::digit8, "8", "*"},
    {KeyCode::digit0, "0", ")"},
    {KeyCode::rightBracket, "]", "}"},
    {KeyCode::o, "o", "O"},
    {KeyCode::u, "u", "U"},
    {KeyCode::leftBracket, "[", "{"},
    {KeyCode::i, "i", "I"},
    {KeyCode::p, "p", "P"},
    {KeyCode::l, "l", "L"},
    {KeyCode::j, "j", "J"},
    {KeyCode::quote, "'", "\""},
    {KeyCode::k, "k", "K"},
    {KeyCode::semicolon, ";", ":"},
    {KeyCode::backslash, "\\", "|"},
    {KeyCode::comma, ",", "<"},
    {KeyCode::slash, "/", "?"},
    {KeyCode::n, "n", "N"},
    {KeyCode::m, "m", "M"},
    {KeyCode::period, ".", ">"},
    {KeyCode::grave, "`", "~"},
    {KeyCode::space, " ", " "},
    {KeyCode::returnKey, "\r", "\r"},
    {KeyCode::tab, "\t", "\t"},
    {KeyCode::keypadDecimal, ".", "."},
    {KeyCode::keypadMultiply, "*", "*"},
    {KeyCode::keypadPlus, "+", "+"},
    {KeyCode::keypadDivide, "/", "/"},
    {KeyCode::keypadMinus, "-", "-"},
    {KeyCode::keypadEquals, "=", "="},
    {KeyCode::keypad0, "0", "0"},
    {KeyCode::keypad1, "1", "1"},
    {KeyCode::keypad2, "2", "2"},
    {KeyCode::keypad3, "3", "3"},
    {KeyCode::keypad4, "4", "4"},
    {KeyCode::keypad5, "5", "5"},
    {KeyCode::keypad6, "6", "6"},
    {KeyCode::keypad7, "7", "7"},
    {KeyCode::keypad8, "8", "8"},
    {KeyCode::keypad9, "9", "9"},
    {KeyCode::jisYen, "¥", "|"},
};

// Keys whose characters do not change with Shift and that usKeystroke() never chooses.
struct FixedKey {
    std::uint16_t keyCode;
    const char* characters;
};
// Looked up before textKeys, so these keys ignore Shift, Caps Lock and Control when their
// characters are set.
constexpr FixedKey fixedKeys[] = {
    {KeyCode::deleteKey, KeyCharacter::deleteKey},
    {KeyCode::escape, KeyCharacter::escape},
    {KeyCode::keypadClear, KeyCharacter::keypadClear},
    {KeyCode::keypadEnter, KeyCharacter::keypadEnter},
    {KeyCode::jisUnderscore, "_"},
    {KeyCode::jisKeypadComma, ","},
    {KeyCode::leftArrow, KeyCharacter::leftArrow},
    {KeyCode::rightArrow, KeyCharacter::rightArrow},
    {KeyCode::downArrow, KeyCharacter::downArrow},
    {KeyCode::upArrow, KeyCharacter::upArrow},
};

// Keys that usKeystroke() must not pick for a character another key types first.
bool isPreferredKey(std::uint16_t keyCode) {
    // Excludes the section key, the yen key and every code from keypadDecimal to keypad9, so "-"
    // comes from the main minus key and "5" from the digit row.
    return keyCode != KeyCode::isoSection && keyCode != KeyCode::jisYen &&
           (keyCode < KeyCode::keypadDecimal || keyCode > KeyCode::keypad9);
}

std::string utf8(char32_t c) {
    char bytes[U8_MAX_LENGTH];
    std::int32_t length = 0;
    // Length is advanced by the number of bytes written, from one to U8_MAX_LENGTH.
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(c));
    return std::string(bytes, static_cast<std::size_t>(length));
}

// Decodes one scalar at `pos`, moving it on; malformed bytes throw.
char32_t nextScalar(std::string_view text, std::size_t& pos) {
    auto at = static_cast<std::int32_t>(pos);
    UChar32 c;
    // U8_NEXT advances `at` past the sequence and sets c negative when the bytes there are not
    // well-formed UTF-8.
    U8_NEXT(text.data(), at, static_cast<std::int32_t>(text.size()), c);
    if (c < 0) throw std::invalid_argument("text is not UTF-8");
    // Writing back the advanced offset is what moves the caller's loop on.
    pos = static_cast<std::size_t>(at);
    return static_cast<char32_t>(c);
}

}  // namespace

std::optional<UsKeystroke> usKeystroke(char32_t character) {
    // A line feed is typed with Return, whose table character is a carriage return.
    if (character == U'\n') character = U'\r';
    const std::string text = utf8(character);
    // Entries are checked in table order, plain before shifted, so "A" gives KeyCode::a with
    // Shift, "!" gives digit1 with Shift, and space, Return and tab come out unshifted.
    for (const auto& key : textKeys) {
        if (!isPreferredKey(key.keyCode)) continue;
        if (text == key.plain) return UsKeystroke{key.keyCode, false};
        if (text == key.shifted) return UsKeystroke{key.keyCode, true};
    }
    return std::nullopt;
}

// Only key-down events are built; the modifiers are copied into the event unchanged.
Event usKeyEvent(std::uint16_t keyCode, std::uint64_t modifierFlags) {
    Event event;
    event.type = EventType::keyDown;
    event.keyCode = keyCode;
    event.modifierFlags = modifierFlags;
    for (const auto& key : fixedKeys) {
        if (key.keyCode == keyCode) {
            // The same characters go in both fields, with or without modifiers.
            event.characters = event.charactersIgnoringModifiers = key.characters;
            return event;
        }
    }
    for (const auto& key : textKeys) {
        if (key.keyCode != keyCode) continue;
        // A letter is a table entry whose plain text is one ASCII lowercase letter.
        const bool isLetter = key.plain[0] >= 'a' && key.plain[0] <= 'z' && key.plain[1] == 0;
        const bool shift = (modifierFlags & ModifierFlags::shift) != 0 ||
                           (isLetter && (modifierFlags & ModifierFlags::capsLock) != 0);
        event.charactersIgnoringModifiers = shift ? key.shifted : key.plain;
        event.characters = event.charactersIgnoringModifiers;
        if (isLetter && (modifierFlags & ModifierFlags::control) != 0) {
            // Control turns a letter into its control character, e.g. 'c' (0x63) & 0x1F gives
            // 0x03, while charactersIgnoringModifiers keeps the letter.
            event.characters = std::string(1, static_cast<char>(key.plain[0] & 0x1F));
        }
        return event;
    }
    return event;  // a key that types nothing: modifier and function keys
}

std::vector<Event> usKeyEvents(std::string_view text) {
    std::vector<Event> events;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = nextScalar(text, pos);
        auto stroke = usKeystroke(c);
        if (!stroke) {
            throw std::invalid_argument("no US key types \"" + utf8(c) + "\"");
        }
        // Each character becomes one key-down with at most Shift held; no key-up events are
        // produced.
        events.push_back(usKeyEvent(stroke->keyCode, stroke->shift ? ModifierFlags::shift : 0));
    }
    return events;
}

}  // namespace quillop
