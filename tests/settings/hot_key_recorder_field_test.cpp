#include "platform/qt/hot_key_recorder_field.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include "platform/key_codes.h"
#include "settings_fixture.h"

namespace quillop {
namespace {

using HotKeyRecorder = testing::SettingsFixture;

TEST_F(HotKeyRecorder, RecordsShowsAndClearsTheNamedCombination) {
    HotKeyRecorderField field(hotKeys, "toggle", "Shortcut:");
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.placeholderText(), "Record Shortcut");
    EXPECT_FALSE(field.clearButton()->isVisible());
    showActive(field);

    QTest::mouseClick(&field, Qt::LeftButton);
    ASSERT_TRUE(field.isRecording());
    EXPECT_EQ(field.placeholderText(), "Press Shortcut");
    press(key(KeyCode::e, "e"));
    EXPECT_FALSE(hotKeys.shortcut("toggle")) << "a plain letter would take typing away";
    press(key(KeyCode::e, "E", ModifierFlags::shift));
    EXPECT_FALSE(hotKeys.shortcut("toggle"));
    press(key(KeyCode::space, " ", ModifierFlags::control | ModifierFlags::command));
    ASSERT_TRUE(hotKeys.shortcut("toggle"));
    EXPECT_EQ(*hotKeys.shortcut("toggle"),
              (KeyCombination{KeyCode::space, ModifierFlags::control | ModifierFlags::command}));
    EXPECT_FALSE(field.isRecording());
    EXPECT_EQ(field.text(), "\u2303\u2318Space");
    EXPECT_TRUE(field.clearButton()->isVisible());

    // Escape cancels and keeps the combination; a function key needs no modifier.
    QTest::mouseClick(&field, Qt::LeftButton);
    press(key(KeyCode::escape, KeyCharacter::escape));
    EXPECT_FALSE(field.isRecording());
    EXPECT_EQ(field.text(), "\u2303\u2318Space");
    QTest::mouseClick(&field, Qt::LeftButton);
    press(key(KeyCode::f1, "\xef\x9c\x84"));
    EXPECT_EQ(field.text(), "F1");

    // Changed elsewhere, then cleared with the clear button.
    hotKeys.setShortcut("toggle",
                        KeyCombination{KeyCode::k, ModifierFlags::option | ModifierFlags::shift});
    EXPECT_EQ(field.text(), "\u2325\u21e7K");
    field.clearButton()->trigger();
    EXPECT_FALSE(hotKeys.shortcut("toggle"));
    EXPECT_EQ(field.text(), "");
    EXPECT_FALSE(field.clearButton()->isVisible());

    // The recorded combination is a global hot key from then on.
    int presses = 0;
    hotKeys.onKeyDown("toggle", [&presses] { ++presses; });
    hotKeys.setShortcut("toggle", KeyCombination{KeyCode::k, ModifierFlags::command});
    field.clearFocus();
    press(key(KeyCode::k, "k", ModifierFlags::command));
    EXPECT_EQ(presses, 1);

    // Delete while recording removes the combination too.
    hotKeys.setShortcut("toggle", KeyCombination{KeyCode::k, ModifierFlags::command});
    QTest::mouseClick(&field, Qt::LeftButton);
    press(key(KeyCode::deleteKey, KeyCharacter::deleteKey));
    EXPECT_FALSE(hotKeys.shortcut("toggle"));
}

}  // namespace
}  // namespace quillop
