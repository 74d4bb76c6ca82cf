/*
 * Builds the picker's panel: a search field (a focused one, or a wrapper for a picker that leaves
 * the keyboard with another app), a results table drawn by the emoji delegate, an overlay scroll
 * indicator and, in grid mode, a status line. Typed text goes to setInput, which searches the
 * catalogue on the background queue and posts the results to the main run loop, where only the
 * newest search is applied. Navigation and Return pass through a KeyActionQueue and wait until the
 * shown results match the query. Heights come from the first cell's measured size, and
 * MainViewFactory holds the services that every view shares.
 */
#include "picker/main_view.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "activation/mode.h"
#include "app/values/settings_keys.h"
#include "catalogue/catalogue.h"
#include "picker/emoji_paster.h"
#include "picker/emoji_view.h"
#include "picker/menu_item_view.h"
#include "picker/non_key_search_field_view.h"
#include "picker/picker_warm_up.h"
#include "picker/search_field_view.h"
#include "platform/background_queue.h"
#include "platform/platform.h"
#include "platform/run_loop.h"

namespace quillop {

namespace {

// Padding in pixels around the content; the scroll indicator sits centred in its right-hand strip.
constexpr int outerPadding = 10;
constexpr int listScrollPadding = 10;
constexpr int statusPadding = 5;
// Matches the 7px width in the indicator's style sheet and must not exceed outerPadding, or the
// indicator would cover cells.
constexpr int scrollIndicatorWidth = 7;
const char* const placeholder = "Search and Press Return";
// The picker's warm-up waits for the rest of the start, the status item's first painting among
// it, to be done.
constexpr double warmUpDelay = 0.2;

// Rounds points to whole pixels, half away from zero: 27.5 gives 28 and 27.4 gives 27.
int whole(double points) { return static_cast<int>(std::lround(points)); }

// The overlay scroll bar stands in the outer padding beside the results, where it covers no
// cell.
void placeScrollIndicator(QScrollBar& indicator, const QWidget& results, QWidget& view) {
    // The table's top-right corner in the view's coordinates; with padding 10 and width 7 the
    // indicator starts (10 - 7) / 2 = 1 pixel right of the table.
    const QPoint topRight = results.mapTo(&view, QPoint(results.width(), 0));
    indicator.setGeometry(topRight.x() + (outerPadding - scrollIndicatorWidth) / 2, topRight.y(),
                          scrollIndicatorWidth, results.height());
    // Raised so that sibling widgets overlapping the padding strip do not paint over it.
    indicator.raise();
}

// The results table, without its model and delegate.
QTableView* makeResultsTable(QWidget* parent) {
    auto* results = new QTableView(parent);
    results->setShowGrid(false);
    results->horizontalHeader()->hide();
    results->verticalHeader()->hide();
    // Fixed sections let updateLayout and buildContent set every row and column size themselves; a
    // minimum of 1 allows sizes smaller than the style's default minimum.
    results->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    results->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    results->horizontalHeader()->setMinimumSectionSize(1);
    results->verticalHeader()->setMinimumSectionSize(1);
    // MainView keeps the selection and the delegate paints it, so the table holds none and takes
    // no focus, which leaves keys with the search field.
    results->setSelectionMode(QAbstractItemView::NoSelection);
    results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results->setFocusPolicy(Qt::NoFocus);
    results->setFrameShape(QFrame::NoFrame);
    // Both built-in bars stay hidden; the separate overlay indicator shows the scrolling and is
    // kept in step with the vertical bar.
    results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tracking makes the table emit entered as the pointer moves over cells, which is how
    // cursorEmoji_ follows the pointer.
    results->setMouseTracking(true);
    // Together with the transparent style sheet, this lets the panel's background show through the
    // table.
    results->viewport()->setAutoFillBackground(false);
    results->setStyleSheet("QTableView { background: transparent; }");
    return results;
}

// The scroll indicator beside the content, drawn as the desktop's overlay scroll bars.
QScrollBar* makeScrollIndicator(QWidget* parent) {
    auto* indicator = new QScrollBar(Qt::Vertical, parent);
    indicator->setFocusPolicy(Qt::NoFocus);
    indicator->setStyleSheet(
        "QScrollBar:vertical { background: transparent; width: 7px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 90); border-radius: 3px;"
        " min-height: 20px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }");
    return indicator;
}

}  // namespace

// Builds a results table and an indicator without a parent, polishes them (which applies their
// style sheets) and deletes both through the unique_ptrs on return.
void MainView::prepareStyles() {
    const std::unique_ptr<QTableView> results(makeResultsTable(nullptr));
    const std::unique_ptr<QScrollBar> indicator(makeScrollIndicator(nullptr));
    results->ensurePolished();
    indicator->ensurePolished();
}

// The first query is searched synchronously here, so the first showing already has results; later
// queries go through the background search in updateFilteredEmojis.
MainView::MainView(const PickerServices& services, const PickerViewArguments& arguments)
    : services_(services),
      platform_(*services.platform),
      frontmostApp_(arguments.frontmostApp),
      focusedElement_(arguments.focusedElement),
      isKey_(arguments.isKey),
      triggerPhrase_(arguments.triggerPhrase),
      isGrid_(services.settings->isGrid().get()),
      controlSize_(services.settings->controlSize().get()),
      sizes_(pickerSizes(controlSize_)),
      input_(arguments.input),
      filteredEmojis_(services.catalogue->search(arguments.input)),
      deletedTriggerPhrase_(arguments.deletedTriggerPhrase),
      heldKeys_(arguments.heldKeys),
      alive_(std::make_shared<bool>(true)) {
    // The content comes first because filling the model and updating the layout both use the
    // model, table and delegate it creates.
    buildContent();
    model_->setEmojis(filteredEmojis_);
    updateLayout();
}

// hideEvent also does this teardown; the destructor covers a view destroyed while it is still
// shown.
MainView::~MainView() {
    removeEventMonitors();
    unregisterDigitShortcuts();
}

void MainView::buildContent() {
    // The panel shows without taking activation from the frontmost app; an unfocused picker also
    // refuses focus itself.
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (!isKey_) setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, outerPadding, 0, 0);
    outer->setSpacing(0);

