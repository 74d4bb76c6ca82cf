/*
 * Drives the application delegate through ShellEnvironment's simulated desktop and simulated time.
 * The tests cover launching with and without Accessibility permission, the settings window and
 * activation policy, trigger key changes, and the toggle hot key. Set-up runs once the permission
 * is present. Without it, a permission window shows and a one-second poll runs set-up when the
 * permission arrives. env.pass and runLoop.advance move the simulated clock, so timers fire at
 * exact, repeatable moments.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "activation/mode.h"
#include "app/authorization_view.h"
#include "app/authorization_window_controller.h"
#include "app/menubar_extra.h"
#include "platform/key_codes.h"
#include "shell_environment.h"

namespace quillop {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// What set-up leaves behind, once per process: one status item and one update controller.
void expectSetUpOnce(const testing::ShellEnvironment& env) {
    // Called again after more simulated time or a reopen, to show that set-up never runs twice:
    // each count stays at one.
    EXPECT_EQ(env.statusBar.items().size(), 1u);
    EXPECT_EQ(env.updater.controllersMade(), 1);
    EXPECT_NE(env.delegate().menubarExtra(), nullptr);
    EXPECT_NE(env.delegate().updaterController(), nullptr);
}

TEST(AppDelegateLaunch, WithThePermissionSetUpRunsAtOnceAndTheSettingsWindowOpens) {
    testing::ShellEnvironment env;
    env.launch();

    EXPECT_EQ(AppDelegate::shared(), &env.delegate());
    // With the permission present at launch, no permission window controller is ever made.
    EXPECT_EQ(env.delegate().authorizationWindowController(), nullptr);
    expectSetUpOnce(env);
    ASSERT_NE(env.statusItem(), nullptr);
    EXPECT_TRUE(env.statusItem()->isVisible());
    EXPECT_TRUE(env.statusItem()->isTemplateImage());
    EXPECT_EQ(env.statusItem()->image().filename(), "party-popper-template.png");
    EXPECT_TRUE(env.settingsWindowVisible());
    // While the settings window is open the application is regular; closing the window makes it an
    // accessory again.
    EXPECT_EQ(env.application.activationPolicy(), ActivationPolicy::regular);
    EXPECT_GE(env.application.activationCount(), 1);

    // Steps 3 to 10.
    EXPECT_TRUE(env.parts().triggerKeyMonitor.isMonitoring());
    // The C++ literal "\\" is a single backslash, the key used when no other is stored.
    EXPECT_EQ(env.parts().triggerKeyMonitor.triggerKey(), "\\");
    EXPECT_FALSE(env.parts().catalogue.allEmojis().empty());
    ASSERT_NE(env.parts().website->timer, nullptr);
    EXPECT_TRUE(env.parts().website->timer->isValid());
    EXPECT_TRUE(env.updater.automaticallyChecks());

    // The timer asks for one website check every 0.3 seconds.
    env.disableWebsite("example.org");
    // Draining first leaves only the checks queued during the advance: 0.9 s at one check every
    // 0.3 s gives 3.
    env.background.drain();
    env.runLoop.advance(0.9);
    EXPECT_EQ(env.background.pendingCount(), 3u);
}

TEST(AppDelegateLaunch, ClosingTheSettingsWindowReturnsToAnAccessoryApplication) {
    testing::ShellEnvironment env;
    env.launch();
    // Closing the settings window must not end the process; the status item and the key monitor
    // keep running.
    env.app->settingsWindow().close();

    EXPECT_FALSE(env.settingsWindowVisible());
    EXPECT_EQ(env.application.activationPolicy(), ActivationPolicy::accessory);
    EXPECT_FALSE(env.application.isTerminated());
    EXPECT_TRUE(env.statusItem()->isVisible());
    EXPECT_TRUE(env.parts().triggerKeyMonitor.isMonitoring());

    // Reopening opens the settings again, as a regular application.
    const int activations = env.application.activationCount();
    env.app->reopen();
    EXPECT_TRUE(env.settingsWindowVisible());
    EXPECT_EQ(env.application.activationPolicy(), ActivationPolicy::regular);
    EXPECT_EQ(env.application.activationCount(), activations + 1);
    // Reopening shows the settings again but does not repeat set-up.
    expectSetUpOnce(env);
}

TEST(AppDelegateLaunch, WithAutomaticChecksOffTheControllerIsStillMadeWithThemOff) {
    testing::ShellEnvironment env;
    // Stored before launch, so set-up reads it: the controller is still made once, with automatic
    // checks off in both the updater and the controller.
    env.settings.checkForUpdatesAutomatically().set(false);
    env.launch();
    EXPECT_EQ(env.updater.controllersMade(), 1);
    EXPECT_FALSE(env.updater.automaticallyChecks());
    EXPECT_FALSE(env.delegate().updaterController()->automaticallyChecksForUpdates());
}

TEST(AppDelegateLaunch, AnEmptyStoredTriggerKeyStartsNoMonitor) {
    testing::ShellEnvironment env;
    // An empty key only skips the monitor; the rest of set-up still happens.
    env.settings.triggerKey().set("");
    env.launch();
    EXPECT_FALSE(env.parts().triggerKeyMonitor.isMonitoring());
    expectSetUpOnce(env);
}

class AppDelegateWithoutPermission : public ::testing::Test {
  protected:
    // The member is initialised before this body runs, so launch sees an environment built with
    // false, which the tests then treat as permission missing.
    AppDelegateWithoutPermission() { env.launch(); }
    testing::ShellEnvironment env{false};
};

TEST_F(AppDelegateWithoutPermission,
       ThePermissionWindowShowsCentredAndKeyUntilThePermissionArrives) {
    AuthorizationWindowController* controller = env.delegate().authorizationWindowController();
    ASSERT_NE(controller, nullptr);
    FloatingPanel& window = controller->window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.canBecomeKeyWindow());
    // Lets Qt deliver the pending activation, so isActiveWindow reflects the window having become
    // key.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isActiveWindow());
    EXPECT_EQ(window.level(), WindowLevel::floating);
    EXPECT_EQ(window.title(), "Quillop requires Accessibility permission");
    const Rect frame = window.frame();
    const Rect screen = env.screens.screens().front().visibleFrame;
    // The window is centred on the first screen's visible frame, not on its full frame.
    EXPECT_DOUBLE_EQ(frame.midX(), screen.midX());
    EXPECT_DOUBLE_EQ(frame.midY(), screen.midY());
    EXPECT_EQ(env.application.activationPolicy(), ActivationPolicy::regular);
    // No status item exists before the permission arrives, because set-up has not run.
    EXPECT_THAT(env.statusBar.items(), IsEmpty());
    EXPECT_FALSE(env.settingsWindowVisible());
    EXPECT_FALSE(env.parts().triggerKeyMonitor.isMonitoring());

    // Polling changes nothing while the permission is missing, and reopening opens nothing.
    env.pass(5.0);
    env.app->reopen();
    EXPECT_FALSE(env.settingsWindowVisible());
    EXPECT_THAT(env.statusBar.items(), IsEmpty());
    EXPECT_TRUE(window.isVisible());

    // The next poll, within one second, releases the controller, runs set-up and opens the
    // settings.
    env.accessibility.setTrusted(true);
    env.pass(1.0);
    EXPECT_EQ(env.delegate().authorizationWindowController(), nullptr);
    expectSetUpOnce(env);
    EXPECT_TRUE(env.settingsWindowVisible());

    // Further polling after set-up adds no second status item or controller.
    env.pass(5.0);
    expectSetUpOnce(env);
}

TEST_F(AppDelegateWithoutPermission, ThePermissionIsPolledEverySecond) {
    // The poll fires at 1.0 s: at 0.95 + 0.04 = 0.99 s the window is still up, and after 0.02 s
    // more (1.01 s) the poll has seen the permission.
    env.runLoop.advance(0.95);
    env.accessibility.setTrusted(true);
    env.runLoop.advance(0.04);
    EXPECT_NE(env.delegate().authorizationWindowController(), nullptr);
    env.runLoop.advance(0.02);
    EXPECT_EQ(env.delegate().authorizationWindowController(), nullptr);
    expectSetUpOnce(env);
}

TEST_F(AppDelegateWithoutPermission, QuitEndsTheProcessAndChangesNoSetting) {
    env.delegate().authorizationWindowController()->view().quitButton()->click();
    EXPECT_TRUE(env.application.isTerminated());
    // Quitting writes no preference at all.
    EXPECT_THAT(env.preferences.storedKeys(), IsEmpty());
}

// The trigger key followed through its change stream once set-up has run.
class TriggerKeyWatch : public ::testing::Test {
  protected:
    TriggerKeyWatch() {
        env.launch();
        // Discards the lines printed during launch, so each test sees only the output of its own
        // changes.
        env.output.take();
    }
    testing::ShellEnvironment env;
};

TEST_F(TriggerKeyWatch, AChangedKeyIsPrintedAndRestartsTheMonitorWithIt) {
    struct Case {
        std::string stored;
        std::string line;
        bool monitoring;
    };
    // Each set prints a line even when the value repeats, as the second "`" case shows. An empty
    // key still prints, with nothing after the colon, but stops the monitor.
    for (const Case& c :
         {Case{";", "Trigger key changed: ;", true}, Case{"", "Trigger key changed: ", false},
          Case{"`", "Trigger key changed: `", true}, Case{"`", "Trigger key changed: `", true}}) {
        SCOPED_TRACE(c.line);
        env.settings.triggerKey().set(c.stored);
        // Gives the change stream simulated time to deliver the new value.
        env.pass(0.1);
        EXPECT_THAT(env.output.take(), ElementsAre(c.line));
        EXPECT_EQ(env.parts().triggerKeyMonitor.isMonitoring(), c.monitoring);
        if (c.monitoring) {
            EXPECT_EQ(env.parts().triggerKeyMonitor.triggerKey(), c.stored);
        }
    }

    // The backtick from the last case now triggers, so the restarted monitor uses the new key.
    env.keyboard.type("`a");
    EXPECT_TRUE(env.parts().mode.active()) << "the next trigger uses the new key";
}

TEST_F(TriggerKeyWatch, TheRestartReadsTheStoredKeyAgain) {
    env.settings.triggerKey().set(";");
    // Two sets before any time passes: both lines are printed in order, and the monitor ends on
    // the stored value from the last set.
    env.settings.triggerKey().set("'");
    env.pass(0.1);
    EXPECT_THAT(env.output.take(), ElementsAre("Trigger key changed: ;", "Trigger key changed: '"));
    EXPECT_EQ(env.parts().triggerKeyMonitor.triggerKey(), "'");
}

// The "toggle" hot key on the simulated keyboard.
class ToggleHotKey : public ::testing::Test {
  protected:
    ToggleHotKey() {
        // Set before launch, so the editor already holds text when the press arrives.
        env.editor->setText("Hi ");
        env.launch();
    }
    // The picker opens or closes once the press is over.
    void pressToggle() {
        env.keyboard.press(KeyCode::space, ModifierFlags::control | ModifierFlags::option);
        // The picker opens or closes only after the hot key handler returns, so the run loop must
        // drain before any check.
        env.runLoop.runUntilIdle();
    }
    testing::ShellEnvironment env;
};

TEST_F(ToggleHotKey, NeverFiresBeforeACombinationIsRecorded) {
    EXPECT_EQ(env.namedHotKeys.shortcut(toggleHotKeyName), std::nullopt);
    // With no default shortcut, nothing is registered with the system hot keys.
    EXPECT_EQ(env.hotKeys.count(), 0u) << "no combination is taken from other applications";
    pressToggle();
    EXPECT_FALSE(env.parts().mode.active());
    EXPECT_THAT(env.views.made, IsEmpty());
}

TEST_F(ToggleHotKey, OpensAPickerWithAnEmptyQueryThenClosesIt) {
    env.namedHotKeys.setShortcut(
        toggleHotKeyName,
        KeyCombination{KeyCode::space, ModifierFlags::control | ModifierFlags::option});
    pressToggle();
    ASSERT_TRUE(env.parts().mode.active());
    ASSERT_EQ(env.views.made.size(), 1u);
    // A picker opened by the toggle has no trigger phrase and an empty query, and it takes key
    // focus.
    EXPECT_EQ(env.views.made.back().triggerPhrase, std::nullopt);
    EXPECT_EQ(env.views.made.back().input, "");
    EXPECT_TRUE(env.views.made.back().isKey);

    pressToggle();
    EXPECT_FALSE(env.parts().mode.active());
    // The second press closes the same picker without making a new view.
    EXPECT_EQ(env.views.made.size(), 1u);
}

TEST_F(ToggleHotKey, TakesThePressBeforeThePickerReadsTheFocusedElement) {
    env.namedHotKeys.setShortcut(
        toggleHotKeyName,
        KeyCombination{KeyCode::space, ModifierFlags::control | ModifierFlags::option});
    // The desktop holds back the keys behind a hot key's press until its handler returns: the
    // picker's slow accessibility reads come after.
    env.keyboard.press(KeyCode::space, ModifierFlags::control | ModifierFlags::option);
    // Just after the press the picker is not yet open, and the editor text shows that the key
    // press did not reach it.
    EXPECT_FALSE(env.parts().mode.active());
    EXPECT_EQ(env.editor->text(), "Hi ") << "the press is taken";
    env.runLoop.runUntilIdle();
    EXPECT_TRUE(env.parts().mode.active());
}

TEST_F(ToggleHotKey, ClosesAPickerTheTriggerOpened) {
    env.namedHotKeys.setShortcut(
        toggleHotKeyName,
        KeyCombination{KeyCode::space, ModifierFlags::control | ModifierFlags::option});
    // Typing the trigger key and a letter opens the picker; the toggle then closes it just as it
    // closes one it opened itself.
    env.keyboard.type("\\a");
    ASSERT_TRUE(env.parts().mode.active());
    pressToggle();
    EXPECT_FALSE(env.parts().mode.active());

    // Cleared, it is no hot key any more.
    env.namedHotKeys.setShortcut(toggleHotKeyName, std::nullopt);
    pressToggle();
    EXPECT_FALSE(env.parts().mode.active());
}

}  // namespace
}  // namespace quillop
