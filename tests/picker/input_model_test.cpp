/*
 * Tests how keys, pointer moves and clicks drive the picker's selection, the hints shown while
 * Command alone is held, and the skin-tone variants menu. Each test types a trigger and query into
 * a simulated editor, then presses keys, moves or clicks the simulated mouse and advances
 * simulated time with pass before reading the MainView's state. InputModelTest converts result
 * positions to screen points and reads or sets the selection by its index in the filtered results.
 * SkinToneMenuTest adds access to the menu and the variants it lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTableView>

#include "picker/emoji_view.h"
#include "picker/menu_item_view.h"
#include "picker_view_environment.h"
#include "platform/key_codes.h"
#include "platform/qt/qt_popover.h"
#include "platform/qt/qt_screens.h"

namespace quillop {
namespace {

using ::testing::ElementsAre;

class InputModelTest : public ::testing::Test {
  protected:
    // The screen point at the centre of result `position`'s cell.
    Point cellCentre(int position) const {
        MainView* view = env.view();
        QTableView* results = view->resultsView();
        const QRect item = results->visualRect(view->resultsModel()->indexOf(position));
        // Maps the cell's centre from viewport coordinates into its window's, then adds the
        // window's top-left on screen to get a global Qt point, whose y grows downward.
        const QPoint global = results->viewport()->mapTo(results->window(), item.center()) +
                              results->window()->geometry().topLeft();
        // The y is flipped against the primary screen's height because the simulated mouse takes
        // points measured from the bottom: global y 100 on a 900-high screen becomes 800.
        return {static_cast<double>(global.x()),
                primaryScreenHeight(env.screens) - static_cast<double>(global.y())};
    }
    // Compares pointers, not values, and returns -1 when nothing is selected or the selection is
    // not among the current results.
    int selectedIndex() const {
        const MainView* view = env.view();
        for (std::size_t i = 0; i < view->filteredEmojis().size(); ++i) {
            if (view->filteredEmojis()[i] == view->selectedEmoji()) return static_cast<int>(i);
        }
        return -1;
    }
    // The index must lie within the filtered results.
    void select(int index) { env.view()->setSelectedEmoji(env.view()->filteredEmojis()[index]); }

    // gtest builds a new fixture for each test, so every test starts from a fresh environment.
    testing::PickerViewEnvironment env;
};

TEST_F(InputModelTest, GridMovementStopsAtTheEdges) {
    env.settings.isGrid().set(true);
    env.type("\\face");
    const int n = static_cast<int>(env.view()->filteredEmojis().size());
    // More than 20 results keep the middle cases (5, 12) away from both ends.
    ASSERT_GT(n, 20);
    // The cases imply rows of eight: Up from 12 lands on 4 and Down from 2 on 10. Up from the
    // first row goes to 0, and Down from n-5 would reach n+3, so it stops on the last result.
    const struct {
        int from;
        std::uint16_t key;
        int to;
    } cases[] = {
        {n - 5, KeyCode::downArrow, n - 1}, {n - 1, KeyCode::downArrow, n - 1},
        {3, KeyCode::upArrow, 0},           {12, KeyCode::upArrow, 4},
        {0, KeyCode::leftArrow, 0},         {n - 1, KeyCode::rightArrow, n - 1},
        {5, KeyCode::rightArrow, 6},        {5, KeyCode::leftArrow, 4},
        {2, KeyCode::downArrow, 10},
    };
    for (const auto& c : cases) {
        select(c.from);
        env.keyboard.press(c.key);
        // The streamed values name the failing case.
        EXPECT_EQ(selectedIndex(), c.to) << c.from << " key " << c.key;
    }
    // The selection scrolls into view.
    select(0);
    // Twelve rows down from the first cell, or the last result if the list is shorter.
    for (int i = 0; i < 12; ++i) env.keyboard.press(KeyCode::downArrow);
    const QRect viewport = env.view()->resultsView()->viewport()->rect();
    const QRect cell =
        env.view()->resultsView()->visualRect(env.view()->resultsModel()->indexOf(selectedIndex()));
    // The whole cell must lie inside the viewport, not just overlap it.
    EXPECT_TRUE(viewport.contains(cell));
}

TEST_F(InputModelTest, ListMovementAndTheKeysBesideIt) {
    env.type("\\face");
    const int n = static_cast<int>(env.view()->filteredEmojis().size());
    select(n - 1);
    env.keyboard.press(KeyCode::downArrow);
    EXPECT_EQ(selectedIndex(), n - 1);
    select(0);
    env.keyboard.press(KeyCode::upArrow);
    EXPECT_EQ(selectedIndex(), 0);
    env.keyboard.press(KeyCode::leftArrow);
    EXPECT_EQ(selectedIndex(), 0) << "Left does nothing in the list";

    // Without a selection the first arrow selects the first result.
    env.view()->setSelectedEmoji(nullptr);
    env.keyboard.press(KeyCode::downArrow);
    EXPECT_EQ(selectedIndex(), 0);

    // Right opens the menu only for an emoji with skin-tone variants.
    env.keyboard.press(KeyCode::rightArrow);
    // The first face result has no skin-tone variants, so Right opens nothing.
    EXPECT_FALSE(env.view()->isMenuOpen());

    // No results: the arrows select nothing.
    env.type("qqqq");
    // The appended characters match nothing, so there is no result for an arrow to select.
    env.keyboard.press(KeyCode::downArrow);
    EXPECT_EQ(env.view()->selectedEmoji(), nullptr);
    env.keyboard.press(KeyCode::rightArrow);
    EXPECT_FALSE(env.view()->isMenuOpen());
    // Neither the arrows nor Right deleted anything: the whole typed query is still in the editor.
    EXPECT_EQ(env.editor.text(), "Hello \\faceqqqq");
}

TEST_F(InputModelTest, TheHintsShowWhenCommandAloneIsHeldForATenthOfASecond) {
    env.type("\\face");
    MainView* view = env.view();
    // holdModifiers replaces the whole set of held modifiers rather than adding to it.
    env.keyboard.holdModifiers(ModifierFlags::command);
    EXPECT_TRUE(view->isCmdHeld());
    EXPECT_FALSE(view->showCmdShortcuts());
    // A tenth of a second of Command alone is enough.
    env.pass(0.1);
    EXPECT_TRUE(view->showCmdShortcuts());
    env.screenshot("list-hints");

    // Any second modifier hides the hints at once, with no delay.
    env.keyboard.holdModifiers(ModifierFlags::command | ModifierFlags::shift);
    EXPECT_FALSE(view->showCmdShortcuts()) << "at once";
    // Going back to Command alone restarts the delay instead of showing the hints again at once.
    env.keyboard.holdModifiers(ModifierFlags::command);
    EXPECT_FALSE(view->showCmdShortcuts());
    env.pass(0.1);
    EXPECT_TRUE(view->showCmdShortcuts());

    env.keyboard.holdModifiers(0);
    EXPECT_FALSE(view->showCmdShortcuts());
    // Pressed and released within 0.1 seconds: never.
    env.keyboard.holdModifiers(ModifierFlags::command);
    // Releasing before the tenth of a second has passed cancels the pending show.
    env.keyboard.holdModifiers(0);
    env.pass(0.2);
    EXPECT_FALSE(view->showCmdShortcuts());
    // With Caps Lock on: never.
    env.keyboard.holdModifiers(ModifierFlags::command | ModifierFlags::capsLock);
    env.pass(0.2);
    // With Caps Lock on, Command does not count as held at all.
    EXPECT_FALSE(view->isCmdHeld());
    EXPECT_FALSE(view->showCmdShortcuts());
}

TEST_F(InputModelTest, TheMouseKeepsTheSelectionOnTheLastEnteredCell) {
    env.type("\\face");
    MainView* view = env.view();
    // Entering a cell sets both the cursor emoji and the selection.
    env.mouse.moveTo(cellCentre(3));
    EXPECT_EQ(view->cursorEmoji(), view->filteredEmojis()[3]);
    EXPECT_EQ(selectedIndex(), 3);

    // The keyboard moves the selection; the next move, even outside the cells, puts it back.
    env.keyboard.press(KeyCode::downArrow);
    EXPECT_EQ(selectedIndex(), 4);
    // This point lies outside the results, yet the move returns the selection to the last entered
    // cell, 3.
    env.mouse.moveTo({5, 5});
    EXPECT_EQ(selectedIndex(), 3);

    // A click after a keyboard move without pointer movement inserts the selection.
    env.keyboard.press(KeyCode::downArrow);
    // After the restore to 3, this Down selects index 4, which the click must insert instead of
    // cell 3.
    const std::string selected = view->selectedEmoji()->value;
    env.mouse.click(cellCentre(3));
    EXPECT_FALSE(env.pickerMode->active()) << "the first click on an unfocused picker acts";
    // By 0.6 s the paste has happened and the clipboard has been given back.
    env.pass(0.6);
    EXPECT_EQ(env.editor.text(), "Hello " + selected);
}

TEST_F(InputModelTest, AClickWithNothingSelectedDoesNothing) {
    env.type("\\face");
    env.view()->setSelectedEmoji(nullptr);
    // The click lands on a cell but does not select it, so nothing is inserted.
    env.mouse.click(cellCentre(0));
    EXPECT_TRUE(env.pickerMode->active());
}

TEST_F(InputModelTest, TheMenuOpenedFromTheKeyboardInAFocusedPickerIgnoresTheNextMouseMove) {
    MainView& view = env.openFocused();
    env.type("thumbs");
    // Entering cell 1 selects it, and Up moves the selection back to 0.
    env.mouse.moveTo(cellCentre(1));
    env.keyboard.press(KeyCode::upArrow);
    ASSERT_EQ(selectedIndex(), 0);
    // Option-Return opens the menu from the keyboard, which sets the flag that swallows the next
    // pointer move.
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::option);
    EXPECT_TRUE(view.ignoreNextMouseMoved());
    ASSERT_TRUE(view.isMenuOpen());
    env.keyboard.press(KeyCode::escape);
    EXPECT_FALSE(view.isMenuOpen());
    // The first move after the menu closes is swallowed: the selection stays 0 and the flag
    // clears.
    env.mouse.moveTo(cellCentre(1));
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_FALSE(view.ignoreNextMouseMoved());
    env.mouse.moveTo(cellCentre(1));
    EXPECT_EQ(selectedIndex(), 1);
}

class SkinToneMenuTest : public InputModelTest {
  protected:
    // Null until a menu has been built, as when nothing is selected.
    QMenu* menu() const { return env.view()->menuItemView()->menu(); }
    std::vector<std::string> items() const {
        std::vector<std::string> texts;
        // Keeps the order in which the menu item view lists its variants.
        for (const Emoji* variant : env.view()->menuItemView()->variants()) {
            texts.push_back(variant->value);
        }
        return texts;
    }
};

TEST_F(SkinToneMenuTest, TheVariantsInToneOrderAtTheTopRightOfTheSelectedCell) {
    env.type("\\wave");
    MainView* view = env.view();
    ASSERT_EQ(view->selectedEmoji()->value, "👋");
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::option);
    ASSERT_TRUE(menu());
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_TRUE(view->isMenuOpen());
    // The standard form first, then the five tones from lightest to darkest.
    EXPECT_THAT(items(),
                ElementsAre("👋", "👋🏻", "👋🏼", "👋🏽", "👋🏾", "👋🏿"));
    // 14 pixels at the default control size, against 16 at large.
    EXPECT_EQ(menu()->font().pixelSize(), 14);

    // The standard item at the top-right corner of the selected cell.
    const Rect cell = *view->selectedRowFrame();
    // The cell's maxX and minY are its top-right corner in the view's y-down coordinates, which
    // mapToGlobal turns into a screen point.
    const QPoint corner =
        view->mapToGlobal(QPoint(static_cast<int>(cell.maxX()), static_cast<int>(cell.minY())));
    const QRect first = menu()->actionGeometry(menu()->actions().value(0));
    // The first item's top-left, not the menu's frame, must sit on the corner.
    EXPECT_EQ(menu()->pos() + first.topLeft(), corner);

    // Composed over the picker, as the screen shows it.
    QImage screen(1000, 700, QImage::Format_ARGB32);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    // The origin sits 20 pixels above and left of the window, leaving a margin around the composed
    // image.
    const QPoint origin = view->window()->geometry().topLeft() - QPoint(20, 20);
    painter.drawPixmap(view->window()->geometry().topLeft() - origin, view->window()->grab());
    // Drawn after the window, so the menu covers it as it does on screen.
    painter.drawPixmap(menu()->pos() - origin, menu()->grab());
    painter.end();
    // Images go to the directory named by QUILLOP_TEST_OUTPUT_DIR, or to the current directory
    // when it is unset.
    std::filesystem::path folder =
        std::getenv("QUILLOP_TEST_OUTPUT_DIR") ? std::getenv("QUILLOP_TEST_OUTPUT_DIR") : ".";
    std::filesystem::create_directories(folder / "picker");
    screen.save(QString::fromStdString((folder / "picker" / "skin-tone-menu.png").string()));

    // The unfocused picker's keys reach the open menu: Down five times and Return.
    for (int i = 0; i < 5; ++i) env.keyboard.press(KeyCode::downArrow);
    // Five Downs from the standard item reach the sixth, the darkest tone, which Return inserts.
    env.keyboard.press(KeyCode::returnKey);
    EXPECT_FALSE(env.pickerMode->active());
    env.pass(0.6);
    EXPECT_EQ(env.editor.text(), "Hello 👋🏿");
    // The recents record the group's base codepoint, not the toned variant.
    EXPECT_THAT(env.settings.recentlyUsedGroupBaseCodepoints().get(), ElementsAre("1f44b"));
}

TEST_F(SkinToneMenuTest, TitlesKeepTheVariantsTextAndAreDrawnAsTheCellsDrawIt) {
    env.type("\\victory");
    // The selected value includes U+FE0F, which the titles must keep.
    ASSERT_EQ(env.view()->selectedEmoji()->value, "\u270c\ufe0f");
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::option);
    ASSERT_TRUE(menu());
    const QList<QAction*> actions = menu()->actions();
    const auto& variants = env.view()->menuItemView()->variants();
    ASSERT_EQ(actions.size(), 6);
    ASSERT_EQ(variants.size(), 6u);
    EXPECT_EQ(actions[0]->text(), QString::fromUtf8("\u270c\ufe0f"));
    for (int i = 0; i < actions.size(); ++i)
        EXPECT_EQ(actions[i]->text().toStdString(), variants[static_cast<std::size_t>(i)]->value);

    // Drawn without U+FE0F: pixel for pixel a menu of the titles the cells draw.
    QMenu drawn;
    drawn.setFont(menu()->font());
    for (const Emoji* variant : variants)
        drawn.addAction(EmojiView::drawableText(variant->value))->setFont(menu()->font());
    drawn.popup(menu()->pos());
    // The real menu has its first item highlighted, so the reference must too for the pixels to
    // match.
    drawn.setActiveAction(drawn.actions().value(0));
    // Sizes must match before the pixel comparison means anything.
    ASSERT_EQ(drawn.size(), menu()->size());
    EXPECT_EQ(menu()->grab().toImage(), drawn.grab().toImage());
    drawn.close();
}

TEST_F(SkinToneMenuTest, AClickOnAnItemInsertsItsVariantAndTheMenuDoesNotClose) {
    env.type("\\wave");
    // Right opens the menu here because the selected emoji has skin-tone variants.
    env.keyboard.press(KeyCode::rightArrow);
    ASSERT_TRUE(env.view()->isMenuOpen());
    // While the menu is open, fewer hot keys are registered than after it closes.
    EXPECT_TRUE(env.hotKeys.count() == 10u) << "the command keys are withdrawn";
    QAction* third = menu()->actions().value(2);
    // The item's centre in global Qt coordinates, flipped in the next line for the simulated
    // mouse.
    const QPoint centre = menu()->mapToGlobal(menu()->actionGeometry(third).center());
    env.mouse.click({static_cast<double>(centre.x()),
                     primaryScreenHeight(env.screens) - static_cast<double>(centre.y())});
    EXPECT_FALSE(env.pickerMode->active());
    env.pass(0.6);
    EXPECT_EQ(env.editor.text(), "Hello 👋🏼");
}

TEST_F(SkinToneMenuTest, EscapeClosesTheMenuAloneAndTheCommandKeysComeBack) {
    env.type("\\wave");
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::option);
    ASSERT_TRUE(env.view()->isMenuOpen());
    env.keyboard.press(KeyCode::escape);
    EXPECT_FALSE(env.view()->isMenuOpen());
    EXPECT_TRUE(env.pickerMode->active());
    // Closing the menu brings the full set of hot keys back.
    EXPECT_EQ(env.hotKeys.count(), 23u);
    EXPECT_EQ(env.editor.text(), "Hello \\wave");
}

TEST_F(SkinToneMenuTest, AOneVariantGroupGetsOneItemAndTheSizeIsReadAtEachOpening) {
    env.type("\\pizza");
    // Changed after typing but before opening, so only a size read when the menu opens can see it.
    env.settings.controlSize().set(EmojiControlSize::large);
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::option);
    ASSERT_TRUE(env.view()->isMenuOpen());
    EXPECT_THAT(items(), ElementsAre("🍕"));
    EXPECT_EQ(menu()->font().pixelSize(), 16);
    EXPECT_EQ(env.view()->controlSize(), EmojiControlSize::regular) << "the cells keep theirs";
}

TEST_F(SkinToneMenuTest, NothingShowsWithoutASelection) {
    env.type("\\qqqq");
    env.keyboard.press(KeyCode::returnKey, ModifierFlags::option);
    // With no result there is no selection, so no menu is even built.
    EXPECT_EQ(menu(), nullptr);
    EXPECT_FALSE(env.view()->isMenuOpen());
}

}  // namespace
}  // namespace quillop
