/*
 * Tests the trigger key recorder in a window beside a plain line edit, with keys sent through the
 * simulated keyboard. Clicking the field starts recording. A single-character key without Command
 * is stored and ends recording. Delete without modifiers empties the key and keeps recording.
 * Return ends recording without storing, and Tab passes straight through. The window owns the line
 * edit and the recorder through Qt parenting, so the fixture keeps them as plain pointers. A pixel
 * helper finds where text is drawn, so the placement of the placeholder is checked from the
 * rendered picture.
 */
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>

#include "platform/key_codes.h"
#include "settings/trigger_key_recorder_view.h"
#include "settings_fixture.h"

namespace quillop {
namespace {

// The key code the tests use for Forward Delete.
constexpr std::uint16_t forwardDelete = 117;

// The recorder in a window beside a plain field that Tab can come from.
class TriggerKeyRecorder : public testing::SettingsFixture {
  protected:
    void SetUp() override {
        // Every child is parented to the window, which deletes them, so the pointers stay valid
        // for the whole test.
        window.setLayout(new QHBoxLayout);
        before = new QLineEdit(&window);
        window.layout()->addWidget(before);
        recorder = new TriggerKeyRecorderView(environment, &window);
        window.layout()->addWidget(recorder);
        field = recorder->field();
    }

    void click() {
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        // Focus and the start of recording are finished on the main queue, so it runs before the
        // caller checks anything.
        runMainQueue();
    }
    std::string stored() const { return sim.settings.triggerKey().get(); }
    bool caretHidden() const {
        // A text cursor width of 0 from the field's style means the caret is hidden.
        return field->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, field) == 0;
    }
    // Tab pressed in the field before the recorder.
    void tabFromBefore(std::uint64_t modifierFlags) {
        // Focus starts in the line edit, so Tab moves forward into the recorder and Shift-Tab
        // moves away from it.
        before->setFocus();
        press(key(KeyCode::tab, KeyCharacter::tab, modifierFlags));
    }

    QWidget window;
    QLineEdit* before = nullptr;
    TriggerKeyRecorderView* recorder = nullptr;
    TriggerKeyRecorderCocoaView* field = nullptr;
};

TEST_F(TriggerKeyRecorder, OpensIdleShowingTheStoredKeyAndStoresItAtCreation) {
    // Creating the recorder writes the stored key back even when it is unchanged; the backslash is
    // the value found in storage.
    EXPECT_EQ(sim.preferences.storedObject("trigger-key"), PropertyValue(std::string("\\")))
        << "written at creation, also unchanged";
    EXPECT_EQ(field->text(), "\\");
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(field->placeholderText(), "Record Key");
    EXPECT_TRUE(field->cancelButton()->isVisible());

    EXPECT_FALSE(field->canBecomeKey());
    window.show();
    QApplication::setActiveWindow(&window);
    // The field can take keyboard focus only after one turn of the main queue following its
    // window's activation, not at activation itself.
    EXPECT_FALSE(field->canBecomeKey()) << "only one main-queue turn after entering a window";
    runMainQueue();
    EXPECT_TRUE(field->canBecomeKey());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(field->isRecording());
}

TEST_F(TriggerKeyRecorder, TakesOneCharacterKeyWithoutCommand) {
    showActive(window);
    click();
    EXPECT_TRUE(field->isRecording());
    EXPECT_EQ(field->placeholderText(), "Press Key");
    EXPECT_TRUE(caretHidden());

    // Command-A is refused and recording continues, so the next presses still count.
    press(key(KeyCode::a, "a", ModifierFlags::command));
    EXPECT_EQ(stored(), "\\") << "Command-A is no trigger key";
    EXPECT_TRUE(field->isRecording());

    press(key(KeyCode::space, " "));
    EXPECT_EQ(stored(), "\\") << "Space is not a character key";
    EXPECT_EQ(field->text(), " ") << "the edited text stays shown (Command-A selected all)";

    press(key(KeyCode::a, "a"));
    EXPECT_EQ(stored(), "a");
    EXPECT_EQ(field->text(), "a");
    EXPECT_FALSE(field->isRecording());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->placeholderText(), "Record Key");
    EXPECT_FALSE(caretHidden());
    EXPECT_TRUE(field->cancelButton()->isVisible());

    // The layout's own character, with Shift applied: Shift-/ is a question mark.
    click();
    // The stored key is the event's characters with Shift applied, "?", and not the unshifted
    // slash.
    press(key(KeyCode::slash, "?", ModifierFlags::shift));
    EXPECT_EQ(stored(), "?");
    EXPECT_EQ(field->text(), "?");

    // A key that types two user-perceived characters is not one key.
    click();
    // This key's characters form two user-perceived characters, so it is refused and the earlier
    // "?" stays.
    press(key(KeyCode::e,
              "\xc2\xb4"
              "e"));
    EXPECT_EQ(stored(), "?");
}

TEST_F(TriggerKeyRecorder, DeleteWithoutModifiersEmptiesTheKeyAndRecordsAgain) {
    showActive(window);
    click();
    // Delete with Shift held is treated as an ordinary refused key, so the key is not cleared.
    press(key(KeyCode::deleteKey, KeyCharacter::deleteKey, ModifierFlags::shift));
    EXPECT_EQ(stored(), "\\") << "Shift-Delete does not clear";

    // The text is restored and the caret moved to its end, so a plain Delete removes the character
    // before the caret.
    field->setText("\\");
    field->end(false);
    press(key(KeyCode::deleteKey, KeyCharacter::deleteKey));
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(sim.preferences.storedObject("trigger-key"), PropertyValue(std::string()));
    EXPECT_FALSE(field->cancelButton()->isVisible());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(field->isRecording());
    EXPECT_EQ(field->placeholderText(), "Press Key");

    press(key(KeyCode::b, "b"));
    EXPECT_EQ(stored(), "b");

    // Forward Delete before the key.
    click();
    field->home(false);
    // With the caret at the start, Forward Delete removes the character after it and so empties
    // the key.
    press(key(forwardDelete, "\xef\x9c\xa8"));
    EXPECT_EQ(stored(), "");
}

