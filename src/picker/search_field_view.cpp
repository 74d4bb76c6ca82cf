/*
 * Turns key presses in the picker's search field into picker actions. fieldCommandFor maps a
 * key-down event to a field command by key code and modifiers, and doCommand runs the matching
 * callback. keyPressEvent joins the two and passes any key not handled to QLineEdit for ordinary
 * editing. Text changes reach textChanged only from the user's own edits, because showText raises
 * showing_ around its setText. A read-only field maps no commands.
 */
#include "picker/search_field_view.h"

#include <QKeyEvent>

#include "platform/current_event.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/qt/qt_event_translation.h"

namespace quillop {

namespace {

constexpr int fieldFontSize = 13;
// Only these modifiers decide a binding; every other bit in the event is ignored.
constexpr std::uint64_t bindingModifiers =
    ModifierFlags::shift | ModifierFlags::control | ModifierFlags::option | ModifierFlags::command;

void run(const std::function<void()>& callback) {
    if (callback) callback();
}

}  // namespace

std::optional<FieldCommand> fieldCommandFor(const Event& event) {
    if (event.type != EventType::keyDown) return std::nullopt;
    const std::uint64_t modifiers = event.modifierFlags & bindingModifiers;
    // Control alone selects the N, P, B and F motions; any other Control key maps to nothing.
    if (modifiers == ModifierFlags::control) {
        switch (event.keyCode) {
            case KeyCode::n:
                return FieldCommand::moveDown;
            case KeyCode::p:
                return FieldCommand::moveUp;
            case KeyCode::b:
                return FieldCommand::moveBackward;
            case KeyCode::f:
                return FieldCommand::moveForward;
            default:
                return std::nullopt;
        }
    }
    const bool isReturn =
        event.keyCode == KeyCode::returnKey || event.keyCode == KeyCode::keypadEnter;
    // For Return and keypad Enter, Option gives the newline that ignores the field editor, and
    // plain or Shift gives an ordinary newline. Any other combination, such as Command-Return,
    // gives nothing.
    if (isReturn) {
        if (modifiers == ModifierFlags::option)
            return FieldCommand::insertNewlineIgnoringFieldEditor;
        if (modifiers == 0 || modifiers == ModifierFlags::shift) return FieldCommand::insertNewline;
        return std::nullopt;
    }
    // Arrow keys count only with no modifiers, so a key such as Shift-Down is left to QLineEdit.
    if (modifiers != 0) return std::nullopt;
    switch (event.keyCode) {
        case KeyCode::downArrow:
            return FieldCommand::moveDown;
        case KeyCode::upArrow:
            return FieldCommand::moveUp;
        case KeyCode::leftArrow:
            return FieldCommand::moveLeft;
        case KeyCode::rightArrow:
            return FieldCommand::moveRight;
        default:
            return std::nullopt;
    }
}

SearchFieldView::SearchFieldView(const Platform& platform, bool isEditable,
                                 const QString& placeholderText, SearchFieldCallbacks callbacks,
                                 std::function<void(const std::string&)> textChanged)
    : platform_(platform), callbacks_(std::move(callbacks)), textChanged_(std::move(textChanged)) {
    QFont font = this->font();
    font.setPixelSize(fieldFontSize);
    setFont(font);
    setPlaceholderText(placeholderText);
    setReadOnly(!isEditable);
    // Only an editable field offers the clear button; neither shows a magnifier.
    setClearButtonEnabled(isEditable);
    setFocusPolicy(isEditable ? Qt::StrongFocus : Qt::NoFocus);
    // Echoes user edits to textChanged, skipping the changes made by showText through showing_.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!showing_ && textChanged_) textChanged_(text.toStdString());
    });
}

void SearchFieldView::showText(const std::string& text) {
    const QString value = QString::fromStdString(text);
    // An unchanged value returns before setText and signals nothing.
    if (value == this->text()) return;
    showing_ = true;
    setText(value);
    showing_ = false;
}

bool SearchFieldView::doCommand(FieldCommand command) {
    switch (command) {
        case FieldCommand::moveDown:
            run(callbacks_.onMoveDown);
            return true;
        case FieldCommand::moveUp:
            run(callbacks_.onMoveUp);
            return true;
        case FieldCommand::moveLeft:
        case FieldCommand::moveBackward:
            run(callbacks_.onMoveLeft);
            return true;
        case FieldCommand::moveRight:
        case FieldCommand::moveForward:
            run(callbacks_.onMoveRight);
            return true;
        // Return and Shift-Return both map to insertNewline, so Shift is read from the platform's
        // current event; without a current event, onReturn runs.
        case FieldCommand::insertNewline: {
            const std::optional<Event> current =
                platform_.currentEvent ? platform_.currentEvent->event() : std::nullopt;
            const bool shift = current && (current->modifierFlags & ModifierFlags::shift);
            run(shift ? callbacks_.onShiftReturn : callbacks_.onReturn);
            return true;
        }
        // Runs onOptionReturn but returns false, so keyPressEvent still passes the key on to
        // QLineEdit.
        case FieldCommand::insertNewlineIgnoringFieldEditor:
            run(callbacks_.onOptionReturn);
            return false;
    }
    // Reached only for a value outside the enum's listed cases.
    return false;
}

void SearchFieldView::keyPressEvent(QKeyEvent* event) {
    const std::optional<Event> translated = eventFromQtEvent(*event, this);
    // A key Qt delivered itself is the current event while the field handles it.
    std::optional<CurrentEvent::Handling> handling;
    // The translated key becomes the current event only when none is set already, and the returned
    // Handling is held until this method returns, so doCommand can read the key's modifiers.
    if (translated && platform_.currentEvent && !platform_.currentEvent->event()) {
        handling.emplace(platform_.currentEvent->handle(*translated));
    }
    // Read-only fields and keys that don't translate skip the commands and go straight to
    // QLineEdit.
    if (isEditable() && translated) {
        if (const auto command = fieldCommandFor(*translated); command && doCommand(*command)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace quillop
