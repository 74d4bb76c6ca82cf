/*
 * Drives the whole application on the simulated desktop through its settings window and checks
 * that each change made there reaches the rest of the program. Set-up launches the environment and
 * takes the settings window's content as a SettingsView. One helper activates that window so
 * simulated keys reach it. The other switches to the text editor, types, and reports whether a
 * picker opened, closing it so that the next call starts from the same state. Each test changes a
 * setting through the window's widgets, then observes the effect through the stored settings, the
 * status item, the updater, the login items or a typed trigger.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "app/settings_window.h"
#include "platform/key_codes.h"
#include "settings/about_settings_view.h"
#include "settings/exceptions_settings_view.h"
#include "settings/general_settings_view.h"
#include "settings/launch_at_login.h"
#include "settings/segmented_picker.h"
#include "settings/settings_view.h"
#include "settings/trigger_key_recorder_view.h"
#include "shell_environment.h"

namespace quillop {
namespace {

using testing::ShellEnvironment;

// The whole application on the simulated desktop, with its settings window as set-up opens it.
class SettingsInTheRunningApp : public ::testing::Test {
  protected:
    void SetUp() override {
        env.launch();
        view = dynamic_cast<SettingsView*>(env.app->settingsWindow().content());
        // The cast yields null when the window's content is not a SettingsView; asserting here
        // stops the test before any body uses a null view.
        ASSERT_NE(view, nullptr);
    }
    // Makes the settings window the one that has the keyboard.
    void useSettingsWindow() {
        env.app->settingsWindow().windowHandle()->requestActivate();
        // The activation request goes through both Qt's event queue and the simulated run loop, so
        // both are drained before any key is pressed.
        QApplication::processEvents();
        env.runLoop.runUntilIdle();
    }
    // Types `text` in the text editor, then closes whatever picker opened; answers whether one
    // did.
    bool triggerIn(const std::string& text) {
        env.switchTo(*env.editor);
        env.keyboard.type(text);
        const bool opened = env.parts().mode.active();
        // Closing the picker keeps one trigger from leaving the mode active for the next call.
        if (opened) env.parts().mode.deactivate();
        env.pass(0.1);
        return opened;
    }

    ShellEnvironment env;
    SettingsView* view = nullptr;
};

TEST_F(SettingsInTheRunningApp, TheWindowIsAsTallAsTheSelectedTabEveryTime) {
    SettingsWindow& window = env.app->settingsWindow();
    const auto show = [&](SettingsView::Tabs tab) {
        view->setTab(tab);
        QApplication::processEvents();
        // On every tab the window should take the view's size, with a fixed width of 550, so only
        // the height may differ; the tab's index is printed on failure.
        EXPECT_EQ(window.size(), view->size()) << static_cast<int>(tab);
        EXPECT_EQ(window.width(), 550);
        return window.height();
    };
    const int general = show(SettingsView::Tabs::general);
    const int exceptions = show(SettingsView::Tabs::exceptions);
    EXPECT_GE(exceptions, 400);
    const int about = show(SettingsView::Tabs::about);
    EXPECT_LT(about, exceptions);
    EXPECT_LT(about, general);
    // Coming back to General must give exactly the earlier height, so repeated switching does not
    // let the size drift.
    EXPECT_EQ(show(SettingsView::Tabs::general), general);

    // About's icon sits 40 points below the top of the tab's page, with the rest of the page
    // just as tall as the content needs.
    show(SettingsView::Tabs::about);
    QLabel* icon = view->about()->icon();
    QWidget* page = view->tabView()->currentWidget();
    EXPECT_EQ(icon->mapTo(page, QPoint(0, 0)).y(), 40);
    // The 96-point icon with 40 above and 40 below gives a page height of 176.
    EXPECT_EQ(page->height(), 40 + 96 + 40);

    // Closed on the Exceptions tab and opened again.
    show(SettingsView::Tabs::exceptions);
    window.close();
    // The tab is changed while the window is closed; on reopening, the window must take About's
    // height rather than the height of the Exceptions tab it closed on.
    view->setTab(SettingsView::Tabs::about);
    env.app->reopen();
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), view->size());
    EXPECT_EQ(window.height(), about);
}

TEST_F(SettingsInTheRunningApp, ANewTriggerKeyIsUsedByTheNextTrigger) {
    EXPECT_EQ(view->tab(), SettingsView::Tabs::general);
    useSettingsWindow();
    auto* field = view->general()->triggerKeyRecorder()->field();
    // Clicking the recorder's field starts recording, so the next key press becomes the trigger
    // key and is announced in the output log.
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    env.keyboard.press(KeyCode::grave);
    env.pass(0.1);
    EXPECT_EQ(env.settings.triggerKey().get(), "`");
    EXPECT_EQ(env.output.take().back(), "Trigger key changed: `");

    // Backslash, the old key, must no longer open a picker, while the newly recorded key must.
    EXPECT_FALSE(triggerIn("\\b"));
    EXPECT_TRUE(triggerIn("`c"));
}

TEST_F(SettingsInTheRunningApp, TheGeneralTabDrivesTheMenuBarIconTheUpdaterAndThePicker) {
    GeneralSettingsView* general = view->general();
    ASSERT_TRUE(env.statusItem()->isVisible());
    // The toggle is clicked twice, so hiding and then showing the status item are both checked.
    general->showMenubarIconToggle()->click();
    env.pass(0.1);
    EXPECT_FALSE(env.statusItem()->isVisible());
    general->showMenubarIconToggle()->click();
    env.pass(0.1);
    EXPECT_TRUE(env.statusItem()->isVisible());

    ASSERT_TRUE(env.updater.automaticallyChecks());
    // The updater's flag is read right after the click, with no time passed, so the change has to
    // be immediate.
    general->checkForUpdatesToggle()->click();
    EXPECT_FALSE(env.updater.automaticallyChecks());

    // What the next picker reads when it opens.
    general->stylePicker()->segment(1)->click();
    general->sizePicker()->segment(2)->click();
    EXPECT_TRUE(env.parts().settings.isGrid().get());
    EXPECT_EQ(env.parts().settings.controlSize().get(), EmojiControlSize::large);

    general->launchAtLoginToggle()->click();
    // Turning launch at login on must leave an entry file with the simulated login items.
    EXPECT_TRUE(std::filesystem::exists(env.loginItems.entryFile()));
}

TEST_F(SettingsInTheRunningApp, ADroppedApplicationStopsTriggering) {
    view->setTab(SettingsView::Tabs::exceptions);
    ExceptionsSettingsView* exceptions = view->exceptions();
    ASSERT_NE(exceptions, nullptr);
    const auto bundle = env.editor->identity().bundlePath->string();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(bundle))});
    // The drag-enter event goes first, as in a real drag, so that the view can accept the drag
    // before the drop arrives; both events are sent at the view's centre with a copy action.
    QDragEnterEvent enter(exceptions->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(exceptions, &enter);
    QDropEvent drop(exceptions->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(exceptions, &drop);
    // The run loop is drained so that the stored set is updated before it is read.
    env.runLoop.runUntilIdle();
    EXPECT_EQ(env.settings.disabledBundlePaths().get(), (std::set<std::string>{bundle}));
    EXPECT_FALSE(triggerIn("\\a"));

    // The editor's bundle is the only row, so removing row 0 empties the exceptions and triggering
    // works again.
    exceptions->appsList()->setCurrentRow(0);
    exceptions->removeSelectedApp();
    EXPECT_TRUE(triggerIn("\\a"));
}

}  // namespace
}  // namespace quillop