    stack_ = new QWidget(this);
    // The stack's width is fixed: gridWidth in grid mode, the list panel width otherwise; sizeHint
    // adds the outer padding on both sides.
    stack_->setFixedWidth(whole(isGrid_ ? gridWidth() : sizes_.listPanelWidth));
    auto* stackLayout = new QVBoxLayout(stack_);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(0);
    auto* stackRow = new QHBoxLayout;
    stackRow->setContentsMargins(outerPadding, 0, outerPadding, 0);
    stackRow->addWidget(stack_);
    outer->addLayout(stackRow);

    SearchFieldCallbacks callbacks;
    // Each navigation and Return callback goes through onResults, so it runs only once the results
    // match the typed query and after every earlier key action.
    callbacks.onMoveDown = onResults(
        [this] { moveSelection(&MainView::moveSelectionDown, &MainView::moveSelectionNext); });
    callbacks.onMoveUp = onResults(
        [this] { moveSelection(&MainView::moveSelectionUp, &MainView::moveSelectionPrevious); });
    callbacks.onMoveLeft = onResults([this] { handleMoveLeft(); });
    callbacks.onMoveRight = onResults([this] { handleMoveRight(); });
    callbacks.onReturn = onResults([this] { handleReturn(false); });
    callbacks.onShiftReturn = onResults([this] { handleReturn(true); });
    callbacks.onOptionReturn = onResults([this] { showSkinToneMenu(); });
    // Both kinds of field report edits through setInput, which returns early when the text equals
    // the current input.
    const auto bindInput = [this](const std::string& text) { setInput(text); };
    if (isKey_) {
        searchField_ = new SearchFieldView(platform_, true, placeholder, callbacks, bindInput);
        searchField_->showText(input_);
        stackLayout->addWidget(searchField_);
    } else {
        NonKeySearchFieldView::Callbacks nonKey;
        // Copies the shared callbacks into the base part of the non-key callbacks; its extra
        // members are set below.
        static_cast<SearchFieldCallbacks&>(nonKey) = callbacks;
        // Escape needs no current results but still goes through the queue, so it cannot overtake
        // an earlier Return that is waiting for results.
        nonKey.onEscape = [this] {
            keys_.perform(KeyActionQueue::Needs::nothing, [this] { dismiss(); });
        };
        // Other keys the non-key field handles are queued the same way and keep their arrival
        // order relative to result-dependent actions.
        nonKey.inTurn = [this](std::function<void()> handling) {
            keys_.perform(KeyActionQueue::Needs::nothing, std::move(handling));
        };
        nonKeyField_ = new NonKeySearchFieldView(
            platform_, {[this] { return input_; }, bindInput}, [this] { return isMenuOpen_; },
            placeholder, nonKey, stack_);
        nonKeyField_->field().showText(input_);
        // searchField_ points into the wrapper, so setInput and showEvent reach the visible field
        // through one pointer whichever kind is in use.
        searchField_ = &nonKeyField_->field();
        stackLayout->addWidget(nonKeyField_);
    }

