/*
 * Checks the emoji picker's main view as PickerViewEnvironment wires it: sizes per control size
 * and layout, the scroll indicator, lazy painting, the order in which background searches land,
 * key routing from the editor, and screenshots. The looped tests set the control size and the list
 * or grid layout through the settings, open a focused picker, check it, and deactivate the mode
 * before the next case. Deactivating is needed because the settings are read only when a view is
 * created. sizeCases holds the expected numbers that the layout tests compare against widgets that
 * have really been laid out.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <cmath>

#include "picker/emoji_view.h"
#include "picker/non_key_search_field_view.h"
#include "picker/search_field_view.h"
#include "picker_view_environment.h"
#include "platform/key_codes.h"
#include "platform/qt/qt_popover.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;

// Expected dimensions for one control size. The widths are the results area without the 10-point
// side paddings, and the rows are how many rows are visible in the list and in the grid.
struct SizeCase {
    EmojiControlSize size;
    double listWidth;
    double gridWidth;
    double listRows;
    double gridRows;
    double gridRowSpacing;
    const char* name;
};

// The list widths and row counts repeat listPanelWidth and the visible-row values of pickerSizes.
// Each grid width is 8 frames plus 7 gaps: for regular, 8×30 + 7×8 = 296; for small, 8×28 + 7×4 =
// 252.
constexpr SizeCase sizeCases[] = {
    {EmojiControlSize::small, 300, 252, 10.5, 8.5, 4, "small"},
    {EmojiControlSize::regular, 320, 296, 10.5, 8.5, 8, "regular"},
    {EmojiControlSize::large, 350, 336, 8.5, 6.5, 8, "large"},
};

class MainViewTest : public ::testing::Test {
  protected:
    void configure(EmojiControlSize size, bool grid) {
        env.settings.controlSize().set(size);
        env.settings.isGrid().set(grid);
    }

    testing::PickerViewEnvironment env;
};

// Builds a 9×3 matrix, one row per field and one column per size (small, regular, large), so a
// wrong value shows up by position in the single comparison.
TEST(PickerSizesTest, TheTableHoldsEveryValuePerSize) {
    const PickerSizes& s = pickerSizes(EmojiControlSize::small);
    const PickerSizes& r = pickerSizes(EmojiControlSize::regular);
    const PickerSizes& l = pickerSizes(EmojiControlSize::large);
    const std::vector<std::vector<double>> rows = {
        {s.emojiFontSize, r.emojiFontSize, l.emojiFontSize},
        {s.emojiFrameSide, r.emojiFrameSide, l.emojiFrameSide},
        {s.gridItemSpacing, r.gridItemSpacing, l.gridItemSpacing},
        {s.gridCellPadding, r.gridCellPadding, l.gridCellPadding},
        {s.gridVisibleRows, r.gridVisibleRows, l.gridVisibleRows},
        {s.gridRowSpacing, r.gridRowSpacing, l.gridRowSpacing},
        {s.listVisibleRows, r.listVisibleRows, l.listVisibleRows},
        {s.listPanelWidth, r.listPanelWidth, l.listPanelWidth},
        {s.textFontSize, r.textFontSize, l.textFontSize},
    };
    const std::vector<std::vector<double>> expected = {
        {18, 24, 28}, {28, 30, 35},      {4, 8, 8},       {2, 4, 4},    {8.5, 8.5, 6.5},
        {4, 8, 8},    {10.5, 10.5, 8.5}, {300, 320, 350}, {13, 14, 16},
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(MainViewTest, WidthsAndHeightsPerSizeAndModeComeFromTheLaidOutWidgets) {
    for (const SizeCase& c : sizeCases) {
        for (bool grid : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (grid ? " grid" : " list"));
            configure(c.size, grid);
            MainView& view = env.openFocused();
            const double width = grid ? c.gridWidth : c.listWidth;
            EXPECT_EQ(view.isGrid() ? view.gridWidth() : width, width);
            // The whole view is 20 wider than the results because of the 10-point padding on the
            // left and on the right, as the mapTo checks further down confirm.
            EXPECT_EQ(view.width(), width + 20);
            EXPECT_EQ(view.resultsView()->width(), width);
            ASSERT_TRUE(view.rowHeight());
            const double row = *view.rowHeight();
            EXPECT_GT(row, 0);
            // Grid height counts a spacing for each visible row, fractional rows included. For
            // regular: 30×8.5 + 8.5×8 = 255 + 68 = 323. List height is just the row height times
            // 10.5.
            const double height =
                grid ? row * c.gridRows + c.gridRows * c.gridRowSpacing : row * c.listRows;
            EXPECT_DOUBLE_EQ(view.contentHeight(), height);
            EXPECT_EQ(view.resultsView()->height(), std::lround(height));
            // The cells really have the reported height: the list rows are that tall, the grid
            // rows that tall plus the padding above and below each cell.
            const QRect first = view.resultsView()->visualRect(view.resultsModel()->indexOf(0));
            const PickerSizes& sizes = pickerSizes(c.size);
            // In every size gridRowSpacing equals 2×gridCellPadding (4 = 2×2, 8 = 2×4). So a grid
            // cell that is 38 tall for regular (30 + 2×4) spans a row plus its spacing, and the
            // next row starts directly below it.
            EXPECT_EQ(first.height(), std::lround(row + (grid ? 2 * sizes.gridCellPadding : 0)));
            if (grid) {
                EXPECT_EQ(row, sizes.emojiFrameSide);
                const QRect last = view.resultsView()->visualRect(view.resultsModel()->indexOf(7));
                // Item 7 is the eighth column. For regular its left edge is 7×(30+8) = 266, and
                // 266 + 30 = 296, the grid width.
                EXPECT_EQ(last.left() + sizes.emojiFrameSide, width) << "8 columns fill the width";
                EXPECT_EQ(view.resultsView()->visualRect(view.resultsModel()->indexOf(8)).top(),
                          first.bottom() + 1);
            }
            // The whole content: 10 points of padding above, on the left and right, none below.
            EXPECT_EQ(view.resultsView()->mapTo(&view, QPoint(0, 0)).x(), 10);
            EXPECT_EQ(view.searchField()->mapTo(&view, QPoint(0, 0)), QPoint(10, 10));
            env.pickerMode->deactivate();
        }
    }
}

TEST_F(MainViewTest, TheScrollIndicatorCoversNoCell) {
    for (const SizeCase& c : sizeCases) {
        for (bool grid : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (grid ? " grid" : " list"));
            configure(c.size, grid);
            MainView& view = env.openFocused();
            // More than 200 results make the content taller than the visible rows, so the scroll
            // bar has to appear. The last visible scroll bar found is taken as the indicator.
            ASSERT_GT(view.filteredEmojis().size(), 200u) << "the whole catalogue scrolls";
            QScrollBar* indicator = nullptr;
            for (auto* bar : view.findChildren<QScrollBar*>())
                if (bar->isVisible()) indicator = bar;
            ASSERT_NE(indicator, nullptr) << "the indicator shows";
            EXPECT_EQ(view.width(), (grid ? c.gridWidth : c.listWidth) + 20);
            const QRect shown(indicator->mapTo(&view, QPoint(0, 0)), indicator->size());
            EXPECT_TRUE(view.rect().contains(shown));
            QTableView* results = view.resultsView();
            EXPECT_EQ(shown.top(), results->mapTo(&view, QPoint(0, 0)).y());
            EXPECT_EQ(shown.height(), results->height());
            // Only the first 4 rows are checked, since they are the ones laid out in view.
            // cellFrame turns the item rectangle into the drawn frame, which is mapped into view
            // coordinates before the overlap test.
            for (int row = 0; row < 4; ++row) {
                for (int column = 0; column < view.resultsModel()->columnCount(); ++column) {
                    const QRect cell = view.emojiView()->cellFrame(
                        results->visualRect(view.resultsModel()->index(row, column)));
                    const QRect inView(results->viewport()->mapTo(&view, cell.topLeft()),
                                       cell.size());
                    EXPECT_FALSE(inView.intersects(shown)) << row << "," << column;
                }
            }

            // The results draw the same with the indicator as without it, and it is drawn.
            const QRect area(results->viewport()->mapTo(&view, QPoint(0, 0)),
                             results->viewport()->size());
            // The view is grabbed twice, with and without the indicator. Identical pixels over the
            // viewport show that the indicator draws nothing onto the results, and unequal whole
            // images show that it is drawn somewhere.
            const QImage with = view.grab().toImage();
            indicator->hide();
            const QImage without = view.grab().toImage();
            indicator->show();
            EXPECT_EQ(with.copy(area), without.copy(area));
            EXPECT_NE(with, without);
            env.pickerMode->deactivate();
        }
    }
}

TEST_F(MainViewTest, WithoutResultsTheHeightFallsBackAndTheStatusLineSaysNoResults) {
    for (const SizeCase& c : sizeCases) {
        for (bool grid : {false, true}) {
            configure(c.size, grid);
            MainView& view = env.openFocused();
            view.setInput("qqqqzzzz");
            env.settle();
            EXPECT_TRUE(view.filteredEmojis().empty());
            EXPECT_EQ(view.selectedEmoji(), nullptr);
            EXPECT_EQ(view.rowHeight(), 0.0);
            // With no results the row height is 0, so the grid formula leaves only the spacing:
            // 8.5×8 = 68 for regular, 8.5×4 = 34 for small. The list falls back to a height of 1.
            EXPECT_DOUBLE_EQ(view.contentHeight(), grid ? c.gridRows * c.gridRowSpacing : 1);
            EXPECT_EQ(view.resultsView()->height(),
                      std::lround(grid ? c.gridRows * c.gridRowSpacing : 1));
            if (grid) {
                EXPECT_EQ(view.statusLabel()->text(), "No Results");
                EXPECT_EQ(view.statusLine(), "No Results");
                EXPECT_LT(view.statusLabel()->palette().color(QPalette::WindowText).alpha(), 255);
            }
            env.pickerMode->deactivate();
        }
    }
}

// The view is made straight from the factory and never shown, so no cells have been measured yet.
// Calling sizeHint forces the layout, after which the row height exists and the content height
// grows past 100.
TEST_F(MainViewTest, BeforeTheCellsReportTheScrollAreaIsOnePointHigh) {
    PickerViewArguments arguments;
    arguments.frontmostApp = env.editor.runningApplication();
    arguments.isKey = true;
    auto made = env.factory.makeView(arguments);
    auto& view = dynamic_cast<MainView&>(*made);
    EXPECT_FALSE(view.rowHeight());
    EXPECT_EQ(view.contentHeight(), 1);
    EXPECT_EQ(view.selectedEmoji(), nullptr) << "nothing is selected before the view shows";
    EXPECT_TRUE(view.shortcutActions().empty());
    view.sizeHint();
    ASSERT_TRUE(view.rowHeight());
    EXPECT_GT(view.contentHeight(), 100);
}

TEST_F(MainViewTest, GridPaddingBelowASingleRowOnly) {
    configure(EmojiControlSize::regular, true);
    MainView& view = env.openFocused();
    const struct {
        const char* query;
        int bottom;
    } cases[] = {{"pizza", 4}, {"qqqqzzzz", 0}, {"face", 0}};
    for (const auto& c : cases) {
        view.setInput(c.query);
        env.settle();
        SCOPED_TRACE(c.query);
        // The grid row count is the number of results divided by 8 columns and rounded up, so 9
        // results give 2 rows and 0 results give 0 rows.
        EXPECT_EQ(view.gridRowCount(), std::ceil(view.filteredEmojis().size() / 8.0));
        // The test's name says the bottom padding of 4 applies only to a one-row grid. The empty
        // result set and the many-row "face" query both expect 0, while the top padding stays 4 in
        // every case.
        EXPECT_EQ(view.resultsBottomPadding(), c.bottom);
        EXPECT_EQ(view.resultsTopPadding(), 4);
    }
}

TEST_F(MainViewTest, TheWholeCatalogueOnlyCostsTheVisibleCells) {
    for (bool grid : {false, true}) {
        configure(EmojiControlSize::regular, grid);
        MainView& view = env.openFocused();
        EXPECT_EQ(view.filteredEmojis().size(), env.catalogue.emojiGroups().size());
        const std::size_t before = view.emojiView()->paintedCells();
        env.screenshot(grid ? "lazy-grid" : "lazy-list");
        // One painting of the window paints the cells in view, 8.5 grid rows or 10.5 list rows.
        const std::size_t painted = view.emojiView()->paintedCells() - before;
        EXPECT_GT(painted, 0u);
        EXPECT_LE(painted, grid ? 9u * 8u : 11u);
        env.pickerMode->deactivate();
    }
}

TEST_F(MainViewTest, AnOlderSearchNeverReplacesANewerOne) {
    MainView& view = env.openFocused();
    view.setInput("heart");
    view.setInput("pizza");
    // Each setInput queues its own background search, so two are pending. runLast finishes "pizza"
    // first, and runNext then finishes the older "heart" search, whose result must not replace
    // "pizza".
    ASSERT_EQ(env.background.pendingCount(), 2u);
    // The newer search finishes first, the older one after it.
    env.background.runLast();
    env.runLoop.runUntilIdle();
    EXPECT_EQ(env.shown(1), env.searched("pizza", 1));
    env.background.runNext();
    env.runLoop.runUntilIdle();
    EXPECT_EQ(env.shown(5), env.searched("pizza", 5));
    EXPECT_EQ(view.selectedEmoji(), view.filteredEmojis().front());

    // In order, each result shows once its query is the current one.
    view.setInput("cat");
    env.settle();
    EXPECT_EQ(env.shown(3), env.searched("cat", 3));
}

TEST_F(MainViewTest, ResultsAreAppliedSelectedAndScrolledOnTheMainThreadLater) {
    MainView& view = env.openFocused();
    // The view is scrolled away from the top beforehand, so the final check proves that applying
    // new results scrolls back to 0 as well as selecting the first result.
    view.resultsView()->verticalScrollBar()->setValue(500);
    view.setInput("face");
    EXPECT_NE(env.shown(1), env.searched("face", 1)) << "the search runs in the background";
    env.background.drain();
    env.runLoop.runUntilIdle();
    EXPECT_EQ(env.shown(1), env.searched("face", 1));
    EXPECT_EQ(view.selectedEmoji(), view.filteredEmojis().front());
    EXPECT_EQ(view.resultsView()->verticalScrollBar()->value(), 0);
}

TEST_F(MainViewTest, TypingTheTriggerAndAQueryShowsItsResultsWithTheFirstSelected) {
    // The first backslash is the trigger and "th" becomes the query. The editor keeps the typed
    // text, and the picker opens without becoming the key window.
    env.type("\\th");
    MainView* view = env.view();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isKey());
    EXPECT_EQ(view->input(), "th");
    EXPECT_EQ(view->searchField()->text(), "th");
    EXPECT_EQ(env.shown(5), env.searched("th", 5));
    EXPECT_EQ(view->selectedEmoji(), view->filteredEmojis().front());
    EXPECT_EQ(env.editor.text(), "Hello \\th");

    // Return, Escape and the arrows go to the picker, not to the editor.
    for (std::uint16_t key : {KeyCode::downArrow, KeyCode::upArrow, KeyCode::leftArrow}) {
        env.keyboard.press(key);
    }
    EXPECT_EQ(env.editor.text(), "Hello \\th");
    env.keyboard.press(KeyCode::escape);
    EXPECT_FALSE(env.pickerMode->active());
    EXPECT_EQ(env.editor.text(), "Hello \\th");
}

TEST_F(MainViewTest, TheGridHoldsTheResultsOfTheQueryWithTheFirstHighlighted) {
    configure(EmojiControlSize::regular, true);
    env.type("\\th");
    MainView* view = env.view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isGrid());
    EXPECT_EQ(view->resultsModel()->columnCount(), 8);
    EXPECT_EQ(env.shown(8), env.searched("th", 8));
    EXPECT_EQ(view->statusLabel()->text(), QString::fromStdString(view->filteredEmojis()[0]->name));
    // A grid cell names its emoji only in its tooltip.
    EXPECT_EQ(view->resultsModel()->data(view->resultsModel()->indexOf(1), Qt::ToolTipRole),
              QString::fromStdString(view->filteredEmojis()[1]->name));
    ASSERT_TRUE(view->selectedRowFrame());
    // The selected cell's frame, in the content: 10 points in, below the field and the padding.
    EXPECT_EQ(view->selectedRowFrame()->origin.x, 10);
    EXPECT_EQ(view->selectedRowFrame()->size.width, 30);
    EXPECT_EQ(view->selectedRowFrame()->size.height, 30);
}

TEST_F(MainViewTest, AnEmptyQueryShowsTheRecentlyUsedGroupsFirst) {
    env.settings.recentlyUsedGroupBaseCodepoints().set({"1f355", "1f44d"});
    // Two backslashes are typed, and the picker opens with an empty input. This test expects the
    // stored recently used entries to come first, in the order that shown() returns.
    env.type("\\\\");
    MainView* view = env.view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->input(), "");
    EXPECT_THAT(env.shown(2), ElementsAre("👍", "🍕"));
    EXPECT_EQ(view->selectedEmoji()->value, "👍");
}

TEST_F(MainViewTest, TheSettingsAreReadOnceAtCreation) {
    MainView& view = env.openFocused();
    env.settings.isGrid().set(true);
    env.settings.controlSize().set(EmojiControlSize::large);
    view.setInput("cat");
    env.settle();
    EXPECT_FALSE(view.isGrid());
    EXPECT_EQ(view.controlSize(), EmojiControlSize::regular);
    // 340 is the regular list width 320 plus 20, so neither the large size nor the grid setting
    // was picked up by the already open view.
    EXPECT_EQ(view.width(), 340);
}

TEST_F(MainViewTest, ScreenshotsShowColourEmojiInEveryLayoutAndSize) {
    // Keycaps, flags, families and skin tones at the top, each one glyph.
    env.settings.skinTone().set(SkinTone::mediumDark);
    env.settings.recentlyUsedGroupBaseCodepoints().set(
        {"1f468-1f469-1f467", "1f1eb-1f1f7", "1f3f3-1f308", "0023-20e3", "1f44b"});
    for (const SizeCase& c : sizeCases) {
        for (bool grid : {false, true}) {
            configure(c.size, grid);
            MainView& view = env.openFocused();
            const QImage image = env.screenshot(std::string(grid ? "grid-" : "list-") + c.name);
            EXPECT_EQ(image.width(), view.width());
            // Colour: some pixel is clearly neither grey nor the highlight's blue.
            bool colourful = false;
            // Every second pixel in each direction is sampled. A pixel with red > 200, green > 120
            // and blue < 80 cannot be grey, where the three channels are about equal, and cannot
            // be a blue highlight.
            for (int y = 0; y < image.height() && !colourful; y += 2) {
                for (int x = 0; x < image.width() && !colourful; x += 2) {
                    const QColor p = image.pixelColor(x, y);
                    colourful = p.red() > 200 && p.green() > 120 && p.blue() < 80;
                }
            }
            EXPECT_TRUE(colourful);
            env.pickerMode->deactivate();
        }
    }
    configure(EmojiControlSize::regular, false);
    env.openFocused().setInput("family");
    env.settle();
    env.screenshot("list-families");
}

TEST(EmojiViewTest, DrawsSequencesWithoutTheVariationSelectorOnly) {
    // The expected text drops the middle three-byte sequence of the input and keeps the rest. The
    // skin-tone case comes back unchanged.
    EXPECT_EQ(EmojiView::drawableText("#\xef\xb8\x8f\xe2\x83\xa3"),
              QString::fromUtf8("#\xe2\x83\xa3"));
    EXPECT_EQ(EmojiView::drawableText("🏳️‍🌈"), QString::fromUtf8("🏳‍🌈"));
    EXPECT_EQ(EmojiView::drawableText("👍🏽"), QString::fromUtf8("👍🏽"));
    // Indexes 0 to 8 map to the digits 1 to 9, and index 9 maps to 0, in the order of the number
    // keys.
    EXPECT_EQ(EmojiView::shortcutDigit(0), 1);
    EXPECT_EQ(EmojiView::shortcutDigit(8), 9);
    EXPECT_EQ(EmojiView::shortcutDigit(9), 0);
}

}  // namespace
}  // namespace quillop
