#include "platform/sim/sim_text_editor.h"

#include <gtest/gtest.h>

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
