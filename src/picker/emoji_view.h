#pragma once

#include <QAbstractTableModel>
#include <QImage>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/values/emoji_control_size.h"
#include "catalogue/emoji.h"
#include "picker/emoji_glyph_cache.h"
#include "picker/picker_sizes.h"

namespace quillop {

class Catalogue;
class SettingsKeys;

// The picker's results as an item model: one column of rows in list mode, `columns` columns of
// cells in grid mode, filled row by row. Item views over it build nothing per emoji.
class EmojiResultsModel final : public QAbstractTableModel {
  public:
    explicit EmojiResultsModel(int columns, QObject* parent = nullptr);

    void setEmojis(std::vector<const Emoji*> emojis);
    const std::vector<const Emoji*>& emojis() const { return emojis_; }

    // The emoji of a cell; null for the empty cells after the last one.
    const Emoji* emojiAt(const QModelIndex& index) const;
    // The position in the results of a cell, from 0; -1 for an empty cell.
    int position(const QModelIndex& index) const;
    QModelIndex indexOf(int position) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The tooltip of a grid cell is the emoji's name.
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    int columns_;
    std::vector<const Emoji*> emojis_;
};

// One emoji of the results: a square cell in grid mode, a row with the emoji's name in list mode.
// It paints the selection highlight, the Command-digit hints and the skin-tone variant marker.
// Emoji are drawn in colour, every sequence as one glyph, from the images of a glyph cache.
class EmojiView final : public QStyledItemDelegate {
  public:
    struct Inputs {
        EmojiControlSize controlSize = EmojiControlSize::regular;
        bool isGrid = false;
        const Catalogue* catalogue = nullptr;  // for the variant marker
        std::function<const Emoji*()> selectedEmoji;
        std::function<bool()> showCmdShortcuts;
        // Shared by the pickers of a process; null gives the cell a cache of its own.
        std::shared_ptr<EmojiGlyphCache> glyphs;
    };
    EmojiView(Inputs inputs, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The cell's own size: the square frame of a grid cell, the padded row of a list.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The frame a cell occupies within its item rectangle (a grid cell sits between its
    // paddings at the column's leading edge).
    QRect cellFrame(const QRect& itemRect) const;

    // Cells painted since the view was made: only the visible ones cost anything.
    std::size_t paintedCells() const { return painted_; }

    // The text drawn for an emoji: without U+FE0F, which would split the sequence into pieces.
    static QString drawableText(std::string_view value);
    // How the cells of `controlSize` in a list or a grid draw their emoji. Main thread only.
    static EmojiGlyphCache::Slot glyphSlot(EmojiControlSize controlSize, bool isGrid);
    // What the prewarm draws, most needed first: the empty query's emoji, then every other one,
    // for the stored size and layout, then for every other size and layout at once. Main thread
    // only.
    static std::vector<EmojiGlyphCache::PrewarmPass> prewarmPasses(const Catalogue& catalogue,
                                                                   const SettingsKeys& settings);
    // The text colour of a cell in the application's colour scheme. Main thread only.
    static QColor textColor(bool isSelected);
    // The hint label's digit of the cell at `index`: 1 to 9, then 0.
    static int shortcutDigit(int index) { return index == 9 ? 0 : index + 1; }

  private:
    void paintGridCell(QPainter& painter, const QRect& frame, const Emoji& emoji,
                       const QColor& text) const;
    void paintListRow(QPainter& painter, const QRect& rect, const Emoji& emoji, int position,
                      const QColor& text, const QColor& secondary) const;
    // The emoji's glyph in `slot` at `origin`, in `ink` where the glyph takes the pen's colour.
    const EmojiGlyphCache::Glyph& paintEmoji(QPainter& painter, const QPoint& origin,
                                             const QString& value,
                                             const EmojiGlyphCache::Slot& slot,
                                             const QColor& ink) const;
    bool hasVariants(const Emoji& emoji) const;
    // The marker in the text colour (white or black), made once per colour.
    const QImage& tintedMarker(int side, const QColor& color) const;

    Inputs inputs_;
    const PickerSizes& sizes_;
    std::shared_ptr<EmojiGlyphCache> glyphs_;
    QFont textFont_;
    QFont digitFont_;
    QImage marker_;
    mutable QImage whiteMarker_;
    mutable QImage blackMarker_;
    mutable std::size_t painted_ = 0;
};

// The colours of the picker: a dark or a light scheme after the palette's window colour.
bool isDarkScheme(const QPalette& palette);
QColor secondaryLabelColor(const QPalette& palette);

}  // namespace quillop
