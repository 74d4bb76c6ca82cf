/*
 * Tests the mapping between Qt key events and the platform Event: which modifier each Qt flag
 * stands for, key codes and characters for ordinary keys, flagsChanged events for modifier keys,
 * and round trips through qtKeyEventFromEvent. The SimEditorBackend fixture tests then drive the
 * simulated keyboard and mouse. Typed keys must reach a focused Qt widget or the simulated editor
 * depending on which application was last switched to, clicked, shown or given a popup menu.
 */
#include "platform/qt/qt_event_translation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include "platform/key_codes.h"
#include "platform/qt/qt_screens.h"
#include "sim_editor_backend.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;

TEST(QtEventTranslationTest, ModifiersStandForTheKeysOfThisDesktop) {
    // Qt's Control stands for command, Alt for option and Meta for control, and the keypad
    // modifier adds no flag.
    EXPECT_EQ(modifierFlagsFromQt(Qt::ControlModifier), ModifierFlags::command);
    EXPECT_EQ(modifierFlagsFromQt(Qt::AltModifier), ModifierFlags::option);
    EXPECT_EQ(modifierFlagsFromQt(Qt::MetaModifier), ModifierFlags::control);
    EXPECT_EQ(modifierFlagsFromQt(Qt::ShiftModifier | Qt::KeypadModifier), ModifierFlags::shift);
    const std::uint64_t all = ModifierFlags::shift | ModifierFlags::control |
                              ModifierFlags::option | ModifierFlags::command;
    // capsLock goes in but does not come back, so only the four modifier flags survive the round
    // trip.
    EXPECT_EQ(modifierFlagsFromQt(qtModifiersFromFlags(all | ModifierFlags::capsLock)), all);
}

// One key press: what Qt sends (key, modifiers, text) and the keyDown expected from it.
struct KeyCase {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::uint16_t keyCode;
    std::uint64_t flags;
    std::string characters;
    std::string ignoringModifiers;
};

TEST(QtEventTranslationTest, KeyPressesCarryCodesFlagsAndCharacters) {
    // With command held, characters drops Qt's control text (\x16 for V) for the plain letter.
    // With control (Qt Meta) held, characters is the ASCII control code for N (\x0e) while
    // charactersIgnoringModifiers stays n. Backspace becomes DEL (\x7f) with deleteKey, Shift-!
    // keeps the digit1 key code, and the down arrow, which has no Qt text, takes its characters
    // from KeyCharacter.
    const KeyCase cases[] = {
        {Qt::Key_A, {}, "a", KeyCode::a, 0, "a", "a"},
        {Qt::Key_A, Qt::ShiftModifier, "A", KeyCode::a, ModifierFlags::shift, "A", "A"},
        {Qt::Key_V, Qt::ControlModifier, "\x16", KeyCode::v, ModifierFlags::command, "v", "v"},
        {Qt::Key_N, Qt::MetaModifier, "n", KeyCode::n, ModifierFlags::control, "\x0e", "n"},
        {Qt::Key_Exclam, Qt::ShiftModifier, "!", KeyCode::digit1, ModifierFlags::shift, "!", "!"},
        {Qt::Key_Return, Qt::AltModifier, "\r", KeyCode::returnKey, ModifierFlags::option, "\r",
         "\r"},
        {Qt::Key_Backspace, {}, "\b", KeyCode::deleteKey, 0, "\x7f", "\x7f"},
        {Qt::Key_Down,
         {},
         "",
         KeyCode::downArrow,
         0,
         KeyCharacter::downArrow,
         KeyCharacter::downArrow},
        {Qt::Key_Space, {}, " ", KeyCode::space, 0, " ", " "},
        {Qt::Key_5, Qt::KeypadModifier, "5", KeyCode::keypad5, 0, "5", "5"},
        {Qt::Key_Backslash, {}, "\\", KeyCode::backslash, 0, "\\", "\\"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keyCode);
        const QKeyEvent qt(QEvent::KeyPress, c.qtKey, c.modifiers, c.text);
        const auto event = eventFromQtEvent(qt);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->type, EventType::keyDown);
        EXPECT_EQ(event->keyCode, c.keyCode);
        EXPECT_EQ(event->modifierFlags, c.flags);
        EXPECT_EQ(event->characters, c.characters);
        EXPECT_EQ(event->charactersIgnoringModifiers, c.ignoringModifiers);
    }
    // A key with no key code gives no event at all.
    EXPECT_FALSE(eventFromQtEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_VolumeUp, {})));
}