    resultsArea_ = new QWidget(stack_);
    auto* resultsLayout = new QVBoxLayout(resultsArea_);
    resultsLayout->setSpacing(0);
    // One column in list mode; in grid mode gridColumns columns, filled row by row.
    model_ = new EmojiResultsModel(isGrid_ ? gridColumns : 1, this);
    EmojiView::Inputs inputs;
    inputs.controlSize = controlSize_;
    inputs.isGrid = isGrid_;
    inputs.catalogue = services_.catalogue;
    // The delegate reads the selection and the hint flag through callbacks at paint time, so
    // setSelectedEmoji only has to repaint the viewport.
    inputs.selectedEmoji = [this] { return selectedEmoji_; };
    inputs.showCmdShortcuts = [this] { return showCmdShortcuts_; };
    // The glyph cache made by the factory, shared by every view it makes.
    inputs.glyphs = services_.glyphs;
    delegate_ = new EmojiView(inputs, this);

    results_ = makeResultsTable(resultsArea_);
    results_->setModel(model_);
    results_->setItemDelegate(delegate_);
    // Grid columns hold the cell and the spacing after it; the last one the cell alone.
    const int columnWidth = isGrid_ ? whole(sizes_.emojiFrameSide + sizes_.gridItemSpacing)
                                    : whole(sizes_.listPanelWidth);
    // Example: with a frame side of 36 and spacing 4, every column but the last is 40 wide and the
    // last 36, so with whole sizes the columns add up to gridWidth and fill the stack.
    for (int column = 0; column < model_->columnCount(); ++column) {
        const bool last = column == model_->columnCount() - 1;
        results_->setColumnWidth(column,
                                 isGrid_ && last ? whole(sizes_.emojiFrameSide) : columnWidth);
    }
    resultsLayout->addWidget(results_);
    stackLayout->addWidget(resultsArea_);

