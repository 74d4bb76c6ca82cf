/*
 * Exercises Mode::activate end to end against one simulated text editor. It checks the seven
 * diagnostic lines printed about the focused element, the anchor panel placed over the caret or
 * selection, the transient popover below it, the picker-view arguments, and each kind of failure.
 * Success returns true and leaves the mode active. A failure prints a line, beeps once and leaves
 * no panel, popover or picker view. Expected frames are bottom-left screen coordinates on the
 * 1080-point primary screen, so an accessibility y of 182 with height 17 becomes 1080 - 182 - 17 =
 * 881.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "app/panel/floating_panel.h"
#include "mode_environment.h"
#include "platform/qt/qt_layer_view.h"
#include "platform/qt/qt_popover.h"
#include "qt_application.h"

namespace quillop {
namespace {

using testing::ModeEnvironment;

class ModeActivationTest : public ::testing::Test {
  protected:
    // Processes Qt's deferred deletions so panels and popovers from a test are really destroyed
    // before the next test starts.
    void TearDown() override { testing::flushDeferredDeletes(); }

    ModeEnvironment env;
    SimTextEditor& editor = env.launchEditor();
    // Declared after editor, so the mode is built once the editor is already running.
    std::unique_ptr<Mode> mode = env.makeMode();
};

std::vector<std::string> diagnostics(const std::string& frame, const std::string& clipped,
                                     const std::string& text, const std::string& range,
                                     const std::string& bounds, const std::string& previous,
                                     const std::string& next) {
    // Builds the seven lines in the order activate prints them. Each label is followed by a colon
    // and two spaces, and an absent value appears as nil.
    return {"focusedElement frame:  " + frame, "focusedElement clippedFrame:  " + clipped,
            "selectedText:  " + text,          "selectedTextRange:  " + range,
            "selectedTextBounds:  " + bounds,  "previousCharacterBounds:  " + previous,
            "nextCharacterBounds:  " + next};
}

// The text area's accessibility frame. It is the expected frame and also the clipped frame
// whenever no ancestor cuts it.
const std::string textAreaFrame = "(200.0, 178.0, 785.0, 572.0)";

TEST_F(ModeActivationTest, InsertionPointInsideALineShowsThePopoverBelowAOnePointCaret) {
    editor.setText("Hello world");
    editor.setSelection({5, 0});

    // The first argument is the trigger phrase and the second the input typed after it. The
    // popover's query label shows the two joined.
    EXPECT_TRUE(mode->activate("\\", "s"));

    EXPECT_EQ(
        env.output.lines(),
        diagnostics(textAreaFrame, textAreaFrame, "\"\"", "(5, 0)", "(245.0, 182.0, 0.0, 17.0)",
                    "(237.0, 182.0, 8.0, 17.0)", "(245.0, 182.0, 8.0, 17.0)"));
    EXPECT_EQ(env.sound.beepCount(), 0);
    EXPECT_TRUE(mode->active());
    EXPECT_EQ(mode->frontmostApp(), editor.runningApplication());
    EXPECT_EQ(mode->frontmostWindow()->role, "AXWindow");
    ASSERT_TRUE(mode->focusedElement());
    EXPECT_EQ(mode->focusedElement()->selectedTextRange, (Range{5, 0}));

    // The caret (245, 182, 1, 17) in screen coordinates on the 1080-point primary screen.
    const Rect caret{{245, 881}, {1, 17}};
    FloatingPanel* anchor = mode->inputPanel();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->frame(), caret);
    EXPECT_EQ(anchor->geometry(), QRect(245, 182, 1, 17));
    EXPECT_TRUE(anchor->isVisible());
    auto* anchorView = dynamic_cast<QtLayerView*>(anchor->contentView());
    ASSERT_NE(anchorView, nullptr);
    // The anchor's content view takes the caret rectangle as its bounds, so its bounds origin
    // follows the caret rather than zero.
    EXPECT_EQ(anchorView->bounds(), caret);

    // The 300 by 240 popover is centred on the caret's middle, 245 + 0.5. Its left edge is 245.5 -
    // 150 = 95.5, and its top meets the caret's bottom at 881, giving y = 881 - 240 = 641.
    QtPopover* popover = mode->inputPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(popover->behavior(), PopoverBehavior::transient);
    EXPECT_FALSE(popover->animates());
    // Directly below the caret, centred on it.
    EXPECT_EQ(popover->frame(), (Rect{{245.5 - 150, 881 - 240}, {300, 240}}));
    EXPECT_EQ(popover->contentView()->findChild<QLabel*>("query")->text(), "\\s");
}

TEST_F(ModeActivationTest, InsertionPointAtTheEndUsesThePreviousCharacter) {
    editor.setText("Hello");
    EXPECT_TRUE(mode->activate("\\", "s"));
    EXPECT_EQ(env.output.lines(),
              diagnostics(textAreaFrame, textAreaFrame, "\"\"", "(5, 0)",
                          "(245.0, 182.0, 0.0, 17.0)", "(237.0, 182.0, 8.0, 17.0)", "nil"));
    // At the end of the text there is no next character. The caret takes the previous character's
    // right edge, 237 + 8 = 245.
    EXPECT_EQ(mode->inputPanel()->frame(), (Rect{{245, 881}, {1, 17}}));
}

TEST_F(ModeActivationTest, InsertionPointAtTheStartHasNoPreviousCharacter) {
    editor.setText("Hello");
    editor.setSelection({0, 0});
    EXPECT_TRUE(mode->activate("\\", "s"));
    EXPECT_EQ(env.output.lines(),
              diagnostics(textAreaFrame, textAreaFrame, "\"\"", "(0, 0)",
                          "(205.0, 182.0, 0.0, 17.0)", "nil", "(205.0, 182.0, 8.0, 17.0)"));
    // At the start only the next character exists, and the caret takes its left edge, x 205.
    EXPECT_EQ(mode->inputPanel()->frame(), (Rect{{205, 881}, {1, 17}}));
}

TEST_F(ModeActivationTest, RealSelectionAnchorsOnTheWholeSelection) {
    editor.setText("Hello world");
    editor.setSelection({6, 5});
    EXPECT_TRUE(mode->activate(std::nullopt, ""));
    EXPECT_EQ(env.output.lines(), diagnostics(textAreaFrame, textAreaFrame, "\"world\"", "(6, 5)",
                                              "(253.0, 182.0, 40.0, 17.0)", "nil", "nil"));
    // A non-empty selection anchors on its whole 40-point bounds, and the neighbouring characters
    // are not read.
    EXPECT_EQ(mode->inputPanel()->frame(), (Rect{{253, 881}, {40, 17}}));
}

TEST_F(ModeActivationTest, ImplausibleCharactersFallBackToTheElement) {
    SimTextEditor::Layout layout;
    // Each glyph is 780 wide, nearly the whole 785-point text area, so both neighbouring
    // characters are rejected.
    layout.glyph = {780, 17};
    editor.setLayout(layout);
    editor.setText("ab");
    editor.setSelection({1, 0});
    EXPECT_TRUE(mode->activate("\\", "a"));
    auto lines = env.output.lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "nextCharacterBounds invalid.");
    EXPECT_EQ(lines[8], "previousCharacterBounds invalid.");
    // With both characters rejected, the anchor falls back to the text-area frame: y = 1080 - 178
    // - 572 = 330.
    EXPECT_EQ(mode->inputPanel()->frame(), (Rect{{200, 330}, {785, 572}}));
}

TEST_F(ModeActivationTest, AncestorsThatDoNotOverlapLeaveNoClippedFrame) {
    SimTextEditor::Layout layout;
    // The scroll area starts at x 1200, right of the text area's 200 to 985. The two do not
    // intersect, so clippedFrame is nil, while the caret still comes from the characters.
    layout.scrollArea = {{1200, 178}, {300, 300}};
    editor.setLayout(layout);
    editor.setText("Hello");
    EXPECT_TRUE(mode->activate("\\", "h"));
    EXPECT_EQ(env.output.lines()[1], "focusedElement clippedFrame:  nil");
    EXPECT_EQ(mode->inputPanel()->frame(), (Rect{{245, 881}, {1, 17}}));
}

TEST_F(ModeActivationTest, ParentCycleStillClipsByTheElementsSeen) {
    // The parent chain loops back on itself. The walk stops at the repeat, so clipping uses only
    // the elements met before it and gives the unclipped text-area frame.
    editor.makeParentCycle();
    editor.setText("Hello");
    EXPECT_TRUE(mode->activate("\\", "h"));
    EXPECT_EQ(env.output.lines()[1], "focusedElement clippedFrame:  " + textAreaFrame);
}

TEST_F(ModeActivationTest, WithoutFocusedElementThePickerOpensAtTheWindowSilently) {
    editor.setNoFocusedElement();
    EXPECT_TRUE(mode->activate("\\", "s"));
    // Without a focused element nothing is printed and there is no beep. The anchor covers the 800
    // by 600 window, whose accessibility y is 1080 - 330 - 600 = 150.
    EXPECT_TRUE(env.output.lines().empty());
    EXPECT_EQ(env.sound.beepCount(), 0);
    EXPECT_FALSE(mode->focusedElement());
    EXPECT_EQ(mode->inputPanel()->frame(), (Rect{{200, 330}, {800, 600}}));
    ASSERT_EQ(env.views.made.size(), 1u);
    EXPECT_FALSE(env.views.made[0].focusedElement);
}

TEST_F(ModeActivationTest, SlowApplicationGetsThePickerAtItsWindowOnceTheTimeoutIsSet) {
    // The editor answers only after a second. The first activation still succeeds at the window,
    // and by then Mode has set a 0.1-second accessibility timeout for this process.
    editor.setResponseDelay(1.0);
    EXPECT_TRUE(mode->activate("\\", "s"));
    EXPECT_TRUE(env.output.lines().empty());
    EXPECT_EQ(mode->inputPanel()->frame(), (Rect{{200, 330}, {800, 600}}));
    EXPECT_DOUBLE_EQ(env.accessibility.timeoutFor(editor.processIdentifier()), 0.1f);

    // From now on every request gives up after 0.1 seconds: the window cannot be read.
    mode->deactivate();
    const double waitedBefore = env.accessibility.secondsWaited();
    const int requestsBefore = env.accessibility.requestCount();
    EXPECT_FALSE(mode->activate("\\", "s"));
    EXPECT_EQ(env.output.lines().back(), "No frontmost window found.");
    const int requests = env.accessibility.requestCount() - requestsBefore;
    // Each request can wait at most the 0.1-second timeout. The total waited is therefore bounded
    // by the request count times 0.1, plus a small allowance for rounding.
    EXPECT_LE(env.accessibility.secondsWaited() - waitedBefore, requests * 0.1 + 1e-6);
}

TEST_F(ModeActivationTest, SecondActivationWhileOpenChangesNothing) {
    editor.setText("Hello");
    ASSERT_TRUE(mode->activate("\\", "h"));
    env.output.take();
    FloatingPanel* anchor = mode->inputPanel();
    const Rect frame = mode->inputPopover()->frame();
    editor.setSelection({0, 0});

    // While a picker is open, a second activate returns false, prints nothing and does not beep.
    // It keeps the same anchor, popover frame and single picker view even though the selection
    // moved.
    EXPECT_FALSE(mode->activate("\\", "x"));
    EXPECT_TRUE(env.output.lines().empty());
    EXPECT_EQ(env.sound.beepCount(), 0);
    EXPECT_EQ(mode->inputPanel(), anchor);
    EXPECT_EQ(mode->inputPopover()->frame(), frame);
    EXPECT_EQ(env.views.made.size(), 1u);
}

TEST_F(ModeActivationTest, PickerViewGetsTheActivationsArguments) {
    editor.setText("Hello");
    // A trigger activation is followed by one with no trigger phrase. The deactivate between them
    // lets the second one open.
    ASSERT_TRUE(mode->activate("\\\\", ""));
    mode->deactivate();
    ASSERT_TRUE(mode->activate(std::nullopt, ""));
    ASSERT_EQ(env.views.made.size(), 2u);

    const PickerViewArguments& trigger = env.views.made[0];
    EXPECT_EQ(trigger.frontmostApp, editor.runningApplication());
    ASSERT_TRUE(trigger.focusedElement);
    EXPECT_EQ(trigger.focusedElement->role, "AXTextArea");
    // A picker opened by a trigger phrase is not key, while one opened without a phrase is.
    EXPECT_FALSE(trigger.isKey);
    EXPECT_EQ(trigger.triggerPhrase, "\\\\");
    EXPECT_EQ(trigger.input, "");
    EXPECT_FALSE(trigger.deletedTriggerPhrase);

    const PickerViewArguments& toggle = env.views.made[1];
    EXPECT_TRUE(toggle.isKey);
    EXPECT_FALSE(toggle.triggerPhrase);
    // The second picker receives the same focused element the mode holds.
    EXPECT_EQ(toggle.focusedElement, mode->focusedElement());
}

// One failure scenario: a display name, a setup step run against the environment and editor, and
// the last line activate should print.
struct FailureCase {
    const char* name;
    std::function<void(ModeEnvironment&, SimTextEditor&)> arrange;
    const char* line;
};

// Lets gtest name each case in its messages instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ModeFailureTest : public ModeActivationTest,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ModeFailureTest, PrintsItsLineBeepsOnceAndStaysClosed) {
    // The setup runs first, so the very first activation meets the failure.
    GetParam().arrange(env, editor);
    EXPECT_FALSE(mode->activate("\\", "s"));
    ASSERT_FALSE(env.output.lines().empty());
    EXPECT_EQ(env.output.lines().back(), GetParam().line);
    EXPECT_EQ(env.sound.beepCount(), 1);
    EXPECT_FALSE(mode->active());
    EXPECT_FALSE(mode->frontmostApp());
    EXPECT_FALSE(mode->focusedElement());
    EXPECT_EQ(mode->inputPanel(), nullptr);
    EXPECT_EQ(mode->inputPopover(), nullptr);
    EXPECT_TRUE(env.views.made.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ModeFailureTest,
    ::testing::Values(
        FailureCase{"noFrontmostApplication",
                    [](ModeEnvironment& env, SimTextEditor&) { env.desktop.clearFrontmost(); },
                    "No frontmost application found."},
        FailureCase{"windowUnreadable",
                    [](ModeEnvironment&, SimTextEditor& editor) { editor.setWindowUnreadable(); },
                    "No frontmost window found."},
        FailureCase{"windowWithoutSize",
                    [](ModeEnvironment&, SimTextEditor& editor) {
                        // The window element reports its size attribute as unsupported, and this
                        // counts as no frontmost window.
                        editor.setFailure(editor.windowElement(), "AXSize",
                                          AXError::attributeUnsupported);
                    },
                    "No frontmost window found."},
        FailureCase{"noUsableRectangle",
                    [](ModeEnvironment&, SimTextEditor& editor) {
                        editor.setNoFocusedElement();
                        SimTextEditor::Layout layout;
                        // No focused element and a window of zero height leave no rectangle to
                        // anchor on.
                        layout.window.size = {800, 0};
                        editor.setLayout(layout);
                    },
                    "Unable to calculate bounds."},
        FailureCase{"noScreen",
                    [](ModeEnvironment& env, SimTextEditor&) { env.screens.setScreens({}); },
                    "Unable to calculate bounds."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModeActivationTest, FailureLeavesAnEarlierPickersStateAlone) {
    editor.setText("Hello");
    ASSERT_TRUE(mode->activate("\\", "h"));
    mode->deactivate();
    env.desktop.clearFrontmost();
    // A failure after a successful open and close still beeps once and leaves the mode inactive.
    EXPECT_FALSE(mode->activate("\\", "h"));
    EXPECT_EQ(env.sound.beepCount(), 1);
    EXPECT_FALSE(mode->active());
}

}  // namespace
}  // namespace quillop
