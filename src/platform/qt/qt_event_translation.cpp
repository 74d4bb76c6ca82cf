/*
 * Translates between Qt input events and the platform's Event, in both directions. Three lookup
 * tables pair Qt key values with virtual key codes: main keys, shifted punctuation and numeric-pad
 * keys. Lookup order, and the keypad and shift hints, decide which table answers. A key event
 * becomes a flags change when the key is a modifier, else key down or up, with characters derived
 * from Qt's text or key value. Mouse moves and left or right presses get their location flipped to
 * bottom-left coordinates. The reverse builds a QKeyEvent for key and flags-change events only.
 */
#include "platform/qt/qt_event_translation.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <array>

#include "platform/key_codes.h"

namespace quillop {

namespace {

// One table row; the same Qt key or key code may appear in more than one table, and the lookups
// below rely on searching the tables in a set order.
struct KeyPair {
    int qtKey;
    std::uint16_t keyCode;
};

// Keys of the main block and the editing and function keys.
constexpr KeyPair mainKeys[] = {
    {Qt::Key_A, KeyCode::a},
    {Qt::Key_S, KeyCode::s},
    {Qt::Key_D, KeyCode::d},
    {Qt::Key_F, KeyCode::f},
    {Qt::Key_H, KeyCode::h},
    {Qt::Key_G, KeyCode::g},
    {Qt::Key_Z, KeyCode::z},
    {Qt::Key_X, KeyCode::x},
    {Qt::Key_C, KeyCode::c},
    {Qt::Key_V, KeyCode::v},
    {Qt::Key_B, KeyCode::b},
    {Qt::Key_Q, KeyCode::q},
    {Qt::Key_W, KeyCode::w},
    {Qt::Key_E, KeyCode::e},
    {Qt::Key_R, KeyCode::r},
    {Qt::Key_Y, KeyCode::y},
    {Qt::Key_T, KeyCode::t},
    {Qt::Key_1, KeyCode::digit1},
    {Qt::Key_2, KeyCode::digit2},
    {Qt::Key_3, KeyCode::digit3},
    {Qt::Key_4, KeyCode::digit4},
    {Qt::Key_6, KeyCode::digit6},
    {Qt::Key_5, KeyCode::digit5},
    {Qt::Key_Equal, KeyCode::equal},
    {Qt::Key_9, KeyCode::digit9},
    {Qt::Key_7, KeyCode::digit7},
    {Qt::Key_Minus, KeyCode::minus},
    {Qt::Key_8, KeyCode::digit8},
    {Qt::Key_0, KeyCode::digit0},
    {Qt::Key_BracketRight, KeyCode::rightBracket},
    {Qt::Key_O, KeyCode::o},
    {Qt::Key_U, KeyCode::u},
    {Qt::Key_BracketLeft, KeyCode::leftBracket},
    {Qt::Key_I, KeyCode::i},
    {Qt::Key_P, KeyCode::p},
    {Qt::Key_Return, KeyCode::returnKey},
    {Qt::Key_L, KeyCode::l},
    {Qt::Key_J, KeyCode::j},
    {Qt::Key_Apostrophe, KeyCode::quote},
    {Qt::Key_K, KeyCode::k},
    {Qt::Key_Semicolon, KeyCode::semicolon},
    {Qt::Key_Backslash, KeyCode::backslash},
    {Qt::Key_Comma, KeyCode::comma},
    {Qt::Key_Slash, KeyCode::slash},
    {Qt::Key_N, KeyCode::n},
    {Qt::Key_M, KeyCode::m},
    {Qt::Key_Period, KeyCode::period},
    {Qt::Key_Tab, KeyCode::tab},
    {Qt::Key_Space, KeyCode::space},
    {Qt::Key_QuoteLeft, KeyCode::grave},
    {Qt::Key_Backspace, KeyCode::deleteKey},
    {Qt::Key_Escape, KeyCode::escape},
    {Qt::Key_Control, KeyCode::command},
    {Qt::Key_Shift, KeyCode::shift},
    {Qt::Key_CapsLock, KeyCode::capsLock},
    {Qt::Key_Alt, KeyCode::option},
    {Qt::Key_Meta, KeyCode::control},
    {Qt::Key_Enter, KeyCode::keypadEnter},
    {Qt::Key_F5, 96},
    {Qt::Key_F6, 97},
    {Qt::Key_F7, 98},
    {Qt::Key_F3, 99},
    {Qt::Key_F8, 100},
    {Qt::Key_F9, 101},
    {Qt::Key_F11, 103},
    {Qt::Key_F10, 109},
    {Qt::Key_F12, 111},
    {Qt::Key_Help, 114},
    {Qt::Key_Home, 115},
    {Qt::Key_PageUp, 116},
    {Qt::Key_Delete, 117},
    {Qt::Key_F4, 118},
    {Qt::Key_End, 119},
    {Qt::Key_F2, 120},
    {Qt::Key_PageDown, 121},
    {Qt::Key_F1, KeyCode::f1},
    {Qt::Key_Left, KeyCode::leftArrow},
    {Qt::Key_Right, KeyCode::rightArrow},
    {Qt::Key_Down, KeyCode::downArrow},
    {Qt::Key_Up, KeyCode::upArrow},
};

// What Qt reports for a key of the main block pressed with Shift.
constexpr KeyPair shiftedKeys[] = {
    {Qt::Key_Exclam, KeyCode::digit1},         {Qt::Key_At, KeyCode::digit2},
    {Qt::Key_NumberSign, KeyCode::digit3},     {Qt::Key_Dollar, KeyCode::digit4},
    {Qt::Key_Percent, KeyCode::digit5},        {Qt::Key_AsciiCircum, KeyCode::digit6},
    {Qt::Key_Ampersand, KeyCode::digit7},      {Qt::Key_Asterisk, KeyCode::digit8},
    {Qt::Key_ParenLeft, KeyCode::digit9},      {Qt::Key_ParenRight, KeyCode::digit0},
    {Qt::Key_Underscore, KeyCode::minus},      {Qt::Key_Plus, KeyCode::equal},
    {Qt::Key_BraceLeft, KeyCode::leftBracket}, {Qt::Key_BraceRight, KeyCode::rightBracket},
    {Qt::Key_Bar, KeyCode::backslash},         {Qt::Key_Colon, KeyCode::semicolon},
    {Qt::Key_QuoteDbl, KeyCode::quote},        {Qt::Key_Less, KeyCode::comma},
    {Qt::Key_Greater, KeyCode::period},        {Qt::Key_Question, KeyCode::slash},
    {Qt::Key_AsciiTilde, KeyCode::grave},      {Qt::Key_Backtab, KeyCode::tab},
};

// Qt reports the same key values for these as for the main block (Key_Plus, Key_0 and so on), so
// this table is consulted only when the keypad modifier is known or a keypad code must be mapped
// back.
constexpr KeyPair keypadKeys[] = {
    {Qt::Key_Period, KeyCode::keypadDecimal},
    {Qt::Key_Asterisk, KeyCode::keypadMultiply},
    {Qt::Key_Plus, KeyCode::keypadPlus},
    {Qt::Key_Clear, KeyCode::keypadClear},
    {Qt::Key_Slash, KeyCode::keypadDivide},
    {Qt::Key_Enter, KeyCode::keypadEnter},
    {Qt::Key_Minus, KeyCode::keypadMinus},
    {Qt::Key_Equal, KeyCode::keypadEquals},
    {Qt::Key_0, KeyCode::keypad0},
    {Qt::Key_1, KeyCode::keypad1},
    {Qt::Key_2, KeyCode::keypad2},
    {Qt::Key_3, KeyCode::keypad3},
    {Qt::Key_4, KeyCode::keypad4},
    {Qt::Key_5, KeyCode::keypad5},
    {Qt::Key_6, KeyCode::keypad6},
    {Qt::Key_7, KeyCode::keypad7},
    {Qt::Key_8, KeyCode::keypad8},
    {Qt::Key_9, KeyCode::keypad9},
};

// Linear search; the first row whose Qt key matches wins, and no value means the table has no such
// key.
template <std::size_t N>
std::optional<std::uint16_t> findCode(const KeyPair (&table)[N], int key) {
    for (const KeyPair& pair : table) {
        if (pair.qtKey == key) return pair.keyCode;
    }
    return std::nullopt;
}

// Reverse linear search by key code; the first match wins, with Qt::Key_unknown as the "not found"
// sentinel the callers test against.
template <std::size_t N>
int findKey(const KeyPair (&table)[N], std::uint16_t keyCode) {
    for (const KeyPair& pair : table) {
        if (pair.keyCode == keyCode) return pair.qtKey;
    }
    return Qt::Key_unknown;
}

// The flag a modifier key stands for; 0 for other keys.
std::uint64_t modifierKeyFlag(int key) {
    // Nonzero only for the five modifier keys. keyEventFromQt uses it to detect a flags change,
    // and qtKeyEventFromEvent uses it to tell press from release. modifierFlagsFromQt never yields
    // capsLock, so a Caps Lock press is the only way that flag enters an event.
    switch (key) {
        case Qt::Key_Shift:
            return ModifierFlags::shift;
        case Qt::Key_Control:
            return ModifierFlags::command;
        case Qt::Key_Alt:
            return ModifierFlags::option;
        case Qt::Key_Meta:
            return ModifierFlags::control;
        case Qt::Key_CapsLock:
            return ModifierFlags::capsLock;
        default:
            return 0;
    }
}

// The characters the platform reports for keys that type no text of their own.
const char* specialCharacters(std::uint16_t keyCode) {
    // Keys whose characters come from this fixed set instead of Qt's text. Both characters fields
    // get the same value, so modifiers never alter them.
    switch (keyCode) {
        case KeyCode::returnKey:
            return KeyCharacter::returnKey;
        case KeyCode::tab:
            return KeyCharacter::tab;
        case KeyCode::deleteKey:
            return KeyCharacter::deleteKey;
        case KeyCode::escape:
            return KeyCharacter::escape;
        case KeyCode::upArrow:
            return KeyCharacter::upArrow;
        case KeyCode::downArrow:
            return KeyCharacter::downArrow;
        case KeyCode::leftArrow:
            return KeyCharacter::leftArrow;
        case KeyCode::rightArrow:
            return KeyCharacter::rightArrow;
        case KeyCode::keypadClear:
            return KeyCharacter::keypadClear;
        case KeyCode::keypadEnter:
            return KeyCharacter::keypadEnter;
        default:
            return nullptr;
    }
}

// True when any character is a C0 control or DEL. This keeps control text that Qt may report for
// modified keys from standing as the key's own character.
bool isControlText(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    }
    return false;
}

// keyCode must already be resolved by the caller. The result copies modifiers and repeat state,
// then fills type and characters by the cases below.
Event keyEventFromQt(const QKeyEvent& key, std::uint16_t keyCode) {
    Event event;
    event.keyCode = keyCode;
    event.modifierFlags = modifierFlagsFromQt(key.modifiers());
    event.isARepeat = key.isAutoRepeat();

    // The key's own flag is set on press and cleared on release, whatever key.modifiers()
    // reported, so the event's flags show the state after the change; for example, releasing Alt
    // leaves option clear.
    if (const std::uint64_t flag = modifierKeyFlag(key.key())) {
        event.type = EventType::flagsChanged;
        if (key.type() == QEvent::KeyPress) {
            event.modifierFlags |= flag;
        } else {
            event.modifierFlags &= ~flag;
        }
        return event;
    }
    event.type = key.type() == QEvent::KeyPress ? EventType::keyDown : EventType::keyUp;

    const bool shift = event.modifierFlags & ModifierFlags::shift;
    // Special keys return early, so none of the text logic below applies to them.
    if (const char* special = specialCharacters(keyCode)) {
        event.characters = event.charactersIgnoringModifiers = special;
        return event;
    }
    QString ignoring;
    // Qt's letter keys hold uppercase values regardless of Shift, so the lowercase letter is built
    // and uppercased only with Shift: Qt::Key_G gives "g", or "G" with Shift.
    if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) {
        const QChar letter(static_cast<char16_t>(u'a' + (key.key() - Qt::Key_A)));
        ignoring = shift ? letter.toUpper() : letter;
    } else if (!key.text().isEmpty() && !isControlText(key.text())) {
        ignoring = key.text();
    } else if (key.key() >= Qt::Key_Space && key.key() <= Qt::Key_AsciiTilde) {
        ignoring = QChar(static_cast<char16_t>(key.key()));
    }
    event.charactersIgnoringModifiers = ignoring.toStdString();
    if (event.modifierFlags & ModifierFlags::command) {
        // Command (Ctrl here) types no control characters: the key's own character.
        event.characters = event.charactersIgnoringModifiers;
    } else if ((event.modifierFlags & ModifierFlags::control) && ignoring.size() == 1 &&
               ignoring[0].isLetter() && ignoring[0].unicode() < 0x80) {
        // Control with an ASCII letter yields the matching control character, the letter's
        // position in the alphabet: "c" or "C" gives 'c' - 'a' + 1 = 3.
        event.characters =
            std::string(1, static_cast<char>(ignoring[0].toLower().unicode() - 'a' + 1));
    } else {
        // Without Command or a Control letter, Qt's own text is kept, falling back to the computed
        // character when Qt supplied none.
        event.characters =
            key.text().isEmpty() ? event.charactersIgnoringModifiers : key.text().toStdString();
    }
    return event;
}

}  // namespace

