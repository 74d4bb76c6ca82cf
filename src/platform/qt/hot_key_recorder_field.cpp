/*
 * Records a global shortcut in a read-only line edit and stores it under a name in NamedHotKeys.
 * While focused, the field shows a prompt; each key press is translated by eventFromQtEvent and
 * judged by keyDown, which stores, removes or ignores it and then gives up focus. Out of focus,
 * the field shows the stored combination, kept current through an observation of that name.
 * displayText renders a combination with symbols or with spelled key names, looking keys up in two
 * tables and falling back to the numeric code.
 */
#include "platform/qt/hot_key_recorder_field.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>
#include <array>
#include <span>
#include <utility>

#include "platform/key_codes.h"
#include "platform/qt/qt_event_translation.h"

namespace quillop {

namespace {

// Any other modifier bits in an event are dropped before recording, so they never become part of a
// shortcut.
constexpr std::uint64_t recordedModifiers =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;
constexpr std::uint16_t forwardDeleteKeyCode = 117;

struct KeyName {
    std::uint16_t keyCode;
    const char* symbol;
    // The name on desktops that spell keys out, when it differs from the symbol.
    const char* word = nullptr;
};

// Function keys are the ones a shortcut may use without a modifier.
constexpr std::array<KeyName, 12> functionKeys = {{{122, "F1"},
                                                   {120, "F2"},
                                                   {99, "F3"},
                                                   {118, "F4"},
                                                   {96, "F5"},
                                                   {97, "F6"},
                                                   {98, "F7"},
                                                   {100, "F8"},
                                                   {101, "F9"},
                                                   {109, "F10"},
                                                   {103, "F11"},
                                                   {111, "F12"}}};

// Keys that a shortcut may use only with a modifier.
constexpr std::array<KeyName, 64> otherKeys = {{
    {KeyCode::a, "A"},
    {KeyCode::b, "B"},
    {KeyCode::c, "C"},
    {KeyCode::d, "D"},
    {KeyCode::e, "E"},
    {KeyCode::f, "F"},
    {KeyCode::g, "G"},
    {KeyCode::h, "H"},
    {KeyCode::i, "I"},
    {KeyCode::j, "J"},
    {KeyCode::k, "K"},
    {KeyCode::l, "L"},
    {KeyCode::m, "M"},
    {KeyCode::n, "N"},
    {KeyCode::o, "O"},
    {KeyCode::p, "P"},
    {KeyCode::q, "Q"},
    {KeyCode::r, "R"},
    {KeyCode::s, "S"},
    {KeyCode::t, "T"},
    {KeyCode::u, "U"},
    {KeyCode::v, "V"},
    {KeyCode::w, "W"},
    {KeyCode::x, "X"},
    {KeyCode::y, "Y"},
    {KeyCode::z, "Z"},
    {KeyCode::digit0, "0"},
    {KeyCode::digit1, "1"},
    {KeyCode::digit2, "2"},
    {KeyCode::digit3, "3"},
    {KeyCode::digit4, "4"},
    {KeyCode::digit5, "5"},
    {KeyCode::digit6, "6"},
    {KeyCode::digit7, "7"},
    {KeyCode::digit8, "8"},
    {KeyCode::digit9, "9"},
    {KeyCode::minus, "-"},
    {KeyCode::equal, "="},
    {KeyCode::leftBracket, "["},
    {KeyCode::rightBracket, "]"},
    {KeyCode::backslash, "\\"},
    {KeyCode::semicolon, ";"},
    {KeyCode::quote, "'"},
    {KeyCode::comma, ","},
    {KeyCode::period, "."},
    {KeyCode::slash, "/"},
    {KeyCode::grave, "`"},
    {KeyCode::space, "Space"},
    {KeyCode::returnKey, "\xe2\x86\xa9", "Return"},     // ↩
    {KeyCode::tab, "\xe2\x87\xa5", "Tab"},              // ⇥
    {KeyCode::deleteKey, "\xe2\x8c\xab", "Backspace"},  // ⌫
    {forwardDeleteKeyCode, "\xe2\x8c\xa6", "Del"},      // ⌦
    {KeyCode::escape, "\xe2\x8e\x8b", "Esc"},           // ⎋
    {KeyCode::leftArrow, "\xe2\x86\x90", "Left"},       // ←
    {KeyCode::rightArrow, "\xe2\x86\x92", "Right"},     // →
    {KeyCode::downArrow, "\xe2\x86\x93", "Down"},       // ↓
    {KeyCode::upArrow, "\xe2\x86\x91", "Up"},           // ↑
    {115, "\xe2\x86\x96", "Home"},                      // ↖
    {119, "\xe2\x86\x98", "End"},                       // ↘
    {116, "\xe2\x87\x9e", "PgUp"},                      // ⇞
    {121, "\xe2\x87\x9f", "PgDown"},                    // ⇟
    {KeyCode::keypadEnter, "\xe2\x8c\xa4", "Enter"},    // ⌤
    {KeyCode::keypadPlus, "Keypad +", "Num++"},
    {KeyCode::keypadMinus, "Keypad -", "Num+-"},
}};

bool isFunctionKey(std::uint16_t keyCode) {
    for (const auto& key : functionKeys)
        if (key.keyCode == keyCode) return true;
    return false;
}

// Searches the function keys first, then the others; with keyNames wording the word replaces the
// symbol when the entry has one, so the escape entry shows "Esc" while A stays "A".
QString keyName(std::uint16_t keyCode, KeyCombinationWording wording) {
    for (const auto& keys :
         {std::span<const KeyName>(functionKeys), std::span<const KeyName>(otherKeys)}) {
        for (const auto& key : keys) {
            if (key.keyCode != keyCode) continue;
            const bool spelled = wording == KeyCombinationWording::keyNames && key.word;
            return QString::fromUtf8(spelled ? key.word : key.symbol);
        }
    }
    // A code in neither table, such as 200, shows as "Key 200".
    return QStringLiteral("Key %1").arg(keyCode);
}

}  // namespace

HotKeyRecorderField::HotKeyRecorderField(NamedHotKeys& hotKeys, std::string name,
                                         const QString& title, KeyCombinationWording wording,
                                         QWidget* parent)
    : QLineEdit(parent), hotKeys_(hotKeys), name_(std::move(name)), wording_(wording) {
    setAccessibleName(title);
    // Read-only keeps typed characters out of the text; keyPressEvent handles every key instead.
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    // Tab reaches the field as a click does; the next Tab moves on without recording it.
    setFocusPolicy(Qt::StrongFocus);
    setPlaceholderText(QStringLiteral("Record Shortcut"));
    clearButton_ = addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                             QLineEdit::TrailingPosition);
    clearButton_->setToolTip(QStringLiteral("Remove Shortcut"));
    // Removing the shortcut notifies the observation below, which empties the text and hides this
    // button.
    connect(clearButton_, &QAction::triggered, this,
            [this] { hotKeys_.setShortcut(name_, std::nullopt); });
    // Held in observation_, so the field follows changes to this name made anywhere.
    observation_ = hotKeys_.observeShortcut(
        name_, [this](std::optional<KeyCombination> combination) { showCombination(combination); });
    showCombination(hotKeys_.shortcut(name_));
}