TEST(QtEventTranslationTest, ModifierKeysAreFlagChangesAndRoundTrip) {
    // Pressing Control alone is a flagsChanged event, with the command key code and the command
    // flag set.
    const auto down = eventFromQtEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Control, {}));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->type, EventType::flagsChanged);
    EXPECT_EQ(down->keyCode, KeyCode::command);
    EXPECT_EQ(down->modifierFlags, ModifierFlags::command);
    // On release Qt still reports Control among the held modifiers, but the event must drop the
    // released key's own flag and keep only shift.
    const auto up = eventFromQtEvent(
        QKeyEvent(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier | Qt::ShiftModifier));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->modifierFlags, ModifierFlags::shift);

    // Type, key code and flags must survive the trip to a Qt event and back. Characters are not
    // compared.
    for (const Event& event : {*down, *up}) {
        const auto qt = qtKeyEventFromEvent(event);
        ASSERT_TRUE(qt);
        const auto back = eventFromQtEvent(*qt);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->type, event.type);
        EXPECT_EQ(back->keyCode, event.keyCode);
        EXPECT_EQ(back->modifierFlags, event.modifierFlags);
    }
}

TEST(QtEventTranslationTest, EveryKeyCodeWithAQtKeyComesBackUnchanged) {
    // All 128 codes, with and without shift. Codes that give no Qt event, or only Key_unknown, are
    // skipped rather than failed.
    for (std::uint16_t code = 0; code < 128; ++code) {
        for (bool shift : {false, true}) {
            Event event;
            event.keyCode = code;
            event.modifierFlags = shift ? ModifierFlags::shift : 0;
            const auto qt = qtKeyEventFromEvent(event);
            if (!qt || qt->key() == Qt::Key_unknown) continue;
            const auto back = eventFromQtEvent(*qt);
            ASSERT_TRUE(back) << code;
            EXPECT_EQ(back->keyCode, code);
        }
    }
}

using SimQtWindowsTest = testing::SimEditorBackend;

TEST_F(SimQtWindowsTest, TypingReachesTheFocusedQuillopWindowAsQtEventsAndNoOtherApplication) {
    // The editor is made frontmost first, so activating the field's window below is what gives the
    // keyboard back to this process.
    backend.switchTo(editor);
    QLineEdit field;
    field.setGeometry(100, 100, 200, 30);
    field.show();
    field.activateWindow();
    field.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(backend.keyboard.hasKeyWindow());

    std::vector<std::uint64_t> localFlags;
    // The monitor returns each event unchanged so that delivery goes on. One keyDown per character
    // of "Hi there" gives 8 entries.
    auto local = backend.monitors.addLocalMonitor(eventMaskOf(EventType::keyDown),
                                                  [&](const Event& event) -> std::optional<Event> {
                                                      localFlags.push_back(event.modifierFlags);
                                                      return event;
                                                  });
    backend.keyboard.type("Hi there");
    EXPECT_EQ(field.text(), "Hi there");
    EXPECT_EQ(editor.text(), "");
    EXPECT_EQ(localFlags.size(), 8u);

    // Switching to another application takes the keyboard from Quillop's window.
    backend.switchTo(editor);
    // After the switch the editor takes typed text, and the field keeps what it had.
    backend.keyboard.type("x");
    EXPECT_EQ(editor.text(), "x");
    EXPECT_EQ(field.text(), "Hi there");
}

