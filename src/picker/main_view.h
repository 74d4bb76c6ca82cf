#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activation/picker_view_factory.h"
#include "app/values/emoji_control_size.h"
#include "catalogue/emoji.h"
#include "picker/key_action_queue.h"
#include "picker/picker_sizes.h"
#include "platform/geometry.h"
#include "platform/hot_key_actions.h"
#include "platform/running_application.h"
#include "platform/subscription.h"

class QLabel;
class QScrollBar;
class QTableView;

namespace quillop {

class Catalogue;
class EmojiGlyphCache;
class EmojiPaster;
class EmojiResultsModel;
class EmojiView;
class MenuItemView;
class Mode;
class NonKeySearchFieldView;
class SearchFieldView;
class SettingsKeys;
class UIElement;
struct Platform;

// What every picker view works with: the platform, the settings, the catalogue, the picker mode
// it closes and the paster its insertions go through. All of them outlive the views.
struct PickerServices {
    const Platform* platform = nullptr;
    SettingsKeys* settings = nullptr;
    const Catalogue* catalogue = nullptr;
    Mode* mode = nullptr;
    std::shared_ptr<EmojiPaster> paster;
    // The emoji images every picker of the process draws from.
    std::shared_ptr<EmojiGlyphCache> glyphs;
};

// The content of the picker popover: the search field, the results as a list or a grid of 8
// columns, in grid mode a status line naming the selection. It owns all state of one picker and
// searches again, off the main thread, at every change of the query. Main thread only.
class MainView final : public QWidget {
  public:
    MainView(const PickerServices& services, const PickerViewArguments& arguments);
    ~MainView() override;

    // Builds and styles a results table and a scroll indicator as a view does, and drops them:
    // the first view's style sheets then cost what every later one's do.
    static void prepareStyles();

    static constexpr int gridColumns = 8;
    static constexpr int maxRecentEmojis = 16;
    static constexpr double pasteDelay = 0.1;
    static constexpr double hintDelay = 0.1;

    // Creation arguments and the settings read once at creation.
    const RunningApplication& frontmostApp() const { return frontmostApp_; }
    const std::shared_ptr<UIElement>& focusedElement() const { return focusedElement_; }
    bool isKey() const { return isKey_; }
    const std::optional<std::string>& triggerPhrase() const { return triggerPhrase_; }
    bool isGrid() const { return isGrid_; }
    EmojiControlSize controlSize() const { return controlSize_; }
    const PickerSizes& sizes() const { return sizes_; }

    // State.
    const std::string& input() const { return input_; }
    // A change of the query searches again.
    void setInput(const std::string& input);
    const std::vector<const Emoji*>& filteredEmojis() const { return filteredEmojis_; }
    const Emoji* selectedEmoji() const { return selectedEmoji_; }
    void setSelectedEmoji(const Emoji* emoji);
    const Emoji* cursorEmoji() const { return cursorEmoji_; }
    void setCursorEmoji(const Emoji* emoji) { cursorEmoji_ = emoji; }
    std::optional<double> rowHeight() const { return rowHeight_; }
    // The selected cell's frame in the content's coordinates (top-left origin), as last laid out.
    std::optional<Rect> selectedRowFrame() const { return selectedRowFrame_; }
    bool isMenuOpen() const { return isMenuOpen_; }
    void setMenuOpen(bool open);
    bool isCmdHeld() const { return isCmdHeld_; }
    bool showCmdShortcuts() const { return showCmdShortcuts_; }
    const std::vector<std::shared_ptr<HotKeyAction>>& shortcutActions() const {
        return shortcutActions_;
    }
    bool ignoreNextMouseMoved() const { return ignoreNextMouseMoved_; }
    bool deletedTriggerPhrase() const { return deletedTriggerPhrase_; }

    // Layout.
    double gridWidth() const;
    double gridRowCount() const;
    double contentHeight() const;
    QString statusLine() const;

    // Search flow and selection.
    void selectFirst();
    void scrollToFirst();
    void updateFilteredEmojis();
    void handleReturn(bool keepOpen);

    // Keyboard and mouse.
    void installEventMonitor();
    void removeEventMonitors();
    void handleMonitoredEvent(const Event& event);
    void registerDigitShortcuts();
    void unregisterDigitShortcuts();
    // The Command-digit combinations, 1 to 9 and then 0.
    static std::vector<KeyCombination> digitKeys();
    using Mover = void (MainView::*)();
    void moveSelection(Mover gridMover, Mover listMover);
    void moveSelectionDown();
    void moveSelectionNext();
    void moveSelectionUp();
    void moveSelectionPrevious();
    void handleMoveLeft();
    void handleMoveRight();
    void showSkinToneMenu();
    void dismiss();

