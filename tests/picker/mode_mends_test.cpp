/*
 * Tests where the mode places its popover and how it formats diagnostic output, each on a fresh
 * ModeEnvironment with a simulated editor. The placement cases give the editor's window, scroll
 * area and text area one shared rectangle, and some remove the focused element so that the window
 * serves as the fallback rectangle. After activating with the trigger and "a", the popover frame
 * is compared with the screen's visible frame or the caret panel. Each case deactivates the mode
 * and flushes deferred deletes before its environment goes away.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/panel/floating_panel.h"
#include "mode_environment.h"
#include "platform/qt/qt_popover.h"
#include "qt_application.h"

namespace quillop {
namespace {

using testing::ModeEnvironment;

struct PlacementCase {
    const char* name;
    Rect window;  // top-left coordinates of the accessibility interface
    bool focusedElement;
};

// The popover lies wholly within the visible frame of the caret's screen, even when the caret
// rectangle leaves room neither below nor above it.
TEST(PopoverPlacementTest, ThePopoverAlwaysLiesWithinTheVisibleFrame) {
    // The rectangles cover a maximised window, a screen-tall element, a window running past the
    // bottom of the screen, a tall window low on the screen, and a caret near the top. They are
    // cases where the space on one side of the caret, or on both, may be too small.
    const PlacementCase cases[] = {
        {"a maximised window as the fallback rectangle", {{0, 25}, {1920, 1055}}, false},
        {"an element as tall as the screen", {{0, 0}, {1920, 1080}}, false},
        {"a window reaching below the screen", {{100, 60}, {900, 1400}}, false},
        {"a tall window near the bottom", {{300, 200}, {800, 880}}, false},
        {"a caret near the top", {{200, 30}, {800, 600}}, true},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModeEnvironment env;
        SimTextEditor::Layout layout;
        layout.window = c.window;
        layout.scrollArea = c.window;
        layout.textArea = c.window;
        SimTextEditor& editor = env.launchEditor("TextEdit", layout);
        editor.setText("Hello");
        // Without a focused element, the caret rectangle falls back to the window rectangle given
        // in the case.
        if (!c.focusedElement) editor.setNoFocusedElement();
        auto mode = env.makeMode();
        ASSERT_TRUE(mode->activate("\\", "a"));
        const Rect frame = mode->inputPopover()->frame();
        const Rect visible = env.screens.screens().front().visibleFrame;
        EXPECT_GE(frame.minX(), visible.minX());
        EXPECT_GE(frame.minY(), visible.minY());
        EXPECT_LE(frame.maxX(), visible.maxX());
        EXPECT_LE(frame.maxY(), visible.maxY());
        // The height stays 240 in every case, so the popover is kept inside the visible frame by
        // moving it, not by shrinking it.
        EXPECT_EQ(frame.size.height, 240) << "the placeholder's own size";
        mode->deactivate();
        testing::flushDeferredDeletes();
    }
}

TEST(PopoverPlacementTest, ItStaysBelowTheCaretWhereThereIsRoomAndGoesAboveOtherwise) {
    ModeEnvironment env;
    SimTextEditor& editor = env.launchEditor();
    editor.setText("Hello");
    auto mode = env.makeMode();
    ASSERT_TRUE(mode->activate("\\", "a"));
    const Rect caret = mode->inputPanel()->frame();
    // With the default layout the popover's maxY meets the caret's minY, which this test's name
    // calls below the caret. With the low window, its minY meets the caret's maxY, which puts it
    // on the other side.
    EXPECT_EQ(mode->inputPopover()->frame().maxY(), caret.minY());
    mode->deactivate();

    SimTextEditor::Layout low;
    low.window = {{200, 900}, {800, 170}};
    low.scrollArea = low.window;
    low.textArea = low.window;
    editor.setLayout(low);
    ASSERT_TRUE(mode->activate("\\", "a"));
    EXPECT_EQ(mode->inputPopover()->frame().minY(), mode->inputPanel()->frame().maxY());
    mode->deactivate();
    testing::flushDeferredDeletes();
}

TEST(ModeDiagnosticsTest, EveryDiagnosticIsOneLine) {
    ModeEnvironment env;
    SimTextEditor& editor = env.launchEditor();
    editor.setText("first line\nsecond\tline\r\x01 \\ end\u2028");
    editor.setSelection({0, 31});
    auto mode = env.makeMode();
    mode->activate("\\", "a");
    const auto lines = env.output.take();
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find_first_of("\n\r\t"), std::string::npos) << line;
    }
    EXPECT_THAT(lines,
                ::testing::Contains(
                    "selectedText:  \"first line\\nsecond\\tline\\r\\u{1} \\\\ end\\u{2028}\""));
    mode->deactivate();
    testing::flushDeferredDeletes();
}

}  // namespace
}  // namespace quillop
