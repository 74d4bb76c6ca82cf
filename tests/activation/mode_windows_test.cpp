/*
 * Checks the windows the picker mode puts on screen: the invisible click-through anchor panel at
 * the caret, the popover, and the debug overlay with its outlines of window, text area, selection
 * and neighbouring characters. Each test starts on a fresh simulated desktop whose editor holds
 * "Hello world" with the caret after "Hello". It then calls activate and inspects the panels,
 * their layer views and, in one case, the rendered pixels. Screen frames are bottom-left points on
 * a 1080-high screen, so a top-left layout rect maps to y = 1080 − y − height.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "app/panel/floating_panel.h"
#include "mode_environment.h"
#include "platform/qt/qt_layer_view.h"
#include "platform/qt/qt_popover.h"
#include "qt_application.h"

namespace quillop {
namespace {

using testing::ModeEnvironment;

// The layer border colour the anchor view is expected to carry whenever debug mode is on; with it
// off the anchor view has no border colour at all.
constexpr Color anchorBorder{53 / 255.0, 229 / 255.0, 169 / 255.0, 1.0};

class ModeWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        editor.setText("Hello world");
        // A selection is {location, length}: {5, 0} is an empty selection right after "Hello",
        // while {0, 5} in a later test covers the whole word.
        editor.setSelection({5, 0});
    }
    // Qt may delete closed windows later; flushing here makes sure they are gone before the next
    // test builds its own windows.
    void TearDown() override { testing::flushDeferredDeletes(); }

    void setDebugMode(bool on) { env.settings.isDebugMode().set(on); }

    // Only direct children count, so outlines nested deeper are left out. The result keeps the
    // order findChildren returns, and the index-based checks below depend on that order.
    static std::vector<QtLayerView*> outlinesIn(QtLayerView* view) {
        const auto children = view->findChildren<QtLayerView*>(Qt::FindDirectChildrenOnly);
        return {children.begin(), children.end()};
    }

    // Members initialise in declaration order: env must exist before the editor is launched in it
    // and before the mode is made from its platform, settings and views. Reverse destruction then
    // drops the mode before the desktop.
    ModeEnvironment env;
    SimTextEditor& editor = env.launchEditor();
    std::unique_ptr<Mode> mode = env.makeMode();
};

TEST_F(ModeWindowsTest, AnchorIsAnInvisibleClickThroughFloatingPanel) {
    ASSERT_TRUE(mode->activate("\\", "s"));
    FloatingPanel* anchor = mode->inputPanel();
    EXPECT_EQ(anchor->styleMask(), 0x8080u);
    EXPECT_EQ(anchor->level(), 101);
    EXPECT_FALSE(anchor->canBecomeKeyWindow());
    EXPECT_FALSE(anchor->isMovable());
    EXPECT_TRUE(anchor->ignoresMouseEvents());
    EXPECT_TRUE(anchor->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_FALSE(anchor->hasShadow());
    EXPECT_EQ(anchor->backgroundColor(), Colors::clear);

    auto* view = dynamic_cast<QtLayerView*>(anchor->contentView());
    ASSERT_TRUE(view->hasLayer());
    EXPECT_EQ(view->layerBackgroundColor(), Colors::clear);
    // With debug mode off the anchor's layer has neither a border colour nor a border width.
    EXPECT_FALSE(view->layerBorderColor());
    EXPECT_EQ(view->layerBorderWidth(), 0.0);
    EXPECT_EQ(mode->debugPanel(), nullptr);
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

TEST_F(ModeWindowsTest, ClickOutsideThePopoverClosesItAndTheAnchor) {
    ASSERT_TRUE(mode->activate("\\", "s"));
    QtPopover* popover = mode->inputPopover();
    const Rect frame = popover->frame();

    // A click inside the popover is not outside it.
    env.mouse.click({frame.midX(), frame.midY()});
    EXPECT_TRUE(mode->active());
    EXPECT_TRUE(popover->isShown());

    // A click 20 points past the popover's right edge is outside it: the mode closes and also
    // drops the frontmost app, window and focused element it held.
    env.mouse.click({frame.maxX() + 20, frame.midY()});
    EXPECT_FALSE(mode->active());
    EXPECT_EQ(mode->inputPopover(), nullptr);
    EXPECT_EQ(mode->inputPanel(), nullptr);
    EXPECT_FALSE(mode->frontmostApp());
    EXPECT_FALSE(mode->frontmostWindow());
    EXPECT_FALSE(mode->focusedElement());

    // The next click finds no popover to close, and the mode opens again.
    env.mouse.click({10, 10});
    EXPECT_TRUE(mode->activate("\\", "s"));
}

TEST_F(ModeWindowsTest, PressInAnotherQuillopWindowClosesThePopover) {
    ASSERT_TRUE(mode->activate("\\", "s"));
    // This is a plain widget of this process, not the simulated mouse; a real Qt press delivered
    // to it through QApplication is enough to close the mode.
    QWidget other;
    other.setGeometry(0, 0, 50, 50);
    other.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), other.mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&other, &press);
    EXPECT_FALSE(mode->active());
    EXPECT_EQ(mode->inputPanel(), nullptr);
}

TEST_F(ModeWindowsTest, DeactivateClosesEverythingOnce) {
    ASSERT_TRUE(mode->activate("\\", "s"));
    QWidget* popoverWindow = mode->inputPopover()->window();
    FloatingPanel* anchor = mode->inputPanel();
    EXPECT_TRUE(popoverWindow->isVisible());
    EXPECT_TRUE(anchor->isVisible());

    // The first deactivate closes the popover and the anchor. The second deactivate and the late
    // popoverDidClose must find nothing left to close, and no global event monitor may stay
    // installed.
    mode->deactivate();
    EXPECT_FALSE(mode->active());
    EXPECT_EQ(mode->inputPopover(), nullptr);
    EXPECT_EQ(mode->inputPanel(), nullptr);
    mode->deactivate();
    mode->popoverDidClose();
    EXPECT_FALSE(mode->active());
    EXPECT_EQ(env.monitors.globalMonitorCount(), 0u);
}

// The next picker shows the anchor's native window again, hidden in between, see-through and
// over its own caret, with an anchor view of its own.
TEST_F(ModeWindowsTest, TheNextPickerShowsTheKeptAnchorWindowAtItsCaret) {
    ASSERT_TRUE(mode->activate("\\", "s"));
    FloatingPanel* anchor = mode->inputPanel();
    // The window id and the frame are kept to show that the panel object and its native window are
    // reused while the panel moves to the new caret.
    const WId window = anchor->winId();
    const Rect firstFrame = anchor->frame();
    mode->deactivate();
    EXPECT_FALSE(anchor->isVisible());

    editor.setSelection({0, 0});
    setDebugMode(true);
    ASSERT_TRUE(mode->activate("\\", "s"));
    ASSERT_EQ(mode->inputPanel(), anchor);
    EXPECT_EQ(anchor->winId(), window);
    EXPECT_TRUE(anchor->isVisible());
    EXPECT_TRUE(anchor->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(anchor->backgroundColor(), Colors::clear);
    EXPECT_NE(anchor->frame(), firstFrame);
    auto* view = dynamic_cast<QtLayerView*>(anchor->contentView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->layerBorderColor(), anchorBorder);
    EXPECT_EQ(view->frame().size, anchor->frame().size);
}

TEST_F(ModeWindowsTest, DebugOverlayOutlinesTheCaretGeometry) {
    setDebugMode(true);
    ASSERT_TRUE(mode->activate("\\", "s"));

    auto* anchorView = dynamic_cast<QtLayerView*>(mode->inputPanel()->contentView());
    EXPECT_EQ(anchorView->layerBorderColor(), anchorBorder);
    EXPECT_EQ(anchorView->layerBorderWidth(), 2.0);

    FloatingPanel* overlay = mode->debugPanel();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(overlay->ignoresMouseEvents());
    EXPECT_FALSE(overlay->isMovable());
    EXPECT_FALSE(overlay->hasShadow());
    // The window (200, 150, 800, 600) on the 1080-point screen.
    EXPECT_EQ(overlay->frame(), (Rect{{200, 330}, {800, 600}}));

    auto* window = dynamic_cast<QtLayerView*>(overlay->contentView());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->layerBorderColor(), Colors::systemBlue);
    EXPECT_EQ(window->layerBorderWidth(), 2.0);

    struct Expected {
        Color color;
        Rect frame;  // relative to the window's bottom-left corner
    };
    // Characters are 8 points wide, starting 5 points into the window, so the caret after "Hello"
    // sits at x 5 + 5 × 8 = 45. The previous character therefore spans 37 to 45 and the next one
    // 45 to 53, both 17 high at y 551.
    const Expected expected[] = {
        {Colors::systemYellow, {{0, 0}, {785, 572}}},  // the text area
        {Colors::systemOrange, {{45, 551}, {0, 17}}},  // the empty selection
        {Colors::red, {{37, 551}, {8, 17}}},           // the character before the caret
        {Colors::systemCyan, {{45, 551}, {8, 17}}},    // the character after it
    };
    const auto outlines = outlinesIn(window);
    ASSERT_EQ(outlines.size(), std::size(expected));
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outlines[i]->layerBorderColor(), expected[i].color);
        EXPECT_EQ(outlines[i]->layerBorderWidth(), 2.0);
        EXPECT_EQ(outlines[i]->layerBackgroundColor(), Colors::clear);
        EXPECT_EQ(outlines[i]->frame(), expected[i].frame);
    }

    // What a person would see, read back from the drawn overlay (Qt's top-left pixels).
    QImage image(overlay->size(), QImage::Format_ARGB32);
    // The white fill makes the see-through parts of the overlay read as white at (400, 300), not
    // as transparent black.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawPixmap(0, 0, overlay->grab());
    }
    const auto colorAt = [&](int x, int y) { return image.pixelColor(x, y); };
    EXPECT_EQ(colorAt(1, 5), QColor(0, 122, 255));     // window outline, above the text area
    EXPECT_EQ(colorAt(1, 40), QColor(255, 204, 0));    // text area outline, drawn over it
    EXPECT_EQ(colorAt(38, 40), QColor(255, 0, 0));     // previous character
    EXPECT_EQ(colorAt(50, 33), QColor(50, 173, 230));  // next character
    EXPECT_EQ(colorAt(400, 300), QColor(Qt::white));   // clear inside
    // The rendered overlay is saved to the test output directory, and the save itself must
    // succeed.
    const auto path = testing::testOutputDirectory() / "debug-overlay.png";
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
}

TEST_F(ModeWindowsTest, DebugOverlayOfARealSelectionHasNoCharacterOutlines) {
    setDebugMode(true);
    editor.setSelection({0, 5});
    ASSERT_TRUE(mode->activate("\\", "s"));
    const auto outlines = outlinesIn(dynamic_cast<QtLayerView*>(mode->debugPanel()->contentView()));
    // A non-empty selection leaves only the text-area and selection outlines. The five 8-point
    // characters of the selection start at x 5 and are 5 × 8 = 40 wide.
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0]->layerBorderColor(), Colors::systemYellow);
    EXPECT_EQ(outlines[1]->layerBorderColor(), Colors::systemOrange);
    EXPECT_EQ(outlines[1]->frame(), (Rect{{5, 551}, {40, 17}}));
}

TEST_F(ModeWindowsTest, DebugOverlayWithoutFocusedElementOutlinesOnlyTheWindow) {
    setDebugMode(true);
    editor.setNoFocusedElement();
    // With no focused element there is no trigger phrase and no caret; activation still succeeds,
    // and the overlay outlines only the window.
    ASSERT_TRUE(mode->activate(std::nullopt, ""));
    auto* window = dynamic_cast<QtLayerView*>(mode->debugPanel()->contentView());
    EXPECT_EQ(window->layerBorderColor(), Colors::systemBlue);
    EXPECT_TRUE(outlinesIn(window).empty());
}

TEST_F(ModeWindowsTest, DebugOverlayOutlivesThePickerUntilTheNextDebugActivation) {
    setDebugMode(true);
    ASSERT_TRUE(mode->activate("\\", "s"));
    // The overlay survives deactivate and stays visible, and an activation with debug mode off
    // keeps the same panel instead of replacing it.
    FloatingPanel* first = mode->debugPanel();
    mode->deactivate();
    EXPECT_EQ(mode->debugPanel(), first);
    EXPECT_TRUE(first->isVisible());

    setDebugMode(false);
    ASSERT_TRUE(mode->activate("\\", "s"));
    EXPECT_EQ(mode->debugPanel(), first);
    mode->deactivate();

    setDebugMode(true);
    editor.setSelection({0, 0});
    // A debug activation builds a fresh overlay that reflects the caret, now at offset 0.
    ASSERT_TRUE(mode->activate("\\", "s"));
    ASSERT_NE(mode->debugPanel(), nullptr);
    const auto outlines = outlinesIn(dynamic_cast<QtLayerView*>(mode->debugPanel()->contentView()));
    // The new overlay shows this activation: no character before the start of the text.
    ASSERT_EQ(outlines.size(), 3u);
    EXPECT_EQ(outlines[2]->layerBorderColor(), Colors::systemCyan);
    // The character after offset 0 starts at x 5 + 0 × 8 = 5.
    EXPECT_EQ(outlines[2]->frame(), (Rect{{5, 551}, {8, 17}}));
}

TEST_F(ModeWindowsTest, PopoverOpensAboveWhereTheScreenLeavesNoRoomBelow) {
    SimTextEditor::Layout layout;
    // The layout rects are given top-left. The text area's 80 points end exactly at the screen's
    // bottom edge: 1000 + 80 = 1080.
    layout.window = {{200, 700}, {800, 380}};
    layout.scrollArea = {{200, 700}, {800, 380}};
    layout.textArea = {{200, 1000}, {785, 80}};
    editor.setLayout(layout);
    ASSERT_TRUE(mode->activate("\\", "s"));
    // The caret (245, 1004, 1, 17) is at screen y 59; 240 points do not fit below it.
    const Rect caret = mode->inputPanel()->frame();
    EXPECT_EQ(caret, (Rect{{245, 59}, {1, 17}}));
    // The popover's origin is its bottom edge, so an origin at caret.maxY() = 59 + 17 = 76 puts
    // the popover wholly above the caret.
    EXPECT_EQ(mode->inputPopover()->frame().origin.y, caret.maxY());
}

}  // namespace
}  // namespace quillop