// Only these four Qt modifiers count; KeypadModifier and any others are dropped.
std::uint64_t modifierFlagsFromQt(Qt::KeyboardModifiers modifiers) {
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= ModifierFlags::shift;
    if (modifiers & Qt::ControlModifier) flags |= ModifierFlags::command;
    if (modifiers & Qt::AltModifier) flags |= ModifierFlags::option;
    if (modifiers & Qt::MetaModifier) flags |= ModifierFlags::control;
    return flags;
}

// Inverse of modifierFlagsFromQt; capsLock and any other flag has no Qt modifier and is dropped.
Qt::KeyboardModifiers qtModifiersFromFlags(std::uint64_t flags) {
    Qt::KeyboardModifiers modifiers;
    if (flags & ModifierFlags::shift) modifiers |= Qt::ShiftModifier;
    if (flags & ModifierFlags::command) modifiers |= Qt::ControlModifier;
    if (flags & ModifierFlags::option) modifiers |= Qt::AltModifier;
    if (flags & ModifierFlags::control) modifiers |= Qt::MetaModifier;
    return modifiers;
}

// With keypad set, the keypad table answers first. Otherwise main keys come before shifted
// punctuation: Qt::Key_Plus gives keypadPlus on the keypad, else KeyCode::equal from the shifted
// table.
std::optional<std::uint16_t> keyCodeFromQtKey(int key, bool keypad) {
    if (keypad) {
        if (auto code = findCode(keypadKeys, key)) return code;
    }
    if (auto code = findCode(mainKeys, key)) return code;
    return findCode(shiftedKeys, key);
}

