/*
 * Builds the General tab as three stacked form sections and keeps each control in step with one
 * stored setting in both directions. Each SettingBinding calls back on the main run loop when its
 * setting changes, and the callback redraws the control without emitting signals. The user's
 * clicks and choices write through the same binding. Picker segments are indexed by a value's
 * position in its type's allCases array, so those arrays set the order on screen. The update-check
 * setting alone is also passed on to the updater, and only when its value actually changes.
 */
#include "settings/general_settings_view.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <iterator>

#include "app/values/settings_keys.h"
#include "platform/platform.h"
#include "platform/qt/hot_key_recorder_field.h"
#include "platform/updater.h"
#include "settings/form_section.h"
#include "settings/launch_at_login.h"
#include "settings/segmented_picker.h"
#include "settings/settings_environment.h"
#include "settings/trigger_key_recorder_view.h"

namespace quillop {

namespace {

// Blocks the box's signals while setting it, so showing a stored value doesn't fire toggled and
// write the same value back to the setting.
void showChecked(QCheckBox* toggle, bool checked) {
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(checked);
}

// Linear search that answers -1 when `value` is not among `cases`.
// SegmentedPicker::setSelectedIndex finds no button for -1 and ignores it.
template <class Array, class Value>
int indexOf(const Array& cases, Value value) {
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i] == value) return static_cast<int>(i);
    return -1;
}

}  // namespace

