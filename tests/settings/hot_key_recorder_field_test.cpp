/*
 * Tests the hot key recorder field. It records a combination under the name "toggle" into
 * `hotKeys`, rejects some keystrokes, and treats Escape, Delete and Tab as commands rather than as
 * keys to record. It also shows the stored combination in two wordings, symbols or key names. Key
 * presses come from the fixture's `press(key(...))`, given a key code, the key's character and
 * modifier flags. The field and `hotKeys` stay in step both ways: what the field records is stored
 * under its name, and a change made directly in `hotKeys` shows in the field.
 */
#include "platform/qt/hot_key_recorder_field.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QTest>

#include "platform/key_codes.h"
#include "settings/general_settings_view.h"
#include "settings_fixture.h"

namespace quillop {
namespace {

using HotKeyRecorder = testing::SettingsFixture;

TEST_F(HotKeyRecorder, RecordsShowsAndClearsTheNamedCombination) {
    HotKeyRecorderField field(hotKeys, "toggle", "Shortcut:", KeyCombinationWording::symbols);
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.placeholderText(), "Record Shortcut");
    // The clear button stays hidden while no combination is stored.
    EXPECT_FALSE(field.clearButton()->isVisible());
    showActive(field);

    // A click starts recording, and the placeholder changes from "Record Shortcut" to "Press
    // Shortcut".
    QTest::mouseClick(&field, Qt::LeftButton);
    ASSERT_TRUE(field.isRecording());
    EXPECT_EQ(field.placeholderText(), "Press Shortcut");
    // A letter with no modifier, or with only Shift, is not recorded, and recording goes on.
    press(key(KeyCode::e, "e"));
    EXPECT_FALSE(hotKeys.shortcut("toggle")) << "a plain letter would take typing away";
    press(key(KeyCode::e, "E", ModifierFlags::shift));
    EXPECT_FALSE(hotKeys.shortcut("toggle"));
    // Control with Command and Space is stored. Recording then ends, the combination shows in the
    // symbols wording, and the clear button appears.
    press(key(KeyCode::space, " ", ModifierFlags::control | ModifierFlags::command));
    ASSERT_TRUE(hotKeys.shortcut("toggle"));
    EXPECT_EQ(*hotKeys.shortcut("toggle"),
              (KeyCombination{KeyCode::space, ModifierFlags::control | ModifierFlags::command}));
    EXPECT_FALSE(field.isRecording());
    EXPECT_EQ(field.text(), "\u2303\u2318Space");
    EXPECT_TRUE(field.clearButton()->isVisible());

    // Escape cancels and keeps the combination; a function key needs no modifier.
    QTest::mouseClick(&field, Qt::LeftButton);
    // Escape ends recording and leaves the stored combination as it was.
    press(key(KeyCode::escape, KeyCharacter::escape));
    EXPECT_FALSE(field.isRecording());
    EXPECT_EQ(field.text(), "\u2303\u2318Space");
    QTest::mouseClick(&field, Qt::LeftButton);
    // A function key is accepted with no modifier at all.
    press(key(KeyCode::f1, "\xef\x9c\x84"));
    EXPECT_EQ(field.text(), "F1");

    // Changed elsewhere, then cleared with the clear button.
    hotKeys.setShortcut("toggle",
                        KeyCombination{KeyCode::k, ModifierFlags::option | ModifierFlags::shift});
    // A combination set directly in `hotKeys` shows in the field without any action on the field.
    EXPECT_EQ(field.text(), "\u2325\u21e7K");
    // The clear button removes the stored combination, empties the text and hides itself.
    field.clearButton()->trigger();
    EXPECT_FALSE(hotKeys.shortcut("toggle"));
    EXPECT_EQ(field.text(), "");
    EXPECT_FALSE(field.clearButton()->isVisible());

    // The recorded combination is a global hot key from then on.
    int presses = 0;
    hotKeys.onKeyDown("toggle", [&presses] { ++presses; });
    hotKeys.setShortcut("toggle", KeyCombination{KeyCode::k, ModifierFlags::command});
    // With the focus cleared the field is not recording, so the press reaches the registered
    // handler exactly once.
    field.clearFocus();
    press(key(KeyCode::k, "k", ModifierFlags::command));
    EXPECT_EQ(presses, 1);

