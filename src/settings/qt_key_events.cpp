/*
 * Turns a platform key event into a QKeyEvent that a Qt text field can handle. qtKey maps the
 * editing and navigation key codes to Qt keys and leaves every other code unknown. qtKeyEventFor
 * then adds the modifiers and, for unknown keys and space, the typed characters as text.
 */
#include "settings/qt_key_events.h"

#include "platform/key_codes.h"

namespace quillop {

namespace {

Qt::Key qtKey(std::uint16_t keyCode) {
    switch (keyCode) {
        case KeyCode::deleteKey:
            return Qt::Key_Backspace;
        case 117:
            return Qt::Key_Delete;
        case KeyCode::returnKey:
            return Qt::Key_Return;
        case KeyCode::keypadEnter:
            return Qt::Key_Enter;
        case KeyCode::tab:
            return Qt::Key_Tab;
        case KeyCode::escape:
            return Qt::Key_Escape;
        case KeyCode::leftArrow:
            return Qt::Key_Left;
        case KeyCode::rightArrow:
            return Qt::Key_Right;
        case KeyCode::upArrow:
            return Qt::Key_Up;
        case KeyCode::downArrow:
            return Qt::Key_Down;
        case KeyCode::space:
            return Qt::Key_Space;
        default:
            return Qt::Key_unknown;
    }
}

}  // namespace

QKeyEvent qtKeyEventFor(const Event& event) {
    Qt::KeyboardModifiers modifiers;
    // Command maps to Qt's Control and Control maps to Qt's Meta. Option is not passed on as a
    // modifier.
    if (event.modifierFlags & ModifierFlags::shift) modifiers |= Qt::ShiftModifier;
    if (event.modifierFlags & ModifierFlags::command) modifiers |= Qt::ControlModifier;
    if (event.modifierFlags & ModifierFlags::control) modifiers |= Qt::MetaModifier;
    const Qt::Key key = qtKey(event.keyCode);
    // Mapped keys other than space carry no text, so Return, for example, edits the field without
    // also inserting its characters.
    const QString text = key == Qt::Key_unknown || key == Qt::Key_Space
                             ? QString::fromStdString(event.characters)
                             : QString();
    const auto type = event.type == EventType::keyUp ? QEvent::KeyRelease : QEvent::KeyPress;
    // The platform key code serves as both the native scan code and the native virtual key, and
    // the raw modifier flags serve as the native modifiers.
    return QKeyEvent(type, key, modifiers, event.keyCode, event.keyCode,
                     static_cast<quint32>(event.modifierFlags), text, event.isARepeat);
}

}  // namespace quillop