// The columns of the field's text area where something other than the field's background is
// drawn.
std::optional<std::pair<int, int>> inkColumns(TriggerKeyRecorderCocoaView& field) {
    // The grab can have more pixels than the widget has points, so each widget coordinate is
    // scaled by the picture-to-widget ratio; at a ratio of 2, column 10 reads image column 20.
    const QImage picture = field.grab().toImage();
    QStyleOptionFrame option;
    option.initFrom(&field);
    const QRect area = field.style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, &field)
                           .adjusted(2, 2, -2, -2);
    const QColor base = field.palette().color(QPalette::Base);
    std::optional<std::pair<int, int>> columns;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = picture.pixelColor(x * picture.width() / field.width(),
                                                    y * picture.height() / field.height());
            // Pixels whose channel differences sum below 60 count as background, so faint edges of
            // anti-aliased text near the base colour are ignored.
            const int difference = std::abs(pixel.red() - base.red()) +
                                   std::abs(pixel.green() - base.green()) +
                                   std::abs(pixel.blue() - base.blue());
            if (difference < 60) continue;
            // The first inked pixel opens the range at its own column and later ones widen it; the
            // result stays empty when nothing is drawn.
            if (!columns) columns.emplace(x, x);
            columns->first = std::min(columns->first, x);
            columns->second = std::max(columns->second, x);
        }
    }
    return columns;
}

TEST_F(TriggerKeyRecorder, DrawsPressKeyCentredWhileRecordingAnEmptyKey) {
    window.resize(400, 60);
    showActive(window);
    click();
    press(key(KeyCode::deleteKey, KeyCharacter::deleteKey));
    ASSERT_TRUE(field->isRecording());
    ASSERT_TRUE(field->text().isEmpty());

    const auto ink = inkColumns(*field);
    ASSERT_TRUE(ink) << "nothing is drawn in the field";
    const int width = field->fontMetrics().horizontalAdvance(QStringLiteral("Press Key"));
    // The inked span must be as wide as "Press Key" in the field's font and centred in the field,
    // each within 4 pixels.
    EXPECT_NEAR(ink->second - ink->first + 1, width, 4);
    EXPECT_NEAR((ink->first + ink->second) / 2.0, field->width() / 2.0, 4);
    savePicture(*field, "settings-trigger-key-recording");

    // Idle again, Qt's own placeholder: the other text.
    press(key(KeyCode::returnKey, KeyCharacter::returnKey));
    const auto idle = inkColumns(*field);
    ASSERT_TRUE(idle);
    EXPECT_NEAR(idle->second - idle->first + 1,
                field->fontMetrics().horizontalAdvance(QStringLiteral("Record Key")), 4);
}

TEST_F(TriggerKeyRecorder, ReturnEndsRecordingWithoutStoring) {
    showActive(window);
    click();
    // Space is refused, so Return leaves the stored key at the backslash.
    press(key(KeyCode::space, " "));
    press(key(KeyCode::returnKey, KeyCharacter::returnKey));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(stored(), "\\");
    EXPECT_EQ(field->placeholderText(), "Record Key");
}

TEST_F(TriggerKeyRecorder, TheClearButtonEmptiesTheKeyAndStartsRecording) {
    showActive(window);
    ASSERT_FALSE(field->hasFocus());
    QToolButton* clearButton = nullptr;
    for (auto* button : field->findChildren<QToolButton*>())
        if (button->defaultAction() == field->cancelButton()) clearButton = button;
    ASSERT_NE(clearButton, nullptr);
    QTest::mouseClick(clearButton, Qt::LeftButton);
    EXPECT_EQ(stored(), "");
    EXPECT_FALSE(field->cancelButton()->isVisible());
    // The key is cleared at once, but focus reaches the field only after a main-queue turn.
    runMainQueue();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->placeholderText(), "Press Key");
}

TEST_F(TriggerKeyRecorder, TabOrShiftTabIntoTheFieldLeavesItAtOnce) {
    showActive(window);
    const struct {
        std::uint64_t flags;
        bool staysRecording;
    } cases[] = {
        {0, false},
        {ModifierFlags::shift, false},
        {ModifierFlags::control, true},
        {ModifierFlags::capsLock, true},
    };
    for (const auto& tabCase : cases) {
        SCOPED_TRACE(tabCase.flags);
        tabFromBefore(tabCase.flags);
        // Shift-Tab from the line edit moves focus backwards, so it is expected to leave the field
        // unfocused.
        if (tabCase.flags & ModifierFlags::shift) {
            // Shift-Tab from the first field wraps round to the recorder.
            EXPECT_FALSE(field->hasFocus());
        } else {
            // Plain Tab enters the field and leaves it at once; with Control or Caps Lock the Tab
            // is expected to stay, and the field keeps focus.
            EXPECT_EQ(field->hasFocus(), tabCase.staysRecording);
        }
        EXPECT_EQ(stored(), "\\");
    }
}

}  // namespace
}  // namespace quillop