    // Delete while recording removes the combination too.
    hotKeys.setShortcut("toggle", KeyCombination{KeyCode::k, ModifierFlags::command});
    QTest::mouseClick(&field, Qt::LeftButton);
    // Delete while recording removes the combination rather than recording Delete.
    press(key(KeyCode::deleteKey, KeyCharacter::deleteKey));
    EXPECT_FALSE(hotKeys.shortcut("toggle"));
}

TEST(HotKeyRecorderWording, SymbolsOrTheDesktopsKeyNames) {
    using W = KeyCombinationWording;
    // Symbols put modifiers in the order control, option, shift, command. Key names use Super,
    // Ctrl, Alt, Shift, with Command worded as Ctrl and Control as Super. So Command with Option
    // gives "Ctrl+Alt+E", and Control with Command gives "Super+Ctrl+Space".
    const struct {
        KeyCombination combination;
        const char* symbols;
        const char* keyNames;
    } cases[] = {
        {{KeyCode::e, ModifierFlags::command | ModifierFlags::option},
         "\u2325\u2318E",
         "Ctrl+Alt+E"},
        {{KeyCode::space, ModifierFlags::control | ModifierFlags::command},
         "\u2303\u2318Space",
         "Super+Ctrl+Space"},
        {{KeyCode::k, ModifierFlags::option | ModifierFlags::shift},
         "\u2325\u21e7K",
         "Alt+Shift+K"},
        {{KeyCode::digit1, ModifierFlags::control | ModifierFlags::option | ModifierFlags::shift |
                               ModifierFlags::command},
         "\u2303\u2325\u21e7\u23181",
         "Super+Ctrl+Alt+Shift+1"},
        {{KeyCode::f1, 0}, "F1", "F1"},
        {{KeyCode::returnKey, ModifierFlags::command}, "\u2318\u21a9", "Ctrl+Return"},
        {{KeyCode::deleteKey, ModifierFlags::option}, "\u2325\u232b", "Alt+Backspace"},
        {{KeyCode::escape, ModifierFlags::control}, "\u2303\u238b", "Super+Esc"},
        {{KeyCode::upArrow, ModifierFlags::shift | ModifierFlags::command},
         "\u21e7\u2318\u2191",
         "Ctrl+Shift+Up"},
        {{KeyCode::slash, ModifierFlags::command}, "\u2318/", "Ctrl+/"},
    };
    for (const auto& c : cases) {
        // Each case is traced by its key-names text, so a failure names the combination that
        // failed.
        SCOPED_TRACE(c.keyNames);
        EXPECT_EQ(HotKeyRecorderField::displayText(c.combination, W::symbols),
                  QString::fromUtf8(c.symbols));
        EXPECT_EQ(HotKeyRecorderField::displayText(c.combination, W::keyNames),
                  QString::fromUtf8(c.keyNames));
    }
}

TEST_F(HotKeyRecorder, TheGeneralTabShowsTheShortcutInThePlatformsWording) {
    const KeyCombination combination{KeyCode::e, ModifierFlags::command | ModifierFlags::option};
    hotKeys.setShortcut("toggle", combination);
    const std::pair<KeyCombinationWording, const char*> wordings[] = {
        {KeyCombinationWording::symbols, "\u2325\u2318E"},
        {KeyCombinationWording::keyNames, "Ctrl+Alt+E"}};
    for (const auto& [wording, shown] : wordings) {
        // The wording is read when the view is built, so each iteration builds a new view.
        sim.platform.keyCombinationWording = wording;
        GeneralSettingsView general(environment);
        ASSERT_NE(general.shortcutField(), nullptr);
        EXPECT_EQ(general.shortcutField()->text(), QString::fromUtf8(shown));
    }
    // Only the displayed text depends on the wording, and the stored combination is unchanged.
    EXPECT_EQ(hotKeys.shortcut("toggle"), combination) << "the stored form is the same";
}

TEST_F(HotKeyRecorder, TabReachesTheFieldAndLeavesIt) {
    hotKeys.setShortcut("toggle", KeyCombination{KeyCode::k, ModifierFlags::command});
    QWidget window;
    // All widgets are parented to the window, which deletes them when it goes.
    auto* row = new QHBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* field = new HotKeyRecorderField(hotKeys, "toggle",
                                          "Shortcut:", KeyCombinationWording::symbols, &window);
    auto* after = new QLineEdit(&window);
    row->addWidget(before);
    row->addWidget(field);
    row->addWidget(after);
    showActive(window);

    before->setFocus();
    // Tab into the field focuses it and starts recording at once.
    press(key(KeyCode::tab, KeyCharacter::tab));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(field->isRecording());
    EXPECT_EQ(field->placeholderText(), "Press Shortcut");
    // A Tab while recording moves the focus on instead of being recorded.
    press(key(KeyCode::tab, KeyCharacter::tab));
    EXPECT_TRUE(after->hasFocus()) << "Tab moves on; it is not recorded";
    press(key(KeyCode::tab, KeyCharacter::tab, ModifierFlags::shift));
    EXPECT_TRUE(field->hasFocus()) << "Shift-Tab comes back";
    press(key(KeyCode::tab, KeyCharacter::tab, ModifierFlags::shift));
    EXPECT_TRUE(before->hasFocus());
    // Moving through the field in both directions left the stored combination and its text
    // unchanged.
    EXPECT_EQ(hotKeys.shortcut("toggle"), (KeyCombination{KeyCode::k, ModifierFlags::command}));
    EXPECT_EQ(field->text(), "\u2318K");
}

}  // namespace
}  // namespace quillop