    scrollIndicator_ = makeScrollIndicator(this);
    QScrollBar* own = results_->verticalScrollBar();
    // The indicator mirrors the hidden scroll bar: range and page step come from it, and values
    // flow both ways; setValue emits nothing for an unchanged value, which stops the echo.
    connect(own, &QScrollBar::rangeChanged, scrollIndicator_, [this](int min, int max) {
        scrollIndicator_->setRange(min, max);
        scrollIndicator_->setPageStep(results_->verticalScrollBar()->pageStep());
        // Visible only when there is something to scroll, that is when max exceeds min.
        scrollIndicator_->setVisible(max > min);
    });
    connect(own, &QScrollBar::valueChanged, scrollIndicator_, &QScrollBar::setValue);
    connect(scrollIndicator_, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    // Scrolling moves the selected cell, so the frame the menu uses is recomputed.
    connect(own, &QScrollBar::valueChanged, this, [this] { updateSelectedRowFrame(); });
    // Stays hidden until a range change reports content taller than the table.
    scrollIndicator_->hide();
    // Resizes and moves of the table or its area re-place the indicator through eventFilter.
    results_->installEventFilter(this);
    resultsArea_->installEventFilter(this);

    connect(results_, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        // Empty trailing grid cells are skipped, so cursorEmoji_ keeps the last emoji the pointer
        // was over.
        if (const Emoji* emoji = model_->emojiAt(index)) cursorEmoji_ = emoji;
    });
    // A click on a filled cell inserts the selected emoji, not necessarily the clicked one; clicks
    // on empty cells do nothing.
    connect(results_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (!model_->emojiAt(index)) return;
        if (selectedEmoji_) insertEmoji(*selectedEmoji_, false);
    });

    if (isGrid_) {
        statusArea_ = new QWidget(this);
        auto* statusLayout = new QVBoxLayout(statusArea_);
        statusLayout->setContentsMargins(0, 0, 0, 0);
        statusLayout->setSpacing(0);
        // A filled row of pixels, not a frame's line: Qt strokes a translucent line pixel by
        // pixel and hands a line that long to its thread pool at every painting.
        auto* divider = new QWidget(statusArea_);
        QPalette dividerPalette = divider->palette();
        dividerPalette.setColor(QPalette::Window, QColor(0, 0, 0, 40));
        divider->setPalette(dividerPalette);
        divider->setAutoFillBackground(true);
        divider->setFixedHeight(1);
        statusLayout->addWidget(divider);
        status_ = new QLabel(statusArea_);
        // The status text keeps the outer padding at its sides and statusPadding above and below.
        status_->setContentsMargins(outerPadding, statusPadding, outerPadding, statusPadding);
        status_->setTextFormat(Qt::PlainText);
        statusLayout->addWidget(status_);
        outer->addWidget(statusArea_);
    }

    SettingsKeys& settings = *services_.settings;
    MenuItemView::Bindings menu;
    // The skin-tone menu reads the selection and its frame through these callbacks, reports
    // opening and closing, and inserts a chosen variant with the picker closing.
    menu.selectedEmoji = [this] { return selectedEmoji_; };
    menu.selectedRowFrame = [this] { return selectedRowFrame_; };
    menu.setMenuOpen = [this](bool open) { setMenuOpen(open); };
    menu.onAction = [this](const Emoji& variant) { insertEmoji(variant, false); };
    menu_ = new MenuItemView(settings, *services_.catalogue, *this, std::move(menu));
    // Parented to the view, so Qt deletes it with the view.
    menu_->setParent(this);
}

double MainView::gridWidth() const {
    // Cells with spacing only between them: if gridColumns were 9, with side 36 and spacing 4, the
    // width is 9 * 36 + 8 * 4 = 356.
    return gridColumns * sizes_.emojiFrameSide + (gridColumns - 1) * sizes_.gridItemSpacing;
}

double MainView::gridRowCount() const {
    // Rows rounded up: if gridColumns were 9, 20 results would need 3 rows; no results give 0
    // rows.
    return std::ceil(static_cast<double>(filteredEmojis_.size()) / gridColumns);
}

double MainView::contentHeight() const {
    // Before any cell is measured the height is 1, so the table never gets a fixed height of 0.
    if (!rowHeight_) return 1;
    // Grid: visible rows, each with its row spacing; list: visible rows only. Row height 40, 4
    // rows and spacing 6 give 4 * 40 + 4 * 6 = 184.
    const double h = isGrid_ ? *rowHeight_ * sizes_.gridVisibleRows +
                                   sizes_.gridVisibleRows * sizes_.gridRowSpacing
                             : *rowHeight_ * sizes_.listVisibleRows;
    // A measured height of 0, as with no results, also ends up as 1.
    return h > 0 ? h : 1;
}

QString MainView::statusLine() const {
    return selectedEmoji_ ? QString::fromUtf8(selectedEmoji_->name) : QStringLiteral("No Results");
}