GeneralSettingsView::GeneralSettingsView(const SettingsEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      checkForUpdatesAutomatically_(environment.settings.checkForUpdatesAutomatically(),
                                    *environment.platform.mainRunLoop,
                                    [this](bool value) {
                                        // The box is redrawn on every call, but the updater is
                                        // told only when the value differs from the last one seen,
                                        // so repeated notifications of the same value never reach
                                        // it.
                                        showChecked(checkForUpdates_, value);
                                        if (value == shownCheckForUpdates_) return;
                                        shownCheckForUpdates_ = value;
                                        updateAutomaticallyChecksForUpdates();
                                    }),
      showMenubarIconBinding_(environment.settings.showMenubarIcon(),
                              *environment.platform.mainRunLoop,
                              [this](bool value) { showChecked(showMenubarIcon_, value); }),
      isGrid_(environment.settings.isGrid(), *environment.platform.mainRunLoop,
              [this](bool value) { style_->setSelectedIndex(value ? 1 : 0); }),
      skinToneBinding_(environment.settings.skinTone(), *environment.platform.mainRunLoop,
                       [this](SkinTone tone) {
                           // A tone missing from allCases gives -1, and the picker then keeps its
                           // current segment.
                           skinTone_->setSelectedIndex(indexOf(SkinTones::allCases, tone));
                       }),
      controlSize_(environment.settings.controlSize(), *environment.platform.mainRunLoop,
                   [this](EmojiControlSize size) {
                       size_->setSelectedIndex(indexOf(EmojiControlSizes::allCases, size));
                   }),
      shownCheckForUpdates_(checkForUpdatesAutomatically_.get()) {
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(12);
    // The sections stack top to bottom in this order, and each make call also fills the control
    // pointers that the bindings' callbacks redraw.
    form->addWidget(makeToggles());
    form->addWidget(makeKeys());
    form->addWidget(makePickers());
    // Fixed to its ideal height, free horizontally.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* GeneralSettingsView::makeToggles() {
    auto* section = new FormSection(this);
    // Launch at login is not a stored setting; the toggle reads and writes the login-item service
    // itself.
    launchAtLogin_ = new LaunchAtLoginToggle(environment_.launchAtLogin, section);
    checkForUpdates_ = new QCheckBox(QStringLiteral("Check for updates automatically"), section);
    showMenubarIcon_ = new QCheckBox(QStringLiteral("Show menu bar icon"), section);
    // The initial states are set before toggled is connected. Later updates from the bindings go
    // through showChecked, so toggled reaches the settings only when the user changes a box.
    showChecked(checkForUpdates_, checkForUpdatesAutomatically_.get());
    showChecked(showMenubarIcon_, showMenubarIconBinding_.get());
    connect(checkForUpdates_, &QCheckBox::toggled, this,
            [this](bool on) { checkForUpdatesAutomatically_.set(on); });
    connect(showMenubarIcon_, &QCheckBox::toggled, this,
            [this](bool on) { showMenubarIconBinding_.set(on); });
    section->rows()->addWidget(launchAtLogin_);
    section->rows()->addWidget(checkForUpdates_);
    section->rows()->addWidget(showMenubarIcon_);
    return section;
}

QWidget* GeneralSettingsView::makeKeys() {
    auto* section = new FormSection(this);

    auto* triggerLabel = new QWidget(section);
    auto* labelStack = new QVBoxLayout(triggerLabel);
    labelStack->setContentsMargins(0, 0, 0, 0);
    labelStack->addWidget(new QLabel(QStringLiteral("Trigger Key"), triggerLabel));
    labelStack->addSpacing(1);
    triggerKeyHelp_ = new QLabel(
        QStringLiteral("To insert an emoji, press the trigger key followed by the emoji name, "
                       "then press Return. To insert multiple emojis without closing Quillop, "
                       "press Shift-Return. Double-tap the trigger key to show recently "
                       "inserted emojis."),
        triggerLabel);
    triggerKeyHelp_->setWordWrap(true);
    QFont helpFont = triggerKeyHelp_->font();
    helpFont.setPixelSize(11);
    triggerKeyHelp_->setFont(helpFont);
    makeSecondary(*triggerKeyHelp_);
    labelStack->addWidget(triggerKeyHelp_);
    triggerKeyRecorder_ = new TriggerKeyRecorderView(environment_, section);
    // Both recorders are 130 wide, so the trailing column lines up.
    triggerKeyRecorder_->setFixedWidth(130);
    section->addLabeledRow(triggerLabel, triggerKeyRecorder_);

    auto* shortcutLabel = new QLabel(QStringLiteral("Shortcut"), section);
    // The shortcut recorder needs the platform's named hot-key service. Without it the row shows a
    // dimmed "Not available" instead, and shortcutField_ stays null.
    if (environment_.platform.namedHotKeys) {
        shortcutField_ = new HotKeyRecorderField(
            *environment_.platform.namedHotKeys, environment_.toggleHotKeyName,
            QStringLiteral("Shortcut:"), environment_.platform.keyCombinationWording, section);
        shortcutField_->setFixedWidth(130);
        section->addLabeledRow(shortcutLabel, shortcutField_);
    } else {
        auto* unavailable = new QLabel(QStringLiteral("Not available"), section);
        makeSecondary(*unavailable);
        section->addLabeledRow(shortcutLabel, unavailable);
    }
    return section;
}

QWidget* GeneralSettingsView::makePickers() {
    auto* section = new FormSection(this);

    style_ = new SegmentedPicker(QStringLiteral("Style"),
                                 {QStringLiteral("List"), QStringLiteral("Grid")}, section);
    // Index 1 is Grid and 0 is List, matching the option order just above.
    style_->setSelectedIndex(isGrid_.get() ? 1 : 0);
    style_->onSelect([this](int index) { isGrid_.set(index == 1); });

    QStringList sizes;
    // The segment labels are the raw values of the sizes in allCases order, so a segment's index
    // is its case's index.
    for (auto size : EmojiControlSizes::allCases) sizes << QString::fromStdString(rawValue(size));
    size_ = new SegmentedPicker(QStringLiteral("Size"), sizes, section);
    size_->setSelectedIndex(indexOf(EmojiControlSizes::allCases, controlSize_.get()));
    // at() takes an index from the group, whose ids run from 0 to count minus 1 over the same
    // allCases, so it stays in range.
    size_->onSelect([this](int index) { controlSize_.set(EmojiControlSizes::allCases.at(index)); });

    QStringList samples;
    for (auto tone : SkinTones::allCases) samples << QString::fromStdString(skinToneSample(tone));
    skinTone_ = new SegmentedPicker(QStringLiteral("Skin Tone"), samples, section);
    skinTone_->setLarge();
    skinTone_->setSelectedIndex(indexOf(SkinTones::allCases, skinToneBinding_.get()));
    skinTone_->onSelect([this](int index) { skinToneBinding_.set(SkinTones::allCases.at(index)); });

    section->rows()->addWidget(style_);
    section->rows()->addWidget(size_);
    section->rows()->addWidget(skinTone_);
    return section;
}

std::string GeneralSettingsView::skinToneSample(SkinTone tone) {
    // One suffix per tone, in allCases order. The first is empty, so the first tone shows the bare
    // base sequence.
    static const char* const modifiers[] = {"",
                                            "\xf0\x9f\x8f\xbb",
                                            "\xf0\x9f\x8f\xbc",
                                            "\xf0\x9f\x8f\xbd",
                                            "\xf0\x9f\x8f\xbe",
                                            "\xf0\x9f\x8f\xbf"};
    // Fails to compile if a tone is added or removed without a matching suffix.
    static_assert(std::size(modifiers) == SkinTones::allCases.size());
    // The base sequence followed by the suffix at the tone's position in allCases.
    return std::string("\xf0\x9f\x91\x8b") + modifiers[indexOf(SkinTones::allCases, tone)];
}

void GeneralSettingsView::updateAutomaticallyChecksForUpdates() {
    // updaterController is optional and yields the controller when called. If either is missing,
    // nothing is passed on.
    UpdaterController* controller =
        environment_.updaterController ? environment_.updaterController() : nullptr;
    if (!controller) return;
    // Reads the stored setting afresh, not the value from the callback, so the updater gets what
    // is stored now.
    controller->setAutomaticallyChecksForUpdates(
        environment_.settings.checkForUpdatesAutomatically().get());
}

}  // namespace quillop
