#include "platform/sim/sim_text_editor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/key_codes.h"
#include "platform/sim/us_keyboard_layout.h"
#include "sim_editor_desktop.h"

namespace quillop {
namespace {

class SimTextEditorTest : public ::testing::Test, protected testing::SimEditorDesktop {
  protected:
    void type(std::string_view text) {
        for (const Event& event : usKeyEvents(text)) editor.receiveKey(event);
    }
    void press(std::uint16_t keyCode, std::uint64_t flags = 0) {
        editor.receiveKey(usKeyEvent(keyCode, flags));
    }
    Accessibility::CopyResult bounds(Range range) {
        return accessibility.copyParameterizedAttributeValue(text(), "AXBoundsForRange",
                                                             AXValue::create(range));
    }
    AXUIElement text() const { return textArea(); }
    static Rect rectOf(const Accessibility::CopyResult& result) {
        Rect rect;
        EXPECT_TRUE(result.value->getIf<AXValue>()->getValue(rect));
        return rect;
    }
};

TEST_F(SimTextEditorTest, TypingInsertsAtTheCaretAndReplacesTheSelection) {
    editor.setText("Hello world");
    editor.setSelection({5, 0});
    type(",");
    EXPECT_EQ(editor.text(), "Hello, world");
    EXPECT_EQ(editor.selection(), (Range{6, 0}));

    editor.setSelection({7, 5});
    type("there");
    EXPECT_EQ(editor.text(), "Hello, there");

    type("\n!");
    EXPECT_EQ(editor.text(), "Hello, there\n!");
}

TEST_F(SimTextEditorTest, KeysThatTypeNoTextAndCommandKeysLeaveTheTextAlone) {
    editor.setText("abc");
    press(KeyCode::leftArrow);
    press(KeyCode::upArrow, ModifierFlags::shift);
    press(KeyCode::escape);
    press(KeyCode::v, ModifierFlags::command);
    press(KeyCode::a, ModifierFlags::control);
    EXPECT_EQ(editor.text(), "abc");
}

TEST_F(SimTextEditorTest, BackspaceDeletesTheSelectionOrOneCharacterBeforeTheCaret) {
    editor.setText("caf\xC3\xA9 \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");  // "café 👍🏽"
    press(KeyCode::deleteKey);
    EXPECT_EQ(editor.text(), "caf\xC3\xA9 ");
    press(KeyCode::deleteKey);
    press(KeyCode::deleteKey);
    EXPECT_EQ(editor.text(), "caf");

    editor.setSelection({0, 2});
    press(KeyCode::deleteKey);
    EXPECT_EQ(editor.text(), "f");
    EXPECT_EQ(editor.selection(), (Range{0, 0}));
    press(KeyCode::deleteKey);
    EXPECT_EQ(editor.text(), "f");
}

TEST_F(SimTextEditorTest, ArrowKeysMoveTheCaretAndWithShiftTheSelectionsMovingEnd) {
    constexpr std::uint64_t shift = ModifierFlags::shift;
    const struct Case {
        const char* name;
        Range from;
        std::vector<std::pair<std::uint16_t, std::uint64_t>> keys;
        Range expected;
    } cases[] = {
        // "ab\ncdef\ng👍h": lines start at 0, 3 and 8; the thumbs up is two units at 9.
        {"leftByOne", {5, 0}, {{KeyCode::leftArrow, 0}}, {4, 0}},
        {"leftStopsAtTheStart", {0, 0}, {{KeyCode::leftArrow, 0}}, {0, 0}},
        {"rightStopsAtTheEnd", {12, 0}, {{KeyCode::rightArrow, 0}}, {12, 0}},
        {"rightStepsOverAWholeEmoji", {9, 0}, {{KeyCode::rightArrow, 0}}, {11, 0}},
        {"leftStepsOverAWholeEmoji", {11, 0}, {{KeyCode::leftArrow, 0}}, {9, 0}},
        {"leftCollapsesToTheStart", {4, 3}, {{KeyCode::leftArrow, 0}}, {4, 0}},
        {"rightCollapsesToTheEnd", {4, 3}, {{KeyCode::rightArrow, 0}}, {7, 0}},
        {"upKeepsTheColumn", {6, 0}, {{KeyCode::upArrow, 0}}, {2, 0}},
        {"upFromTheFirstLineGoesToTheStart", {1, 0}, {{KeyCode::upArrow, 0}}, {0, 0}},
        {"downKeepsTheColumn", {1, 0}, {{KeyCode::downArrow, 0}}, {4, 0}},
        {"downLandsOnAnEmojisStart", {5, 0}, {{KeyCode::downArrow, 0}}, {9, 0}},
        {"downFromTheLastLineGoesToTheEnd", {9, 0}, {{KeyCode::downArrow, 0}}, {12, 0}},
        {"shiftLeftSelectsBackwards",
         {5, 0},
         {{KeyCode::leftArrow, shift}, {KeyCode::leftArrow, shift}},
         {3, 2}},
        {"shiftRightThenLeftShrinks",
         {3, 0},
         {{KeyCode::rightArrow, shift}, {KeyCode::rightArrow, shift}, {KeyCode::leftArrow, shift}},
         {3, 1}},
        {"shiftAcrossTheAnchor",
         {4, 0},
         {{KeyCode::rightArrow, shift}, {KeyCode::leftArrow, shift}, {KeyCode::leftArrow, shift}},
         {3, 1}},
        {"shiftDownSelectsToTheSameColumn", {1, 0}, {{KeyCode::downArrow, shift}}, {1, 3}},
        {"shiftUpFromASelectionMovesItsMovingEnd", {4, 2}, {{KeyCode::upArrow, shift}}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.setText("ab\ncdef\ng\xF0\x9F\x91\x8Dh");
        editor.setSelection(c.from);
        for (const auto& [key, flags] : c.keys) press(key, flags);
        EXPECT_EQ(editor.selection(), c.expected);
        EXPECT_EQ(editor.text(), "ab\ncdef\ng\xF0\x9F\x91\x8Dh");
    }
}

TEST_F(SimTextEditorTest, AccessibilityFollowsTheCaretTheArrowsMoved) {
    editor.setText("Hello world");
    for (int i = 0; i < 6; ++i) press(KeyCode::leftArrow);
    EXPECT_EQ(*accessibility.copyAttributeValue(text(), "AXSelectedTextRange").value,
              AXObject(AXValue::create(Range{5, 0})));
    EXPECT_EQ(rectOf(bounds({5, 0})), (Rect{{245, 182}, {0, 17}}));
    press(KeyCode::rightArrow, ModifierFlags::shift);
    press(KeyCode::rightArrow, ModifierFlags::shift);
    EXPECT_EQ(*accessibility.copyAttributeValue(text(), "AXSelectedText").value, AXObject(" w"));
    type("_");
    EXPECT_EQ(editor.text(), "Hello_orld");
    EXPECT_EQ(editor.selection(), (Range{6, 0}));
}

TEST_F(SimTextEditorTest, AnswersSelectionReadsFromItsBuffer) {
    editor.setText("one two");
    editor.setSelection({4, 3});
    const auto selected = accessibility.copyAttributeValue(text(), "AXSelectedText");
    EXPECT_EQ(*selected.value, AXObject("two"));
    const auto range = accessibility.copyAttributeValue(text(), "AXSelectedTextRange");
    EXPECT_EQ(*range.value, AXObject(AXValue::create(Range{4, 3})));
    EXPECT_EQ(*accessibility.copyAttributeValue(text(), "AXValue").value, AXObject("one two"));
}

TEST_F(SimTextEditorTest, BoundsForRangeFollowTheGlyphGrid) {
    // Text area at (200, 178), inset (5, 4), glyphs 8 by 17.
    editor.setText("ab\ncd");
    struct Case {
        Range range;
        Rect expected;
    };
    const Case cases[] = {
        {{0, 1}, {{205, 182}, {8, 17}}},  {{1, 1}, {{213, 182}, {8, 17}}},
        {{2, 1}, {{221, 182}, {8, 17}}},  // the line break after "ab"
        {{4, 1}, {{213, 199}, {8, 17}}},  {{1, 0}, {{213, 182}, {0, 17}}},  // an insertion point
        {{5, 0}, {{221, 199}, {0, 17}}},                                    // the end of the text
        {{0, 5}, {{205, 182}, {24, 34}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.location);
        const auto result = bounds(c.range);
        ASSERT_EQ(result.error, AXError::success);
        EXPECT_EQ(rectOf(result), c.expected);
    }
    for (const Range outside : {Range{5, 1}, Range{-1, 1}, Range{0, 6}, Range{2, -1}}) {
        EXPECT_EQ(bounds(outside).error, AXError::illegalArgument);
    }
    EXPECT_EQ(accessibility.copyParameterizedAttributeValue(text(), "AXBoundsForRange", "0").error,
              AXError::illegalArgument);
}

}  // namespace
}  // namespace quillop