QString HotKeyRecorderField::displayText(const KeyCombination& combination,
                                         KeyCombinationWording wording) {
    const std::uint64_t flags = combination.modifierFlags;
    QString text;
    if (wording == KeyCombinationWording::keyNames) {
        const std::pair<std::uint64_t, const char*> names[] = {{ModifierFlags::control, "Super"},
                                                               {ModifierFlags::command, "Ctrl"},
                                                               {ModifierFlags::option, "Alt"},
                                                               {ModifierFlags::shift, "Shift"}};
        // Names are joined with '+' in this order; the command and shift flags with key A give
        // "Ctrl+Shift+A", since the command flag is named Ctrl and the control flag Super.
        for (const auto& [flag, modifier] : names)
            if (flags & flag) text += QString::fromUtf8(modifier) + QLatin1Char('+');
        return text + keyName(combination.keyCode, wording);
    }
    const std::pair<std::uint64_t, const char*> symbols[] = {
        {ModifierFlags::control, "\xe2\x8c\x83"},   // ⌃
        {ModifierFlags::option, "\xe2\x8c\xa5"},    // ⌥
        {ModifierFlags::shift, "\xe2\x87\xa7"},     // ⇧
        {ModifierFlags::command, "\xe2\x8c\x98"}};  // ⌘
    // Symbols follow each other without separators in the order control, option, shift, command,
    // so the shift and command flags with key A give the shift symbol, then the command symbol,
    // then "A".
    for (const auto& [flag, symbol] : symbols)
        if (flags & flag) text += QString::fromUtf8(symbol);
    return text + keyName(combination.keyCode, wording);
}

void HotKeyRecorderField::keyDown(const Event& event) {
    // Only key-down events reach recording, and only while the field has focus.
    if (event.type != EventType::keyDown || !hasFocus()) return;
    const std::uint64_t modifiers = event.modifierFlags & recordedModifiers;
    // Without a modifier, Escape leaves with nothing changed, Delete or forward delete removes the
    // shortcut, and any key other than a function key is ignored while the field keeps focus.
    if (modifiers == 0) {
        if (event.keyCode == KeyCode::escape) {
            clearFocus();
            return;
        }
        if (event.keyCode == KeyCode::deleteKey || event.keyCode == forwardDeleteKeyCode) {
            hotKeys_.setShortcut(name_, std::nullopt);
            clearFocus();
            return;
        }
        if (!isFunctionKey(event.keyCode)) return;
    }
    // Shift alone would take a capital letter from every application.
    const bool onlyShift = modifiers == ModifierFlags::shift;
    // Shift+F5 is recorded, but Shift+A is ignored.
    if (onlyShift && !isFunctionKey(event.keyCode)) return;
    // Storing notifies the observation, but showCombination waits while focused; clearFocus then
    // brings focusOutEvent, which shows the stored combination.
    hotKeys_.setShortcut(name_, KeyCombination{event.keyCode, modifiers});
    clearFocus();
}

void HotKeyRecorderField::keyPressEvent(QKeyEvent* event) {
    // Events that cannot be translated are not recorded, but every key event is accepted so none
    // reaches the parent widget.
    if (auto translated = eventFromQtEvent(*event, this)) keyDown(*translated);
    event->accept();
}

void HotKeyRecorderField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    setPlaceholderText(QStringLiteral("Press Shortcut"));
    // Emptying the text lets the "Press Shortcut" placeholder show while recording.
    setText({});
}

void HotKeyRecorderField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    setPlaceholderText(QStringLiteral("Record Shortcut"));
    // Shows the stored shortcut again, whether a new one was recorded or focus left unchanged
    // after Escape or Tab.
    showCombination(hotKeys_.shortcut(name_));
}

void HotKeyRecorderField::showCombination(const std::optional<KeyCombination>& combination) {
    // While focused the field keeps its prompt, so a change stored meanwhile appears only in
    // focusOutEvent.
    if (hasFocus()) return;
    setText(combination ? displayText(*combination, wording_) : QString());
    // The clear button shows only when a shortcut is stored.
    clearButton_->setVisible(combination.has_value());
}

}  // namespace quillop