// The keypad table is always searched first, so keypad codes map back to their Qt keys. With
// shift, a code such as digit1 gives Qt::Key_Exclam instead of Qt::Key_1.
int qtKeyFromKeyCode(std::uint16_t keyCode, bool shift) {
    if (int key = findKey(keypadKeys, keyCode); key != Qt::Key_unknown) return key;
    if (shift) {
        if (int key = findKey(shiftedKeys, keyCode); key != Qt::Key_unknown) return key;
    }
    return findKey(mainKeys, keyCode);
}

std::optional<Event> eventFromQtEvent(const QEvent& qtEvent, const QWidget* receiver) {
    switch (qtEvent.type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto& key = static_cast<const QKeyEvent&>(qtEvent);
            const auto code =
                keyCodeFromQtKey(key.key(), key.modifiers().testFlag(Qt::KeypadModifier));
            // Keys found in no table produce no event at all, for both press and release.
            if (!code) return std::nullopt;
            return keyEventFromQt(key, *code);
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress: {
            const auto& mouse = static_cast<const QMouseEvent&>(qtEvent);
            Event event;
            if (qtEvent.type() == QEvent::MouseMove) {
                event.type = EventType::mouseMoved;
            } else if (mouse.button() == Qt::LeftButton) {
                event.type = EventType::leftMouseDown;
            } else if (mouse.button() == Qt::RightButton) {
                event.type = EventType::rightMouseDown;
            } else {
                // Presses of buttons other than left and right yield no event.
                return std::nullopt;
            }
            event.modifierFlags = modifierFlagsFromQt(mouse.modifiers());
            const QPointF point = mouse.scenePosition();
            // Qt's y grows downwards from the window top, so y is mirrored against the window
            // height: a point 100 down in a 400-high window becomes 300. Without a receiver the
            // height is 0 and y comes out negative.
            const double height = receiver ? receiver->window()->height() : 0;
            event.locationInWindow = {point.x(), height - point.y()};
            return event;
        }
        default:
            return std::nullopt;
    }
}

