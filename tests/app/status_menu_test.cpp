/*
 * Tests the status item's menu in a launched shell environment: its titles for each frontmost
 * application and modifier state, what choosing each item changes, how the item's visibility
 * follows the menu bar icon setting, and how Qt draws the menu. The fixture constructor launches a
 * fresh environment for each test. open() opens the menu with the given modifier flags and returns
 * its titles, with "---" entries standing between groups.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMenu>

#include "app/menubar_extra.h"
#include "platform/event.h"
#include "platform/qt/qt_status_bar.h"
#include "shell_environment.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class StatusMenu : public ::testing::Test {
  protected:
    StatusMenu() { env.launch(); }

    // Each call opens the menu again, so the titles reflect any state set since the last call.
    std::vector<std::string> open(std::uint64_t flags = 0) {
        env.statusItem()->openMenu(flags);
        return env.statusItem()->menuTitles();
    }

    testing::ShellEnvironment env;
};

TEST_F(StatusMenu, ReadsAsBuiltForEachCase) {
    // Bare has neither bundle path nor identifier. Helper has an .appex bundle. Unnamed's bundle
    // carries no name or identifier. Self uses the main bundle's own path and identifier.
    SimApplication& bare = env.desktop.launch(std::make_unique<SimApplication>(
        SimApplication::Identity{std::nullopt, std::nullopt, "Bare"}));
    const auto helperPath =
        env.desktop.makeBundle({"Helper.appex", "Helper", "com.example.Helper"});
    SimApplication& plugIn = env.desktop.launch(std::make_unique<SimApplication>(
        SimApplication::Identity{helperPath, "com.example.Helper", "Helper"}));
    const auto unnamedPath = env.desktop.makeBundle({"Unnamed.app", std::nullopt, std::nullopt});
    SimApplication& unnamed = env.desktop.launch(std::make_unique<SimApplication>(
        SimApplication::Identity{unnamedPath, std::nullopt, "Unnamed"}));
    SimApplication& self =
        env.desktop.launch(std::make_unique<SimApplication>(SimApplication::Identity{
            env.platform.mainBundle->path(), "com.quillop.Quillop", "Quillop"}));

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::uint64_t flags;
        std::vector<std::string> titles;
    };
    // All cases share one environment and no arrange step is undone, so later cases inherit
    // earlier state. Debug mode stays on after the third case, and the editor stays disabled after
    // the fifth. The debug item still appears only when option is held.
    const std::vector<Case> cases = {
        {"plain",
         [] {},
         0,
         {"Settings…", "Check for Updates…", "---", "Disable Quillop in TextEdit", "---", "Quit"}},
        {"option held",
         [] {},
         ModifierFlags::option,
         {"Settings…", "Enable debug mode", "Check for Updates…", "---",
          "Disable Quillop in TextEdit", "---", "Quit"}},
        {"option with other modifiers, debug on",
         [&] { env.settings.isDebugMode().set(true); },
         ModifierFlags::option | ModifierFlags::shift | ModifierFlags::capsLock,
         {"Settings…", "Disable debug mode", "Check for Updates…", "---",
          "Disable Quillop in TextEdit", "---", "Quit"}},
        {"command is not option",
         [] {},
         ModifierFlags::command,
         {"Settings…", "Check for Updates…", "---", "Disable Quillop in TextEdit", "---", "Quit"}},
        {"disabled frontmost application",
         [&] { env.disableApplication(*env.editor); },
         0,
         {"Settings…", "Check for Updates…", "---", "Enable Quillop in TextEdit", "---", "Quit"}},
        {"application without a bundle",
         [&] { env.switchTo(bare); },
         0,
         {"Settings…", "Check for Updates…", "---", "Quit"}},
        {"a bundle that is no application",
         [&] { env.switchTo(plugIn); },
         0,
         {"Settings…", "Check for Updates…", "---", "Quit"}},
        {"a bundle without a name",
         [&] { env.switchTo(unnamed); },
         0,
         {"Settings…", "Check for Updates…", "---", "Quit"}},
        {"Quillop itself frontmost",
         [&] { env.switchTo(self); },
         0,
         {"Settings…", "Check for Updates…", "---", "Disable Quillop in Quillop", "---", "Quit"}},
        {"no frontmost application",
         [&] { env.desktop.clearFrontmost(); },
         0,
         {"Settings…", "Check for Updates…", "---", "Quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_THAT(open(c.flags), ElementsAreArray(c.titles));
    }
    // These are the items of the last menu opened, the one with no frontmost application. Quit is
    // last and is the only item with a key equivalent.
    const auto& items = env.statusItem()->menuItems();
    EXPECT_EQ(items.back().keyEquivalent, "q");
    for (std::size_t i = 0; i + 1 < items.size(); ++i) EXPECT_EQ(items[i].keyEquivalent, "");
}

TEST_F(StatusMenu, OutsideEventHandlingTheMenuStaysAsItWas) {
    const auto before = open();
    // Called outside event handling, populateMenu yields nothing and leaves the open menu's titles
    // untouched.
    EXPECT_EQ(env.delegate().menubarExtra()->populateMenu(), std::nullopt);
    EXPECT_EQ(env.statusItem()->menuTitles(), before);
}

TEST_F(StatusMenu, ThePerApplicationItemDisablesAndEnablesTheFrontmostApplication) {
    // The path is read before disabling, because disabledBundlePaths stores the editor's bundle
    // path as a string.
    const std::string path = env.editor->identity().bundlePath->string();
    open();
    ASSERT_TRUE(env.statusItem()->choose("Disable Quillop in TextEdit"));
    EXPECT_THAT(env.settings.disabledBundlePaths().get(), ElementsAre(path));
    EXPECT_TRUE(env.parts().triggerKeyMonitor.isFrontmostAppDisabled());

    // Draining the output here leaves only the lines written by the enable step to count.
    env.output.take();
    open();
    ASSERT_TRUE(env.statusItem()->choose("Enable Quillop in TextEdit"));
    EXPECT_TRUE(env.settings.disabledBundlePaths().get().empty());
    // The enabler was asked to switch the editor's accessibility on again.
    const auto lines = env.output.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines.front(), HasSubstr("TextEdit"));
}

TEST_F(StatusMenu, TheOtherItemsReachTheApplication) {
    // The window is closed first, so the visibility check shows that choosing Settings opened it.
    // Choosing Settings also turns the activation policy to regular.
    env.app->settingsWindow().close();
    open();
    ASSERT_TRUE(env.statusItem()->choose("Settings…"));
    EXPECT_TRUE(env.settingsWindowVisible());
    EXPECT_EQ(env.application.activationPolicy(), ActivationPolicy::regular);

    open();
    ASSERT_TRUE(env.statusItem()->choose("Check for Updates…"));
    EXPECT_EQ(env.updater.checkCount(), 1);

    // The debug item exists only with option held, so both opens pass it.
    open(ModifierFlags::option);
    ASSERT_TRUE(env.statusItem()->choose("Enable debug mode"));
    EXPECT_TRUE(env.settings.isDebugMode().get());
    open(ModifierFlags::option);
    ASSERT_TRUE(env.statusItem()->choose("Disable debug mode"));
    EXPECT_FALSE(env.settings.isDebugMode().get());

    open();
    EXPECT_FALSE(env.application.isTerminated());
    // Pressing the key equivalent checks that "q" reaches Quit without choosing the item by title.
    ASSERT_TRUE(env.statusItem()->pressKeyEquivalent("q"));
    EXPECT_TRUE(env.application.isTerminated());
}

TEST_F(StatusMenu, QuitEndsTheProcess) {
    open();
    ASSERT_TRUE(env.statusItem()->choose("Quit"));
    EXPECT_TRUE(env.application.isTerminated());
}

TEST_F(StatusMenu, TheItemFollowsTheMenuBarIconSetting) {
    env.settings.showMenubarIcon().set(false);
    // Time is passed after each change so that it reaches the status item before the check.
    env.pass(0.1);
    EXPECT_FALSE(env.statusItem()->isVisible());
    env.settings.showMenubarIcon().set(true);
    env.pass(0.1);
    EXPECT_TRUE(env.statusItem()->isVisible());
}

// A plain test rather than the fixture, because the setting must be stored before launch.
TEST(StatusMenuStart, TheStoredIconSettingHoldsAtTheNextStart) {
    testing::ShellEnvironment env;
    env.settings.showMenubarIcon().set(false);
    env.launch();
    // The item exists even while hidden.
    ASSERT_NE(env.statusItem(), nullptr);
    EXPECT_FALSE(env.statusItem()->isVisible());
}

TEST_F(StatusMenu, TheOpenMenuDrawnByQt) {
    env.settings.isDebugMode().set(true);
    open(ModifierFlags::option);
    QMenu menu;
    fillStatusMenu(menu, env.statusItem()->menuItems());
    // Debug mode on with option held gives seven entries: the three items above the first
    // separator, a separator, the per-application item, a separator and Quit. The "q" equivalent
    // becomes the Ctrl+Q shortcut.
    ASSERT_EQ(menu.actions().size(), 7);
    EXPECT_EQ(menu.actions().back()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Sizing the menu first makes the grab take its natural size.
    menu.adjustSize();
    testing::savePicture(menu, "status-menu");
}

}  // namespace
}  // namespace quillop