TEST_F(SimQtWindowsTest, TheKeyboardFollowsTheWindowLastClickedOrOpened) {
    QWidget window;
    window.setGeometry(400, 300, 300, 120);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 10, 200, 30);
    auto* other = new QLineEdit(&window);
    other->setGeometry(10, 60, 200, 30);
    window.show();
    window.activateWindow();
    field->setFocus();
    QApplication::processEvents();
    // The simulated mouse measures y up from the bottom of the primary screen, while Qt measures
    // it down from the top, so y is height minus Qt's y.
    const double height = primaryScreenHeight(backend.screens);
    const auto click = [&](QWidget& widget) {
        const QPoint centre = widget.mapToGlobal(widget.rect().center());
        backend.mouse.click({static_cast<double>(centre.x()), height - centre.y()});
        QApplication::processEvents();
    };

    // Another application takes the keyboard; a click on the window gives it back, to the field
    // clicked.
    backend.switchTo(editor);
    // The "a" goes to the editor. The click both gives the window back the keyboard and moves
    // focus to the field clicked, so "b" lands in other.
    backend.keyboard.type("a");
    click(*other);
    backend.keyboard.type("b");
    EXPECT_EQ(editor.text(), "a");
    EXPECT_EQ(other->text(), "b");

    // Closed while another application had the keyboard, then opened again: it is key.
    backend.switchTo(editor);
    // Showing the window again makes it key even though the editor was frontmost, so Delete erases
    // other's "b" and the editor keeps "a".
    window.close();
    window.show();
    QApplication::processEvents();
    backend.keyboard.press(KeyCode::deleteKey);
    EXPECT_EQ(other->text(), "");
    EXPECT_EQ(editor.text(), "a");

    // A window that shows without taking the keyboard (a picker's panel) leaves it where it is.
    backend.switchTo(editor);
    QWidget panel;
    // Both settings are set, so showing the panel neither activates it nor takes focus, and the
    // "c" still reaches the editor.
    panel.setAttribute(Qt::WA_ShowWithoutActivating);
    panel.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    panel.setGeometry(100, 100, 100, 100);
    panel.show();
    QApplication::processEvents();
    backend.keyboard.type("c");
    EXPECT_EQ(editor.text(), "ac");
}

TEST_F(SimQtWindowsTest, AnOpenMenuHoldsTheKeyboardAndTheMouse) {
    QMenu menu;
    QAction* first = menu.addAction("first");
    QAction* second = menu.addAction("second");
    std::vector<QAction*> triggered;
    QObject::connect(&menu, &QMenu::triggered,
                     [&](QAction* action) { triggered.push_back(action); });
    menu.popup(QPoint(300, 300));
    QApplication::processEvents();
    ASSERT_TRUE(backend.keyboard.hasKeyWindow());

    // The first Down selects the first item and the second selects the second, so Return triggers
    // only second and closes the menu without typing into the editor.
    backend.keyboard.press(KeyCode::downArrow);
    backend.keyboard.press(KeyCode::downArrow);
    backend.keyboard.press(KeyCode::returnKey);
    EXPECT_THAT(triggered, ElementsAre(second));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(editor.text(), "");

    menu.popup(QPoint(300, 300));
    QApplication::processEvents();
    // actionGeometry is in the menu's own coordinates. Shifting by the menu's top-left gives
    // screen coordinates, which are then flipped for the simulated mouse.
    const QRect item = menu.actionGeometry(first).translated(menu.geometry().topLeft());
    const double height = primaryScreenHeight(backend.screens);
    backend.mouse.click({static_cast<double>(item.center().x()), height - item.center().y()});
    EXPECT_THAT(triggered, ElementsAre(second, first));
}

}  // namespace
}  // namespace quillop