std::unique_ptr<QKeyEvent> qtKeyEventFromEvent(const Event& event) {
    const bool shift = event.modifierFlags & ModifierFlags::shift;
    const int key = qtKeyFromKeyCode(event.keyCode, shift);
    Qt::KeyboardModifiers modifiers = qtModifiersFromFlags(event.modifierFlags);
    // Keypad codes in this range get KeypadModifier, so keyCodeFromQtKey picks the keypad table on
    // the way back. Keypad Enter is left out; the main table still maps Qt::Key_Enter to
    // keypadEnter.
    if (event.keyCode >= KeyCode::keypadDecimal && event.keyCode <= KeyCode::keypad9 &&
        event.keyCode != KeyCode::keypadEnter) {
        modifiers |= Qt::KeypadModifier;
    }
    switch (event.type) {
        case EventType::flagsChanged: {
            // Pressed when the event's flags hold the key's own flag.
            const bool down = event.modifierFlags & modifierKeyFlag(key);
            // Flags-change events carry no text.
            return std::make_unique<QKeyEvent>(down ? QEvent::KeyPress : QEvent::KeyRelease, key,
                                               modifiers);
        }
        case EventType::keyDown:
        case EventType::keyUp: {
            QString text = QString::fromStdString(event.characters);
            // Special keys other than Return, Tab, Delete and Escape, such as the arrows and
            // keypad Clear and Enter, get empty text in the Qt event.
            if (specialCharacters(event.keyCode) && event.keyCode != KeyCode::returnKey &&
                event.keyCode != KeyCode::tab && event.keyCode != KeyCode::deleteKey &&
                event.keyCode != KeyCode::escape) {
                text.clear();
            }
            return std::make_unique<QKeyEvent>(
                event.type == EventType::keyDown ? QEvent::KeyPress : QEvent::KeyRelease, key,
                modifiers, text, event.isARepeat);
        }
        default:
            // Mouse and other event types have no Qt key event and give null.
            return nullptr;
    }
}

}  // namespace quillop
