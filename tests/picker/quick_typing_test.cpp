// A fast typist at a slow application: the keys that come while the picker opens and before the
// search has caught up act as they do once the picker is up, on the virtual clock.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "picker_view_environment.h"
#include "platform/key_codes.h"
#include "platform/sim/us_keyboard_layout.h"

namespace quillop {
namespace {

constexpr Seconds letterGap = 0.04;
// Each accessibility request of the editor takes this long, so the picker takes about half a
// second to open.
constexpr Seconds slowAnswer = 0.03;

class QuickTypingTest : public ::testing::Test {
  protected:
    QuickTypingTest() { env.accessibility.accessible(env.editor).setResponseDelay(slowAnswer); }

    // Types the trigger and `name` from now on, a key every `letterGap`; the time of the last.
    Seconds typeName(const std::string& name) {
        return env.keyboard.typeAt(env.runLoop.now() + letterGap, "\\" + name, letterGap);
    }
    void press(Seconds at, std::uint16_t keyCode, std::uint64_t flags = 0) {
        env.keyboard.pressAt(at, usKeyEvent(keyCode, flags));
    }

    testing::PickerViewEnvironment env;
};

TEST_F(QuickTypingTest, ReturnRightAfterTheNameWaitsForThePickerAndItsSearch) {
    for (const Seconds delay : {0.0, 0.01, 0.03, 0.045, 0.06, 0.1, 0.15, 0.8}) {
        SCOPED_TRACE("Return " + std::to_string(delay) + " s after the last letter");
        env.editor.setText("Hello ");
        press(typeName("thu") + delay, KeyCode::returnKey);
        env.pass(2.0);
        EXPECT_EQ(env.editor.text(), "Hello 👍");
        EXPECT_FALSE(env.pickerMode->active());
    }
}

TEST_F(QuickTypingTest, EveryKeyDuringTheOpeningActsOnThePickerInTheOrderTyped) {
    const struct {
        const char* keys;
        std::vector<std::pair<std::uint16_t, std::uint64_t>> after;
        std::string text;
        bool open;
    } cases[] = {
        {"Down, Down, Up, Return",
         {{KeyCode::downArrow, 0},
          {KeyCode::downArrow, 0},
          {KeyCode::upArrow, 0},
          {KeyCode::returnKey, 0}},
         "Hello 👎",
         false},
        {"Command-3", {{KeyCode::digit3, ModifierFlags::command}}, "Hello 🫰", false},
        {"Shift-Return", {{KeyCode::returnKey, ModifierFlags::shift}}, "Hello 👍", true},
        {"Escape", {{KeyCode::escape, 0}}, "Hello \\thu", false},
        {"Backspace, Return",
         {{KeyCode::deleteKey, 0}, {KeyCode::returnKey, 0}},
         "Hello 🤔",
         false},
    };
    for (const auto& road : cases) {
        SCOPED_TRACE(road.keys);
        env.pickerMode->deactivate();
        env.editor.setText("Hello ");
        Seconds at = typeName("thu");
        for (const auto& [keyCode, flags] : road.after) press(at += letterGap, keyCode, flags);
        env.pass(2.0);
        EXPECT_EQ(env.editor.text(), road.text);
        EXPECT_EQ(env.pickerMode->active(), road.open);
    }
}

TEST_F(QuickTypingTest, ACommandKeyTypedWhileAnOpeningFailsReachesTheApplication) {
    // The editor names no focused window, after a slow answer: the picker stays closed.
    env.editor.setText("Hello ");
    SimAccessible& editor = env.accessibility.accessible(env.editor);
    editor.setResponseDelay(0.09);
    editor.setFailure(SimAccessible::applicationElement, "AXFocusedWindow",
                      AXError::cannotComplete);
    press(typeName("t") + 0.01, KeyCode::returnKey);
    env.pass(1.0);
    EXPECT_FALSE(env.pickerMode->active());
    EXPECT_EQ(env.sound.beepCount(), 1);
    EXPECT_EQ(env.editor.text(), "Hello \\t\n") << "the Return held meanwhile is typed after all";
    EXPECT_EQ(env.hotKeys.count(), 0u) << "nothing is held any more";
}

}  // namespace
}  // namespace quillop