int MainView::resultsTopPadding() const {
    return isGrid_ ? whole(sizes_.gridCellPadding) : listScrollPadding;
}

int MainView::resultsBottomPadding() const {
    if (!isGrid_) return listScrollPadding;
    // Only a grid of exactly one row gets bottom padding equal to gridCellPadding; an empty grid
    // or one with two or more rows gets none.
    return gridRowCount() == 1 ? whole(sizes_.gridCellPadding) : 0;
}

void MainView::layOutCells() {
    // The cells report their height; with no cell there is no report, and the height is 0.
    if (model_->rowCount() == 0) {
        rowHeight_ = 0;
    } else {
        QStyleOptionViewItem option;
        option.initFrom(results_);
        // The first cell's size hint stands for every row, since all rows share one default
        // section size.
        rowHeight_ = delegate_->sizeHint(option, model_->index(0, 0)).height();
    }
    updateLayout();
}

void MainView::updateLayout() {
    if (rowHeight_) {
        // In a grid the row pitch adds the cell padding above and below: height 36 and padding 4
        // give 44. It is clamped to 1, the minimum section size set on the header.
        const int rowPitch = whole(*rowHeight_ + (isGrid_ ? 2 * sizes_.gridCellPadding : 0));
        results_->verticalHeader()->setDefaultSectionSize(std::max(rowPitch, 1));
    }
    resultsArea_->layout()->setContentsMargins(0, resultsTopPadding(), 0, resultsBottomPadding());
    // The table's height is fixed to the visible rows, so the scrolling happens inside it and the
    // panel does not grow with the results.
    results_->setFixedHeight(whole(contentHeight()));
    updateStatusLine();
    updateSelectedRowFrame();
    results_->viewport()->update();
    updateGeometry();
    // Applying the layout now gives the children their new geometry before the indicator is placed
    // against the table.
    if (layout()) layout()->activate();
    placeScrollIndicator(*scrollIndicator_, *results_, *this);
    // Only a view embedded as a child is resized to its hint here; a top-level view or one without
    // a parent is left as it is.
    if (isWindow() || !parentWidget()) return;
    resize(sizeHint());
}

QSize MainView::sizeHint() const {
    // The first size query measures the cells. layOutCells calls updateLayout, which may call
    // sizeHint again, but by then rowHeight_ is set, so the recursion ends.
    if (!rowHeight_) const_cast<MainView*>(this)->layOutCells();
    // Summed here: Qt's cached layout hints lag behind while the view is not shown yet.
    const QWidget* field = nonKeyField_ ? static_cast<const QWidget*>(nonKeyField_) : searchField_;
    int height = outerPadding + field->sizeHint().height() + resultsTopPadding() +
                 whole(contentHeight()) + resultsBottomPadding();
    // One pixel for the divider row above the status label.
    if (statusArea_) height += 1 + status_->sizeHint().height();
    return {stack_->width() + 2 * outerPadding, height};
}

void MainView::updateStatusLine() {
    if (!status_) return;
    status_->setText(statusLine());
    QPalette palette = status_->palette();
    // A selection's name is drawn in white on a dark scheme and black on a light one; "No Results"
    // uses the secondary label colour.
    const QColor label = isDarkScheme(palette) ? QColor(Qt::white) : QColor(Qt::black);
    palette.setColor(QPalette::WindowText, selectedEmoji_ ? label : secondaryLabelColor(palette));
    status_->setPalette(palette);
}

void MainView::updateSelectedRowFrame() {
    const int at = indexOfSelection();
    // A negative index leaves selectedRowFrame_ as it was.
    if (at < 0) return;
    const QModelIndex index = model_->indexOf(at);
    const QRect item = results_->visualRect(index);
    // Only a cell near the visible part is laid out and reports its frame.
    if (!item.isValid() || !item.intersects(results_->viewport()->rect())) return;
    const QRect cell = delegate_->cellFrame(item);
    // Mapped into the view's coordinates, the space the menu reads the frame in.
    const QPoint origin = results_->viewport()->mapTo(this, cell.topLeft());
    selectedRowFrame_ =
        Rect{{static_cast<double>(origin.x()), static_cast<double>(origin.y())},
             {static_cast<double>(cell.width()), static_cast<double>(cell.height())}};
}

