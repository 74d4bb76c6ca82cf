#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activation/ax_enabler_service.h"
#include "activation/trigger_key_monitor.h"
#include "app/panel/floating_panel.h"
#include "picker_environment.h"
#include "platform/qt/qt_popover.h"

namespace quillop {
namespace {

// The trigger detection wired as the application shell sets it up, on the simulated desktop.
class TriggerEndToEndTest : public ::testing::Test {
  protected:
    TriggerEndToEndTest() {
        editor.setText("Hi ");
        env.desktop.activate(editor);
        env.runLoop.runUntilIdle();
        monitor.start(env.settings.triggerKey().get());
        enabler.start();
    }

    // Switches to `app` as a click on it would.
    void switchTo(SimApplication& app) {
        env.desktop.activate(app);
        env.runLoop.runUntilIdle();
    }
    const PickerViewArguments& lastPicker() const { return env.views.made.back(); }

    testing::PickerEnvironment env;
    SimTextEditor& editor = env.launch<SimTextEditor>("Editor", "com.example.Editor");
    SimApplication& notes = env.launch<SimApplication>("Notes", "com.example.Notes");
    SimBrowser& browser =
        env.launchBrowser("Google Chrome", "com.google.Chrome", SimBrowser::Family::chromium,
                          "https://docs.example.org/guide");
    TriggerKeyMonitor monitor{env.platform, env.settings, *env.website, *env.mode};
    AXEnablerService enabler{env.platform, env.settings, *env.mode};
};

TEST_F(TriggerEndToEndTest, BackslashAndALetterOpenThePickerAtTheCaretWithThatQuery) {
    env.keyboard.type("\\a");
    ASSERT_TRUE(env.mode->active());
    ASSERT_EQ(env.views.made.size(), 1u);
    EXPECT_EQ(lastPicker().triggerPhrase, "\\");
    EXPECT_EQ(lastPicker().input, "a");
    EXPECT_FALSE(lastPicker().isKey);
    EXPECT_EQ(editor.text(), "Hi \\a") << "the typed keys still reach the editor";

    // The picker opened when the monitor saw "a", with the caret after the backslash, at the
    // right edge of the fourth glyph: x 200 + 5 + 4 * 8, y 178 + 4 (top-left), 17 high; on the
    // 1080-point screen its bottom-left y is 1080 - 182 - 17.
    EXPECT_EQ(env.mode->inputPanel()->frame(), (Rect{{237, 881}, {1, 17}}));
    QtPopover* popover = env.mode->inputPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isShown());
    EXPECT_LE(popover->frame().origin.y + popover->frame().size.height, 881.0) << "below the caret";
}

TEST_F(TriggerEndToEndTest, ADoubleBackslashOpensThePickerWithAnEmptyQuery) {
    env.keyboard.type("\\\\");
    ASSERT_TRUE(env.mode->active());
    EXPECT_EQ(lastPicker().triggerPhrase, "\\\\");
    EXPECT_EQ(lastPicker().input, "");
}

TEST_F(TriggerEndToEndTest, SwitchingApplicationsClosesThePicker) {
    env.keyboard.type("\\s");
    ASSERT_TRUE(env.mode->active());
    switchTo(notes);
    EXPECT_FALSE(env.mode->active());
    EXPECT_EQ(env.mode->inputPopover(), nullptr);
    EXPECT_EQ(env.mode->inputPanel(), nullptr);
}

TEST_F(TriggerEndToEndTest, NothingOpensInADisabledApplication) {
    env.disableApplication(editor);
    env.keyboard.type("\\a\\\\");
    EXPECT_FALSE(env.mode->active());
    EXPECT_TRUE(env.views.made.empty());
    EXPECT_EQ(env.sound.beepCount(), 0);
    EXPECT_EQ(editor.text(), "Hi \\a\\\\");
}

TEST_F(TriggerEndToEndTest, NothingOpensOnADisabledWebsiteInABrowser) {
    env.disableWebsite("example.org");
    switchTo(browser);
    env.pass(0.3);
    env.keyboard.type("\\a\\\\");
    EXPECT_FALSE(env.mode->active());
    EXPECT_TRUE(env.views.made.empty());

    // The same browser on another site opens the picker at its page's caret.
    browser.show("https://www.example.net/");
    env.pass(0.3);
    env.keyboard.type(" \\d");  // the space ends the ignored pair kept in the stream
    ASSERT_TRUE(env.mode->active());
    EXPECT_EQ(lastPicker().input, "d");
    EXPECT_EQ(lastPicker().frontmostApp.bundleIdentifier, "com.google.Chrome");
}

}  // namespace
}  // namespace quillop
