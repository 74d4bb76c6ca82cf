/*
 * Checks FloatingPanel against a simulated 1920 by 1080 screen set. It covers the panel's style
 * values, how it keeps frames given in bottom-left screen coordinates and mirrors them into Qt's
 * top-left geometry, and when ordering it front may take focus. It also covers when a visible
 * panel really has a native window on screen. A QApplication must exist before any widget is
 * built, which SetUp ensures.
 */
#include "app/panel/floating_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "platform/qt/qt_layer_view.h"
#include "platform/qt/qt_screens.h"
#include "platform/sim/sim_screens.h"
#include "qt_application.h"

namespace quillop {
namespace {

class FloatingPanelTest : public ::testing::Test {
  protected:
    // Qt widgets cannot be constructed without an application object, so this must run before any
    // panel is made.
    void SetUp() override { testing::ensureQApplication(); }

    SimScreens screens;  // 1920 by 1080, the menu bar over the top 25 points
};

TEST_F(FloatingPanelTest, WithoutTitleIsANonactivatingPanelWithoutTitleBar) {
    FloatingPanel panel(screens, std::nullopt);
    // The mask and collection values are compared as raw numbers.
    EXPECT_EQ(panel.styleMask(), 0x8080u);
    EXPECT_EQ(panel.title(), "");
    EXPECT_FALSE(panel.titlebarAppearsTransparent());
    EXPECT_EQ(panel.level(), 101);
    EXPECT_TRUE(panel.isMovable());
    EXPECT_TRUE(panel.isMovableByWindowBackground());
    EXPECT_EQ(panel.collectionBehavior(), 0x101u);
    EXPECT_FALSE(panel.ignoresMouseEvents());
    EXPECT_FALSE(panel.canBecomeKeyWindow());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.frame(), (Rect{}));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(FloatingPanelTest, WithTitleHasATransparentTitleBarAndNoVisibleTitle) {
    FloatingPanel panel(screens, "Quillop");
    // With a title, the mask differs from the untitled 0x8080 only in its lowest bit.
    EXPECT_EQ(panel.styleMask(), 0x8081u);
    EXPECT_EQ(panel.title(), "Quillop");
    EXPECT_TRUE(panel.titlebarAppearsTransparent());
    EXPECT_EQ(panel.titleVisibility(), TitleVisibility::hidden);
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(FloatingPanelTest, KeepsExactlyTheFrameItIsGiven) {
    FloatingPanel panel(screens, std::nullopt);
    const Rect frames[] = {
        {{-50, -40}, {200, 100}},    // partly below and left of every screen
        {{100, 1040}, {300, 100}},   // over the menu bar and past the top
        {{245.5, 881.25}, {1, 17}},  // fractions are kept
    };
    for (const Rect& frame : frames) {
        // Whatever the second argument, frames off every screen, over the menu bar or with
        // fractions come back unchanged. FloatingPanel does no constraining of its own.
        panel.setFrame(frame, true);
        EXPECT_EQ(panel.frame(), frame);
    }
    // In Qt's top-left geometry, mirrored around the primary screen's 1080 points.
    panel.setFrame({{100, 1040}, {300, 100}}, false);
    // Top-left y is 1080 - (1040 + 100) = -60, so the panel sits partly above the primary screen
    // in Qt coordinates.
    EXPECT_EQ(panel.geometry(), QRect(100, -60, 300, 100));

    // A plain panel is held below the menu bar.
    QtPanel plain(screens);
    plain.setFrame({{100, 1040}, {300, 100}}, false);
    // QtPanel, unlike FloatingPanel, moves the frame so its top meets 1080 - 25 = 1055. That gives
    // y = 1055 - 100 = 955.
    EXPECT_EQ(plain.frame(), (Rect{{100, 955}, {300, 100}}));
}

TEST_F(FloatingPanelTest, ShowingItNeverTakesTheFocusUntilItMayBecomeKey) {
    FloatingPanel panel(screens, std::nullopt);
    panel.setFrame({{100, 100}, {200, 100}}, false);
    panel.orderFront();
    EXPECT_TRUE(panel.isVisible());
    // Showing without activation, together with refusing focus, leaves every Qt window inactive.
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(QApplication::activeWindow(), nullptr);

    panel.setCanBecomeKeyWindow(true);
    EXPECT_TRUE(panel.canBecomeKeyWindow());
    panel.orderFront();
    // Once the panel may become key, the next orderFront drops the refuse-focus flag.
    EXPECT_FALSE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    panel.close();
}

// A panel ordered front is visible; it has a window on the screen only where it would show a
// pixel or take a click there.
TEST_F(FloatingPanelTest, APanelThatShowsNothingAndTakesNoClickPutsNoWindowOnTheScreen) {
    // isVisible reports the panel's own state. Whether the native window is visible is what shows
    // whether anything is really on screen.
    const auto onScreen = [](const QWidget& panel) {
        return panel.windowHandle() && panel.windowHandle()->isVisible();
    };
    // Makes a panel that draws nothing and ignores clicks: a clear panel background and a layer
    // view with a clear layer. Optionally it adds a 2-point red border as the only thing left to
    // draw.
    const auto seeThrough = [&](FloatingPanel& panel, bool border) {
        panel.setIgnoresMouseEvents(true);
        panel.setBackgroundColor(Colors::clear);
        auto* view = new QtLayerView;
        view->setWantsLayer(true);
        view->setLayerBackgroundColor(Colors::clear);
        if (border) {
            view->setLayerBorderWidth(2.0);
            view->setLayerBorderColor(Colors::red);
        }
        panel.setContentView(view);
        panel.setFrame({{100, 100}, {200, 100}}, false);
    };

    FloatingPanel blank(screens, std::nullopt);
    seeThrough(blank, false);
    blank.orderFront();
    EXPECT_TRUE(blank.isVisible());
    // The panel counts as visible, but no native window is shown, since it would draw no pixel and
    // take no click.
    EXPECT_FALSE(onScreen(blank));
    // A background to show puts it on the screen, and a clear one takes it off again.
    blank.setBackgroundColor(Colors::red);
    EXPECT_TRUE(blank.isVisible());
    EXPECT_TRUE(onScreen(blank));
    blank.setBackgroundColor(Colors::clear);
    EXPECT_TRUE(blank.isVisible());
    EXPECT_FALSE(onScreen(blank));
    // So does taking clicks.
    blank.setIgnoresMouseEvents(false);
    EXPECT_TRUE(onScreen(blank));

    FloatingPanel outlined(screens, std::nullopt);
    seeThrough(outlined, true);
    outlined.orderFront();
    // The border alone shows pixels, so this panel is put on screen.
    EXPECT_TRUE(onScreen(outlined));

    // Hidden, it stays hidden whatever changes.
    FloatingPanel closed(screens, std::nullopt);
    seeThrough(closed, false);
    closed.setBackgroundColor(Colors::red);
    // Changing the background of a panel that was never ordered front does not make it visible.
    EXPECT_FALSE(closed.isVisible());
}

TEST_F(FloatingPanelTest, ContentViewFillsThePanelAndKeepsItsBoundsOrigin) {
    FloatingPanel panel(screens, std::nullopt);
    auto* view = new QtLayerView;
    view->setBounds({{245, 881}, {0, 0}});
    panel.setContentView(view);
    panel.setFrame({{245, 881}, {40, 17}}, false);
    // The view's frame is the panel's size at the origin. Its bounds keep the origin set earlier
    // and take the new size, so converting the bounds to the root gives back the zero-origin
    // frame.
    EXPECT_EQ(view->frame(), (Rect{{0, 0}, {40, 17}}));
    EXPECT_EQ(view->bounds(), (Rect{{245, 881}, {40, 17}}));
    EXPECT_EQ(view->geometry(), QRect(0, 0, 40, 17));
    EXPECT_EQ(view->convertRectToRoot(view->bounds()), (Rect{{0, 0}, {40, 17}}));
}

TEST_F(FloatingPanelTest, QtScreensReportThePrimaryScreenFirstInScreenCoordinates) {
    const std::vector<Screen> all = QtScreens().screens();
    ASSERT_FALSE(all.empty());
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    // The primary screen is listed first, and its frame starts at the origin.
    EXPECT_EQ(
        all.front().frame,
        (Rect{{0, 0},
              {static_cast<double>(primary.width()), static_cast<double>(primary.height())}}));

    const Rect frame{{10, 500}, {100, 50}};
    // With a 600-point primary height, y = 600 - (500 + 50) = 50, and fromQtGeometry reverses this
    // exactly.
    EXPECT_EQ(toQtGeometry(frame, 600), QRect(10, 50, 100, 50));
    EXPECT_EQ(fromQtGeometry(QRect(10, 50, 100, 50), 600), frame);
}

}  // namespace
}  // namespace quillop