bool MainView::eventFilter(QObject* watched, QEvent* event) {
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if ((watched == results_ || watched == resultsArea_) && moved)
        placeScrollIndicator(*scrollIndicator_, *results_, *this);
    // A resize changes which cells are visible, so the selected cell's frame may now be computable
    // or may have moved.
    if (watched == results_ && event->type() == QEvent::Resize) updateSelectedRowFrame();
    return QWidget::eventFilter(watched, event);
}

void MainView::setInput(const std::string& input) {
    // Equal text starts no search and leaves the field alone.
    if (input == input_) return;
    input_ = input;
    searchField_->showText(input_);
    updateFilteredEmojis();
}

void MainView::setSelectedEmoji(const Emoji* emoji) {
    selectedEmoji_ = emoji;
    updateStatusLine();
    updateSelectedRowFrame();
    results_->viewport()->update();
}

void MainView::selectFirst() {
    // An empty result list clears the selection, and the status then shows "No Results".
    setSelectedEmoji(filteredEmojis_.empty() ? nullptr : filteredEmojis_.front());
}

void MainView::scrollToFirst() {
    if (filteredEmojis_.empty()) return;
    // Puts the first result at the top after a new search; with no results nothing is scrolled.
    results_->scrollTo(model_->indexOf(0), QAbstractItemView::PositionAtTop);
    updateSelectedRowFrame();
}

void MainView::updateFilteredEmojis() {
    // Captured by value, so edits made while the search runs do not change what it searches.
    const std::string query = input_;
    // Each search gets a new number, and its results are applied only while that number is still
    // the latest started.
    const std::uint64_t search = ++searchesStarted_;
    const Catalogue* catalogue = services_.catalogue;
    RunLoop* mainRunLoop = platform_.mainRunLoop;
    // Two guards for the posted reply: the QPointer is cleared when the widget is deleted, and the
    // weak token expires when the member alive_ is destroyed.
    QPointer<MainView> view(this);
    std::weak_ptr<bool> alive = alive_;
    // The catalogue is read from the background queue; only the posted reply touches the view, on
    // the main run loop.
    platform_.background->async([catalogue, mainRunLoop, query, search, view, alive] {
        std::vector<const Emoji*> results = catalogue->search(query);
        mainRunLoop->post([results = std::move(results), search, view, alive]() mutable {
            if (alive.expired() || !view) return;
            // Only the newest query's results are shown: an older one's never replace them,
            // not even on their way back to an earlier query.
            if (search != view->searchesStarted_) return;
            view->applyResults(std::move(results));
            // The table lays its new rows out now instead of on a later turn, so that the
            // scroll to the first of them comes after that layout and one paint shows both.
            view->results_->doItemsLayout();
            view->scrollToFirst();
            // Records which search the shown results come from, then lets queued key actions that
            // were waiting for current results run.
            view->searchShown_ = search;
            view->keys_.resultsChanged();
        });
    });
}

std::function<void()> MainView::onResults(std::function<void()> action) {
    // The action is copied into each queued call, so the callback can fire again for later key
    // presses.
    return [this, action = std::move(action)] {
        keys_.perform(KeyActionQueue::Needs::currentResults, action);
    };
}

void MainView::applyResults(std::vector<const Emoji*> results) {
    // The model gets its own copy, selection resets to the first result, and the cells are
    // measured again, which also updates the layout, the status line and the frame.
    filteredEmojis_ = std::move(results);
    model_->setEmojis(filteredEmojis_);
    selectFirst();
    layOutCells();
}

void MainView::handleReturn(bool keepOpen) {
    // Return with no selection does nothing; keepOpen is true for Shift-Return.
    if (selectedEmoji_) insertEmoji(*selectedEmoji_, keepOpen);
}

void MainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Set-up runs once per showing: appeared_ ignores later show events until a hide clears it.
    if (appeared_) return;
    appeared_ = true;
    if (!rowHeight_) layOutCells();
    selectFirst();
    installEventMonitor();
    registerDigitShortcuts();
    // A non-key picker takes over keys already held down when it appeared, while a key picker
    // focuses its field and activates its window.
    if (nonKeyField_) {
        nonKeyField_->appear();
        takeOverHeldKeys();
    } else {
        searchField_->setFocus(Qt::OtherFocusReason);
        window()->activateWindow();
    }
}

bool MainView::event(QEvent* event) {
    // Nothing in an unfocused picker takes the keyboard from the other application: its window
    // is told so before it is shown. The window may be an earlier picker's, of the other kind.
    if (event->type() == QEvent::ParentChange && window() != this && !window()->isVisible()) {
        // False for a key picker, so a window left refusing focus by an unfocused picker accepts
        // focus again.
        window()->setWindowFlag(Qt::WindowDoesNotAcceptFocus, !isKey_);
    }
    return QWidget::event(event);
}

void MainView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hide before any showing has nothing to undo.
    if (!appeared_) return;
    appeared_ = false;
    removeEventMonitors();
    unregisterDigitShortcuts();
    if (nonKeyField_) nonKeyField_->disappear();
}

void MainView::setMenuOpen(bool open) {
    // An unchanged state returns early, so the non-key field hears only real changes.
    if (open == isMenuOpen_) return;
    isMenuOpen_ = open;
    if (nonKeyField_) nonKeyField_->menuOpenChanged();
}

MainViewFactory::MainViewFactory(const Platform& platform, SettingsKeys& settings,
                                 const Catalogue& catalogue) {
    services_.platform = &platform;
    services_.settings = &settings;
    services_.catalogue = &catalogue;
    // One paster and one glyph cache per factory, shared by every view it makes.
    services_.paster = std::make_shared<EmojiPaster>(platform);
    services_.glyphs = std::make_shared<EmojiGlyphCache>();
}

// Settings, catalogue and mode stay unset until attach; makeView and prewarm both dereference
// settings and catalogue, so attach must come first.
MainViewFactory::MainViewFactory(const Platform& platform) {
    services_.platform = &platform;
    services_.paster = std::make_shared<EmojiPaster>(platform);
    services_.glyphs = std::make_shared<EmojiGlyphCache>();
}

void MainViewFactory::attach(SettingsKeys& settings, const Catalogue& catalogue, Mode& mode) {
    services_.settings = &settings;
    services_.catalogue = &catalogue;
    services_.mode = &mode;
}

std::unique_ptr<QWidget> MainViewFactory::makeView(const PickerViewArguments& arguments) {
    return std::make_unique<MainView>(services_, arguments);
}

std::vector<KeyCombination> MainViewFactory::commandKeys() const {
    // The keys a picker claims as commands: the non-key field's keys plus the digit keys of the
    // hint labels.
    std::vector<KeyCombination> keys = NonKeySearchFieldView::commandKeys();
    for (const KeyCombination& digit : MainView::digitKeys()) keys.push_back(digit);
    return keys;
}

void MainViewFactory::prewarm() {
    const Platform& platform = *services_.platform;
    // Without a main run loop or a background queue, neither the glyphs nor the picker are warmed
    // up.
    if (!platform.mainRunLoop || !platform.background) return;
    // Glyphs are drawn at the application's device pixel ratio in the colour of unselected text,
    // in the order the passes give.
    services_.glyphs->prewarm(*platform.mainRunLoop, *platform.background,
                              EmojiView::prewarmPasses(*services_.catalogue, *services_.settings),
                              qApp->devicePixelRatio(), EmojiView::textColor(false));
    // The picker's warm-up starts after warmUpDelay on the main run loop and holds its own copy of
    // the services.
    PickerWarmUp::start(*platform.mainRunLoop, warmUpDelay,
                        std::make_shared<PickerWarmUp>(services_));
}

}  // namespace quillop
