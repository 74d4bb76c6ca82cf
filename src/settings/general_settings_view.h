#pragma once

#include <QCheckBox>
#include <QWidget>
#include <optional>
#include <string>

#include "app/values/emoji_control_size.h"
#include "catalogue/skin_tone.h"
#include "settings/setting_binding.h"

class QLabel;

namespace quillop {

struct SettingsEnvironment;
class HotKeyRecorderField;
class LaunchAtLoginToggle;
class SegmentedPicker;
class TriggerKeyRecorderView;

// The General tab: launch at login, update checks and the menu-bar icon; the trigger key and the
// picker's shortcut; the picker's style, size and skin tone. Every control shows its setting as
// stored, and follows it when it changes elsewhere.
class GeneralSettingsView : public QWidget {
  public:
    explicit GeneralSettingsView(const SettingsEnvironment& environment, QWidget* parent = nullptr);

    // The waving hand in `tone`.
    static std::string skinToneSample(SkinTone tone);

    // Hands the stored automatic-checks setting to the updater; runs when it changes.
    void updateAutomaticallyChecksForUpdates();

    LaunchAtLoginToggle* launchAtLoginToggle() const { return launchAtLogin_; }
    QCheckBox* checkForUpdatesToggle() const { return checkForUpdates_; }
    QCheckBox* showMenubarIconToggle() const { return showMenubarIcon_; }
    TriggerKeyRecorderView* triggerKeyRecorder() const { return triggerKeyRecorder_; }
    QLabel* triggerKeyHelp() const { return triggerKeyHelp_; }
    HotKeyRecorderField* shortcutField() const { return shortcutField_; }
    SegmentedPicker* stylePicker() const { return style_; }
    SegmentedPicker* sizePicker() const { return size_; }
    SegmentedPicker* skinTonePicker() const { return skinTone_; }

  private:
    QWidget* makeToggles();
    QWidget* makeKeys();
    QWidget* makePickers();

    const SettingsEnvironment& environment_;
    SettingBinding<bool> checkForUpdatesAutomatically_;
    SettingBinding<bool> showMenubarIconBinding_;
    SettingBinding<bool> isGrid_;
    SettingBinding<SkinTone> skinToneBinding_;
    SettingBinding<EmojiControlSize> controlSize_;
    bool shownCheckForUpdates_;

    LaunchAtLoginToggle* launchAtLogin_ = nullptr;
    QCheckBox* checkForUpdates_ = nullptr;
    QCheckBox* showMenubarIcon_ = nullptr;
    TriggerKeyRecorderView* triggerKeyRecorder_ = nullptr;
    QLabel* triggerKeyHelp_ = nullptr;
    HotKeyRecorderField* shortcutField_ = nullptr;
    SegmentedPicker* style_ = nullptr;
    SegmentedPicker* size_ = nullptr;
    SegmentedPicker* skinTone_ = nullptr;
};

}  // namespace quillop