    // Insertion.
    void insertEmoji(const Emoji& emoji, bool keepOpen);
    void insertEmojiAtIndex(int index);

    // The parts, for the windows that host them and for inspection.
    QTableView* resultsView() const { return results_; }
    EmojiResultsModel* resultsModel() const { return model_; }
    EmojiView* emojiView() const { return delegate_; }
    SearchFieldView* searchField() const { return searchField_; }
    NonKeySearchFieldView* nonKeySearchField() const { return nonKeyField_; }
    QLabel* statusLabel() const { return status_; }
    MenuItemView* menuItemView() const { return menu_; }
    // The results area's top and bottom padding around the scroll area.
    int resultsTopPadding() const;
    int resultsBottomPadding() const;

    QSize sizeHint() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildContent();
    void applyResults(std::vector<const Emoji*> results);
    // Lays out the cells and takes the row height they report.
    void layOutCells();
    void updateLayout();
    void updateSelectedRowFrame();
    void updateStatusLine();
    void scrollToSelection();
    int indexOfSelection() const;
    bool selectedHasVariants() const;
    void openSkinToneMenu();
    void recordRecentlyUsed(const Emoji& emoji);
    void postBackspaces(const std::string& text);
    // Acts on the keys that came while the picker opened, in order, now that its own hot keys
    // and monitors are in place.
    void takeOverHeldKeys();
    // `action` as the key action of the picker it is, in turn with the others.
    std::function<void()> onResults(std::function<void()> action);

    PickerServices services_;
    const Platform& platform_;
    RunningApplication frontmostApp_;
    std::shared_ptr<UIElement> focusedElement_;
    bool isKey_;
    std::optional<std::string> triggerPhrase_;
    bool isGrid_;
    EmojiControlSize controlSize_;
    const PickerSizes& sizes_;

    std::unique_ptr<Subscription> localMonitor_;
    std::unique_ptr<Subscription> globalMonitor_;
    std::string input_;
    std::vector<const Emoji*> filteredEmojis_;
    const Emoji* selectedEmoji_ = nullptr;
    const Emoji* cursorEmoji_ = nullptr;
    std::optional<double> rowHeight_;
    std::optional<Rect> selectedRowFrame_;
    bool isMenuOpen_ = false;
    bool isCmdHeld_ = false;
    bool showCmdShortcuts_ = false;
    std::vector<std::shared_ptr<HotKeyAction>> shortcutActions_;
    bool ignoreNextMouseMoved_ = false;
    bool deletedTriggerPhrase_;
    std::shared_ptr<HeldKeys> heldKeys_;

    // Searches started and the one whose results are shown and scrolled to; the results are
    // those of the query as it stands when the two agree.
    std::uint64_t searchesStarted_ = 0;
    std::uint64_t searchShown_ = 0;
    KeyActionQueue keys_{[this] { return searchShown_ == searchesStarted_; }};
    bool appeared_ = false;
    std::shared_ptr<bool> alive_;

    SearchFieldView* searchField_ = nullptr;
    NonKeySearchFieldView* nonKeyField_ = nullptr;
    QWidget* stack_ = nullptr;
    QWidget* resultsArea_ = nullptr;
    QTableView* results_ = nullptr;
    QScrollBar* scrollIndicator_ = nullptr;
    EmojiResultsModel* model_ = nullptr;
    EmojiView* delegate_ = nullptr;
    QWidget* statusArea_ = nullptr;
    QLabel* status_ = nullptr;
    MenuItemView* menu_ = nullptr;
};

// Makes a MainView for every activation of the picker mode.
class MainViewFactory final : public PickerViewFactory {
  public:
    // The mode is set once it exists (it is made with this factory).
    MainViewFactory(const Platform& platform, SettingsKeys& settings, const Catalogue& catalogue);
    void setMode(Mode* mode) { services_.mode = mode; }
    // For owners that make the settings, the catalogue and the mode after the factory: every
    // view needs them, so attach them before the mode first opens the picker.
    explicit MainViewFactory(const Platform& platform);
    void attach(SettingsKeys& settings, const Catalogue& catalogue, Mode& mode);
    std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) override;
    std::vector<KeyCombination> commandKeys() const override;
    // Draws the emoji of the empty query, then all others, into the glyph cache on the
    // background queue: for the stored size and layout first, then for the others. A moment
    // later it warms up the main thread's first picker in short steps (PickerWarmUp).
    void prewarm() override;
    const PickerServices& services() const { return services_; }

  private:
    PickerServices services_;
};

}  // namespace quillop
