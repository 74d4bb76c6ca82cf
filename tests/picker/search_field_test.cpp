/*
 * Tests the search field of the picker in its focused and unfocused forms, driving a simulated
 * picker environment through typed text and key presses. fieldCommandFor turns a key-down event
 * into a movement or newline command, and the focused field applies those commands to the
 * selection instead of its own caret. In the unfocused form the field never takes focus, and
 * characters typed into the other application are copied into the query. The command keys are
 * registered as hot keys in a fixed order; they are withdrawn while the menu is open and all
 * removed when the picker mode is deactivated.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "picker/non_key_search_field_view.h"
#include "picker/search_field_view.h"
#include "picker_view_environment.h"
#include "platform/key_codes.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Sets only the key code and modifier flags, leaving the event type at Event's default. The table
// test expects commands from such events but none from a keyUp, so that default must count as a
// key press.
Event key(std::uint16_t keyCode, std::uint64_t flags = 0) {
    Event event;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    return event;
}

// Plain arrows and Control-N/P/B/F move the selection. Return, Shift-Return and keypad Enter all
// give insertNewline, and Option-Return gives the field-editor-ignoring variant. Any other
// modifier on these keys, or a key outside the set, gives no command, so Command-Return and
// Shift-Down fall through to normal key handling.
TEST(FieldCommandTest, StandardKeyBindingsGiveTheFieldEditorCommands) {
    using C = FieldCommand;
    const struct {
        std::uint16_t keyCode;
        std::uint64_t flags;
        std::optional<FieldCommand> command;
    } cases[] = {
        {KeyCode::downArrow, 0, C::moveDown},
        {KeyCode::upArrow, 0, C::moveUp},
        {KeyCode::leftArrow, 0, C::moveLeft},
        {KeyCode::rightArrow, 0, C::moveRight},
        {KeyCode::n, ModifierFlags::control, C::moveDown},
        {KeyCode::p, ModifierFlags::control, C::moveUp},
        {KeyCode::b, ModifierFlags::control, C::moveBackward},
        {KeyCode::f, ModifierFlags::control, C::moveForward},
        {KeyCode::returnKey, 0, C::insertNewline},
        {KeyCode::returnKey, ModifierFlags::shift, C::insertNewline},
        {KeyCode::keypadEnter, 0, C::insertNewline},
        {KeyCode::returnKey, ModifierFlags::option, C::insertNewlineIgnoringFieldEditor},
        {KeyCode::returnKey, ModifierFlags::command, std::nullopt},
        {KeyCode::downArrow, ModifierFlags::shift, std::nullopt},
        {KeyCode::leftArrow, ModifierFlags::option, std::nullopt},
        {KeyCode::n, 0, std::nullopt},
        {KeyCode::escape, 0, std::nullopt},
        {KeyCode::a, ModifierFlags::command, std::nullopt},
    };
    for (const auto& c : cases) {
        // Labels each failure with its "keyCode/flags" pair, since every case shares the one
        // EXPECT.
        SCOPED_TRACE(std::to_string(c.keyCode) + "/" + std::to_string(c.flags));
        EXPECT_EQ(fieldCommandFor(key(c.keyCode, c.flags)), c.command);
    }
    // The same down arrow as the first case, now as a key-up, must give no command.
    Event up = key(KeyCode::downArrow);
    up.type = EventType::keyUp;
    EXPECT_EQ(fieldCommandFor(up), std::nullopt);
}

class SearchFieldTest : public ::testing::Test {
  protected:
    // Formats each registered hot-key combination as "code:flags", the same form as the table in
    // the hot-key test.
    std::vector<std::string> hotKeyTable() const {
        std::vector<std::string> rows;
        for (const auto& [code, flags] : env.hotKeys.combinations()) {
            rows.push_back(std::to_string(code) + ":" + std::to_string(flags));
        }
        return rows;
    }

    testing::PickerViewEnvironment env;
};

// The grid layout is switched on before opening so that up and down move by whole rows.
TEST_F(SearchFieldTest, TheFocusedFieldTakesTheTypingAndTheCommandKeys) {
    env.settings.isGrid().set(true);
    MainView& view = env.openFocused();
    SearchFieldView* field = view.searchField();
    EXPECT_TRUE(field->isEditable());
    EXPECT_TRUE(field->isClearButtonEnabled());
    EXPECT_EQ(field->placeholderText(), "Search and Press Return");
    EXPECT_EQ(field->font().pixelSize(), 13);
    EXPECT_TRUE(field->hasFocus());
    ASSERT_TRUE(env.keyboard.hasKeyWindow());

    // env.type delivers the text through the simulated keyboard, so it lands in the focused field
    // and never reaches the editor behind it.
    env.type("face");
    EXPECT_EQ(view.input(), "face");
    EXPECT_EQ(field->text(), "face");
    EXPECT_EQ(env.editor.text(), "Hello ") << "nothing reaches the editor";
    const auto& results = view.filteredEmojis();
    // More than 20 results are needed so that two row steps down from index 2 (to 18) stay in
    // range.
    ASSERT_GT(results.size(), 20u);
    EXPECT_EQ(view.selectedEmoji(), results[0]);

    // The expected indices imply rows of 8 for this query. From 0, right gives 1 and Control-F
    // gives 2; down then gives 10 and Control-N gives 18, and the reverse keys walk back through
    // 10, 2, 1 and 0.
    const struct {
        std::uint16_t keyCode;
        std::uint64_t flags;
        std::size_t index;
    } moves[] = {
        {KeyCode::rightArrow, 0, 1}, {KeyCode::f, ModifierFlags::control, 2},
        {KeyCode::downArrow, 0, 10}, {KeyCode::n, ModifierFlags::control, 18},
        {KeyCode::upArrow, 0, 10},   {KeyCode::p, ModifierFlags::control, 2},
        {KeyCode::leftArrow, 0, 1},  {KeyCode::b, ModifierFlags::control, 0},
    };
    for (const auto& move : moves) {
        env.keyboard.press(move.keyCode, move.flags);
        EXPECT_EQ(view.selectedEmoji(), results[move.index]) << move.keyCode;
    }
    EXPECT_EQ(field->text(), "face") << "the commands neither move the caret nor edit";
    // The caret stays at 4, the end of "face", so the arrow keys were taken as commands and not
    // applied to the text.
    EXPECT_EQ(field->cursorPosition(), 4);

    // A change of the query from elsewhere shows in the field.
    view.setInput("cat");
    EXPECT_EQ(field->text(), "cat");
}

// The poster is cleared only after the picker has opened and "face" was typed, so anything posted
// afterwards must come from the Escape handling.
TEST_F(SearchFieldTest, EscapeClosesTheFocusedPickerWithoutInserting) {
    env.openFocused();
    env.type("face");
    ASSERT_TRUE(env.pickerMode->active());
    env.poster.clearPosted();
    env.keyboard.press(KeyCode::escape);
    EXPECT_FALSE(env.pickerMode->active());
    EXPECT_EQ(env.view(), nullptr);
    // Lets 0.7 seconds of simulated time pass, so any delayed insertion would have had time to
    // show in the editor text.
    env.pass(0.7);
    EXPECT_EQ(env.editor.text(), "Hello ") << "nothing inserted";
    EXPECT_TRUE(env.poster.posted().empty());

    // Escape with a modifier is not the popup's: it stays open.
    env.openFocused();
    env.keyboard.press(KeyCode::escape, ModifierFlags::shift);
    EXPECT_TRUE(env.pickerMode->active());
}

// Typing the trigger "\a" into the editor opens the picker unfocused, with the text after the
// backslash as its query. No key window and a window that refuses focus keep the typing going to
// the other application.
TEST_F(SearchFieldTest, TheUnfocusedFieldIsReadOnlyAndNeverFocused) {
    env.type("\\a");
    MainView* view = env.view();
    ASSERT_NE(view, nullptr);
    SearchFieldView* field = view->searchField();
    EXPECT_FALSE(field->isEditable());
    EXPECT_FALSE(field->isClearButtonEnabled());
    EXPECT_EQ(field->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(env.keyboard.hasKeyWindow());
    EXPECT_TRUE(field->window()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
}

TEST_F(SearchFieldTest, CharactersTypedInTheOtherApplicationAreCopiedIntoTheQuery) {
    env.type("\\a");
    MainView* view = env.view();
    ASSERT_NE(view, nullptr);
    env.type("B c1!");
    // The query is "a" from the trigger plus the copied "B c1!". The editor shows the same
    // characters, because they are copied into the query and not taken from the editor.
    EXPECT_EQ(view->input(), "aB c1!");
    EXPECT_EQ(env.editor.text(), "Hello \\aB c1!");

    env.keyboard.press(KeyCode::deleteKey);
    EXPECT_EQ(view->input(), "aB c1");
    // A whole user-perceived character goes at once.
    view->setInput("a👍🏽");
    env.keyboard.press(KeyCode::deleteKey);
    EXPECT_EQ(view->input(), "a");
    env.keyboard.press(KeyCode::deleteKey);
    EXPECT_EQ(view->input(), "");
    EXPECT_TRUE(env.pickerMode->active());
    // Backspace with an empty query closes the picker; the query stays empty.
    env.keyboard.press(KeyCode::deleteKey);
    EXPECT_FALSE(env.pickerMode->active());
}

// Each listed key, including Delete with any modifier and the raw key code 115, must end the
// picker. Between cases the editor text is reset and the environment settled, so each case starts
// from a fresh "\ab" trigger.
TEST_F(SearchFieldTest, OtherKeysAndModifiedBackspacesCloseThePicker) {
    const struct {
        std::uint16_t keyCode;
        std::uint64_t flags;
    } closing[] = {
        {KeyCode::deleteKey, ModifierFlags::shift},
        {KeyCode::deleteKey, ModifierFlags::option},
        {KeyCode::deleteKey, ModifierFlags::capsLock},
        {KeyCode::deleteKey, ModifierFlags::control},
        {KeyCode::deleteKey, ModifierFlags::command},
        {KeyCode::tab, 0},
        {KeyCode::x, ModifierFlags::command},
        {115, 0},
        {KeyCode::f1, 0},
    };
    for (const auto& c : closing) {
        SCOPED_TRACE(std::to_string(c.keyCode) + "/" + std::to_string(c.flags));
        env.type("\\ab");
        ASSERT_TRUE(env.pickerMode->active());
        env.keyboard.press(c.keyCode, c.flags);
        EXPECT_FALSE(env.pickerMode->active());
        env.editor.setText("Hello ");
        env.settle();
    }
}

// The registration order of the thirteen shortcut actions must match the fixed code:flags list
// exactly, not just as a set.
TEST_F(SearchFieldTest, TheThirteenCommandKeysAreHotKeysInTableOrder) {
    env.type("\\s");
    MainView* view = env.view();
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> table = {
        "36:0",      "36:131072", "36:524288", "53:0",  "125:0",    "45:262144", "126:0",
        "35:262144", "123:0",     "11:262144", "124:0", "3:262144", "0:1048576",
    };
    const auto& actions = view->nonKeySearchField()->shortcutActions();
    ASSERT_EQ(actions.size(), 13u);
    std::vector<std::string> ordered;
    for (const auto& action : actions) {
        ordered.push_back(std::to_string(action->keyCode) + ":" +
                          std::to_string(action->modifierFlags));
    }
    EXPECT_EQ(ordered, table);

    // Each is taken from the editor; Command-A only beeps.
    for (const auto& action : actions) {
        // Return and Escape are left out of the presses. The other presses must neither reach the
        // editor nor close the picker.
        if (action->keyCode == KeyCode::returnKey || action->keyCode == KeyCode::escape) continue;
        env.keyboard.press(action->keyCode, action->modifierFlags);
    }
    EXPECT_EQ(env.editor.text(), "Hello \\s");
    // Of all the presses, only Command-A makes a sound, and it sounds exactly once.
    EXPECT_EQ(env.sound.beepCount(), 1);
    EXPECT_TRUE(env.pickerMode->active());

    // Opening and closing the menu withdraws them and registers each once again.
    for (int i = 0; i < 3; ++i) {
        view->setMenuOpen(true);
        EXPECT_TRUE(view->nonKeySearchField()->shortcutActions().empty());
        EXPECT_EQ(env.hotKeys.count(), 10u) << "the Command-digit keys stay";
        view->setMenuOpen(false);
    }
    EXPECT_EQ(env.hotKeys.count(), 23u);

    // Deactivation removes every hot key and every global monitor but one.
    env.pickerMode->deactivate();
    EXPECT_EQ(env.hotKeys.count(), 0u);
    EXPECT_EQ(env.monitors.globalMonitorCount(), 0u + 1u) << "only the trigger monitor stays";
}

}  // namespace
}  // namespace quillop
