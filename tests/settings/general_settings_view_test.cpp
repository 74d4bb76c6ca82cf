/*
 * Tests the general settings view. It checks the texts and sizes of its toggles, its segmented
 * pickers and its shortcut field, and that each control writes its preference as soon as it is
 * clicked. It also checks that the controls follow writes made through `sim.settings`, including
 * writes from another thread that arrive through the main queue. Finally it checks that the
 * automatic-checks toggle reaches the fixture's `updater`, and that the launch-at-login toggle
 * matches the simulated autostart entry. Stored values are read back under their preference keys
 * through `sim.preferences.storedObject`.
 */
#include "settings/general_settings_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <thread>

#include "platform/qt/hot_key_recorder_field.h"
#include "settings/launch_at_login.h"
#include "settings/segmented_picker.h"
#include "settings/trigger_key_recorder_view.h"
#include "settings_fixture.h"

namespace quillop {
namespace {

using GeneralSettings = testing::SettingsFixture;

// Collects the segment labels in index order, so comparing with a QStringList checks order and
// count together.
QStringList segmentTexts(const SegmentedPicker& picker) {
    QStringList texts;
    for (int i = 0; i < picker.count(); ++i) texts << picker.segment(i)->text();
    return texts;
}

TEST_F(GeneralSettings, LaysOutTheThreeSectionsWithTheirTitlesAndOptions) {
    GeneralSettingsView view(environment);
    EXPECT_EQ(view.launchAtLoginToggle()->text(), "Launch at login");
    EXPECT_EQ(view.checkForUpdatesToggle()->text(), "Check for updates automatically");
    EXPECT_EQ(view.showMenubarIconToggle()->text(), "Show menu bar icon");
    EXPECT_EQ(view.triggerKeyRecorder()->width(), 130);
    EXPECT_EQ(view.triggerKeyHelp()->font().pixelSize(), 11);
    EXPECT_TRUE(view.triggerKeyHelp()->text().startsWith("To insert an emoji, press the trigger"));

    EXPECT_EQ(view.stylePicker()->title(), "Style");
    EXPECT_EQ(segmentTexts(*view.stylePicker()), (QStringList{"List", "Grid"}));
    EXPECT_EQ(view.sizePicker()->title(), "Size");
    EXPECT_EQ(segmentTexts(*view.sizePicker()), (QStringList{"Small", "Regular", "Large"}));
    EXPECT_EQ(view.skinTonePicker()->title(), "Skin Tone");
    EXPECT_EQ(
        segmentTexts(*view.skinTonePicker()),
        (QStringList{"\U0001F44B", "\U0001F44B\U0001F3FB", "\U0001F44B\U0001F3FC",
                     "\U0001F44B\U0001F3FD", "\U0001F44B\U0001F3FE", "\U0001F44B\U0001F3FF"}));
    // Compares the pixel sizes of the first segment of each picker.
    EXPECT_GT(view.skinTonePicker()->segment(0)->font().pixelSize(),
              view.sizePicker()->segment(0)->font().pixelSize())
        << "only the skin-tone picker has the large control size";

    // The shortcut row shows the recorder field alone; its "Shortcut:" title never shows.
    ASSERT_NE(view.shortcutField(), nullptr);
    // The "Shortcut:" title exists only as the field's accessible name.
    EXPECT_EQ(view.shortcutField()->accessibleName(), "Shortcut:");
    // The view must be shown before visibility is checked, because widgets that are not shown
    // never report themselves visible.
    showActive(view);
    for (auto* label : view.findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text() == "Shortcut:");
    EXPECT_TRUE(view.shortcutField()->isVisible());
}

TEST_F(GeneralSettings, EachControlWritesItsSettingAtOnce) {
    GeneralSettingsView view(environment);
    // Shown defaults.
    EXPECT_TRUE(view.checkForUpdatesToggle()->isChecked());
    EXPECT_TRUE(view.showMenubarIconToggle()->isChecked());
    EXPECT_EQ(view.stylePicker()->selectedIndex(), 0);
    EXPECT_EQ(view.sizePicker()->selectedIndex(), 1);
    EXPECT_EQ(view.skinTonePicker()->selectedIndex(), 0);

    view.showMenubarIconToggle()->click();
    EXPECT_EQ(sim.preferences.storedObject("show-menubar-icon"), PropertyValue(false));
    view.stylePicker()->segment(1)->click();
    EXPECT_EQ(sim.preferences.storedObject("is-grid"), PropertyValue(true));
    // The clicks end on the default index 1, so each click is a change and the last one writes
    // "Regular" explicitly.
    const std::pair<int, const char*> sizes[] = {{0, "Small"}, {2, "Large"}, {1, "Regular"}};
    for (const auto& [index, raw] : sizes) {
        view.sizePicker()->segment(index)->click();
        EXPECT_EQ(sim.preferences.storedObject("control-size"), PropertyValue(std::string(raw)));
    }
    view.skinTonePicker()->segment(2)->click();
    // Skin tone segment 2 is stored as its name string, and segment 5 reads back through the typed
    // accessor as SkinTone::dark.
    EXPECT_EQ(sim.preferences.storedObject("skin-tone"),
              PropertyValue(std::string("medium-light skin tone")));
    view.skinTonePicker()->segment(5)->click();
    EXPECT_EQ(sim.settings.skinTone().get(), SkinTone::dark);
}

TEST_F(GeneralSettings, FollowsChangesMadeElsewhere) {
    GeneralSettingsView view(environment);
    sim.settings.showMenubarIcon().set(false);
    sim.settings.isGrid().set(true);
    sim.settings.controlSize().set(EmojiControlSize::large);
    sim.settings.skinTone().set(SkinTone::medium);
    sim.settings.checkForUpdatesAutomatically().set(false);
    // Writes made on the main thread reach the controls at once: large selects index 2 and medium
    // selects index 3.
    EXPECT_FALSE(view.showMenubarIconToggle()->isChecked());
    EXPECT_EQ(view.stylePicker()->selectedIndex(), 1);
    EXPECT_EQ(view.sizePicker()->selectedIndex(), 2);
    EXPECT_EQ(view.skinTonePicker()->selectedIndex(), 3);
    EXPECT_FALSE(view.checkForUpdatesToggle()->isChecked());

    // A write from another thread reaches the view through the main queue.
    std::thread writer([this] { sim.settings.skinTone().set(SkinTone::light); });
    writer.join();
    // The write from the other thread leaves the picker at index 3 until the main queue runs, and
    // then light shows as index 1.
    EXPECT_EQ(view.skinTonePicker()->selectedIndex(), 3);
    runMainQueue();
    EXPECT_EQ(view.skinTonePicker()->selectedIndex(), 1);

    // A reset brings the default back into view.
    sim.settings.isGrid().reset();
    // Resetting brings back the default style, List, at index 0.
    EXPECT_EQ(view.stylePicker()->selectedIndex(), 0);
}

TEST_F(GeneralSettings, HandsTheAutomaticChecksSettingToTheUpdater) {
    GeneralSettingsView view(environment);
    EXPECT_EQ(updater.flagWrites, 0) << "showing the tab changes nothing";

    view.checkForUpdatesToggle()->click();
    EXPECT_EQ(sim.preferences.storedObject("check-for-updates-automatically"),
              PropertyValue(false));
    EXPECT_FALSE(updater.automatic);
    view.checkForUpdatesToggle()->click();
    EXPECT_TRUE(updater.automatic);
    // Each of the two clicks writes the flag to the updater once.
    EXPECT_EQ(updater.flagWrites, 2);

    // A change from elsewhere while the tab is shown reaches the updater too; the same value
    // written again is no change.
    sim.settings.checkForUpdatesAutomatically().set(false);
    EXPECT_FALSE(updater.automatic);
    sim.settings.checkForUpdatesAutomatically().set(false);
    // Writing false again is no change, so the count stays at 3.
    EXPECT_EQ(updater.flagWrites, 3);

    // Before set-up has made the controller there is nothing to tell.
    updaterCreated = false;
    view.checkForUpdatesToggle()->click();
    // With updaterCreated false, the click still stores true but writes nothing to the updater.
    EXPECT_EQ(updater.flagWrites, 3);
    EXPECT_EQ(sim.settings.checkForUpdatesAutomatically().get(), true);
}

TEST_F(GeneralSettings, TheLaunchAtLoginToggleWritesTheAutostartEntry) {
    GeneralSettingsView view(environment);
    EXPECT_FALSE(view.launchAtLoginToggle()->isChecked());
    view.launchAtLoginToggle()->click();
    EXPECT_TRUE(std::filesystem::exists(sim.loginItems.entryFile()));
    GeneralSettingsView again(environment);
    // A new view reads the autostart entry again, so it shows the state set by the first view.
    EXPECT_TRUE(again.launchAtLoginToggle()->isChecked());
    std::filesystem::remove(sim.loginItems.entryFile());
    GeneralSettingsView afterOutsideChange(environment);
    // Once the entry file is removed outside the view, the next view shows the toggle unchecked.
    EXPECT_FALSE(afterOutsideChange.launchAtLoginToggle()->isChecked());
}

}  // namespace
}  // namespace quillop
