/*
 * Paints the picker's results for a Qt item view, as a grid of emoji cells or a list of rows.
 * EmojiResultsModel lays a flat vector of emoji out row by row over a fixed number of columns.
 * EmojiView, the delegate, maps each index back to its emoji through that model, fills a rounded
 * highlight behind the selected one, and draws the emoji from its glyph cache, falling back to
 * drawText when the cached image cannot land on whole device pixels. List rows also draw a
 * trailing shortcut hint or variant marker and the elided name. prewarmPasses builds the texts and
 * slots the cache draws ahead of time.
 */
#include "picker/emoji_view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/values/settings_keys.h"
#include "catalogue/catalogue.h"
#include "catalogue/emoji_group.h"

namespace quillop {

namespace {

constexpr double cornerRadius = 4;
constexpr double highlightOpacity = 0.7;
constexpr int listHorizontalPadding = 11;
constexpr int emojiTrailingPadding = 6;
constexpr int shortcutSpacing = 4;

QFont fontOfSize(QFont font, double size) {
    font.setPixelSize(static_cast<int>(std::lround(size)));
    return font;
}

// Rounds to the nearest integer, halves away from zero: 12.5 gives 13.
int whole(double size) { return static_cast<int>(std::lround(size)); }

int listVerticalPadding(EmojiControlSize size) { return size == EmojiControlSize::large ? 6 : 4; }

// Centred, and left with vertical centring, on one line: alignments EmojiColourGlyph::place lays
// out itself, so neither falls back to drawText.
constexpr int gridFlags = Qt::AlignCenter | Qt::TextSingleLine;
constexpr int listFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// The height of a list row of `sizes`: the taller of its two fonts' lines, padded.
int listRowHeight(const PickerSizes& sizes, EmojiControlSize controlSize, const QFont& textFont) {
    // The emoji font is taken at the text size because a list row draws its emoji at that size
    // beside the name.
    const int line =
        std::max(QFontMetrics(EmojiGlyphCache::emojiFont(whole(sizes.textFontSize))).height(),
                 QFontMetrics(textFont).height());
    return line + 2 * listVerticalPadding(controlSize);
}

// The variant marker, decoded once for every picker. Main thread only.
const QImage& variantMarker() {
    // Decoded on the first call only; a resource that fails to load leaves a null image, which
    // paintListRow checks before drawing a marker.
    static const QImage marker(":/picker/variant_marker.png");
    return marker;
}

}  // namespace

// Lightness runs from 0 to 255, so a window colour below the midpoint counts as dark.
bool isDarkScheme(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor secondaryLabelColor(const QPalette& palette) {
    return isDarkScheme(palette) ? QColor(255, 255, 255, 140) : QColor(0, 0, 0, 128);
}

// At least one column, so that position, indexOf and rowCount never divide by zero.
EmojiResultsModel::EmojiResultsModel(int columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::max(columns, 1)) {}

void EmojiResultsModel::setEmojis(std::vector<const Emoji*> emojis) {
    beginResetModel();
    emojis_ = std::move(emojis);
    endResetModel();
}

const Emoji* EmojiResultsModel::emojiAt(const QModelIndex& index) const {
    const int at = position(index);
    return at < 0 ? nullptr : emojis_[static_cast<std::size_t>(at)];
}

// Row-major: with 8 columns, row 2 column 3 is position 19. A cell past the last emoji in the
// final row, or an index of another model, gives -1.
int EmojiResultsModel::position(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return -1;
    const long at = static_cast<long>(index.row()) * columns_ + index.column();
    return at < static_cast<long>(emojis_.size()) ? static_cast<int>(at) : -1;
}

QModelIndex EmojiResultsModel::indexOf(int position) const {
    if (position < 0 || position >= static_cast<int>(emojis_.size())) return {};
    return index(position / columns_, position % columns_);
}

// Rounded up: 19 emoji in 8 columns make 3 rows, the last holding 3.
int EmojiResultsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>((emojis_.size() + static_cast<std::size_t>(columns_) - 1) /
                            static_cast<std::size_t>(columns_));
}

int EmojiResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

// The tooltip is given only when there is more than one column; accessible text is given in every
// layout.
QVariant EmojiResultsModel::data(const QModelIndex& index, int role) const {
    const Emoji* emoji = emojiAt(index);
    if (!emoji) return {};
    if (role == Qt::ToolTipRole && columns_ > 1) return QString::fromUtf8(emoji->name);
    if (role == Qt::AccessibleTextRole) return QString::fromUtf8(emoji->name);
    return {};
}

// The glyph cache comes from the inputs when one is given, else the view makes its own; the marker
// is the one decoded image shared by every picker.
EmojiView::EmojiView(Inputs inputs, QObject* parent)
    : QStyledItemDelegate(parent),
      inputs_(std::move(inputs)),
      sizes_(pickerSizes(inputs_.controlSize)),
      glyphs_(inputs_.glyphs ? inputs_.glyphs : std::make_shared<EmojiGlyphCache>()),
      textFont_(fontOfSize(QApplication::font(), sizes_.textFontSize)),
      digitFont_(
          fontOfSize(QFontDatabase::systemFont(QFontDatabase::FixedFont), sizes_.textFontSize)),
      marker_(variantMarker()) {}

// Both painting and prewarmPasses pass values through here, so a value with and without U+FE0F
// shares one cached glyph.
QString EmojiView::drawableText(std::string_view value) {
    QString text = QString::fromUtf8(value);
    text.remove(QChar(0xfe0f));
    return text;
}

// A grid cell's frame is a square of the emoji frame side at the item's left, moved down by the
// grid padding; a list row uses the whole item.
QRect EmojiView::cellFrame(const QRect& itemRect) const {
    if (!inputs_.isGrid) return itemRect;
    const int side = static_cast<int>(sizes_.emojiFrameSide);
    const int padding = static_cast<int>(sizes_.gridCellPadding);
    return {itemRect.left(), itemRect.top() + padding, side, side};
}

// Every item has the same size, whatever its option or index.
QSize EmojiView::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    (void)option;
    (void)index;
    if (inputs_.isGrid) {
        const int side = static_cast<int>(sizes_.emojiFrameSide);
        return {side, side};
    }
    return {static_cast<int>(sizes_.listPanelWidth),
            listRowHeight(sizes_, inputs_.controlSize, textFont_)};
}

// Has to build exactly the Slot that paintGridCell or paintListRow builds, since cache keys
// compare slots whole. A list row's content only narrows horizontally, so its height stays
// listRowHeight; box width -1 makes the glyph take its advance.
EmojiGlyphCache::Slot EmojiView::glyphSlot(EmojiControlSize controlSize, bool isGrid) {
    const PickerSizes& sizes = pickerSizes(controlSize);
    if (isGrid) {
        const int side = whole(sizes.emojiFrameSide);
        return {whole(sizes.emojiFontSize), QSize(side, side), gridFlags};
    }
    const QFont textFont = fontOfSize(QApplication::font(), sizes.textFontSize);
    return {whole(sizes.textFontSize), QSize(-1, listRowHeight(sizes, controlSize, textFont)),
            listFlags};
}

// Texts in the order the empty search shows them, then every other catalogue emoji once; the first
// pass holds only the current slot, the second every other size in both layouts, so 2N-1 slots for
// N sizes.
std::vector<EmojiGlyphCache::PrewarmPass> EmojiView::prewarmPasses(const Catalogue& catalogue,
                                                                   const SettingsKeys& settings) {
    std::vector<QString> texts;
    std::unordered_set<const Emoji*> shown;
    for (const Emoji* emoji : catalogue.search("")) {
        shown.insert(emoji);
        texts.push_back(drawableText(emoji->value));
    }
    for (const Emoji& emoji : catalogue.allEmojis()) {
        if (!shown.contains(&emoji)) texts.push_back(drawableText(emoji.value));
    }
    const EmojiControlSize size = settings.controlSize().get();
    const bool isGrid = settings.isGrid().get();
    std::vector<EmojiGlyphCache::Slot> others;
    // The current layout comes first, so its other sizes are drawn before those of the other
    // layout.
    for (bool grid : {isGrid, !isGrid}) {
        for (EmojiControlSize other : EmojiControlSizes::allCases) {
            if (other != size || grid != isGrid) others.push_back(glyphSlot(other, grid));
        }
    }
    return {{{glyphSlot(size, isGrid)}, texts}, {others, texts}};
}

// Only white or black, which keeps tintedMarker to two cached images.
QColor EmojiView::textColor(bool isSelected) {
    return isSelected || isDarkScheme(QApplication::palette()) ? Qt::white : Qt::black;
}

const EmojiGlyphCache::Glyph& EmojiView::paintEmoji(QPainter& painter, const QPoint& origin,
                                                    const QString& value,
                                                    const EmojiGlyphCache::Slot& slot,
                                                    const QColor& ink) const {
    // The cache keys on this scale, so a window moved to a screen of another ratio draws and keeps
    // a second set.
    const double scale = painter.device()->devicePixelRatio();
    const EmojiGlyphCache::Glyph& glyph = glyphs_->glyph(value, slot, scale, ink);
    // paint refuses a transform that is not a plain scale equal to the glyph's, or a position off
    // whole device pixels; drawText then uses the cached advance.
    if (!EmojiGlyphCache::paint(painter, origin, glyph)) {
        EmojiGlyphCache::drawText(painter, origin, value, slot, glyph.advance, ink);
    }
    return glyph;
}

// True only when at least two skin tones of the emoji's base codepoint group have a variant.
bool EmojiView::hasVariants(const Emoji& emoji) const {
    if (!inputs_.catalogue) return false;
    const auto& groups = inputs_.catalogue->groupsByBaseCodepoint();
    const auto found = groups.find(emoji.baseCodepoint);
    if (found == groups.end()) return false;
    int variants = 0;
    for (SkinTone tone : SkinTones::allCases) {
        if (found->second->variant(tone)) ++variants;
    }
    return variants > 1;
}

void EmojiView::paint(QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const {
    const auto* model = static_cast<const EmojiResultsModel*>(index.model());
    const Emoji* emoji = model->emojiAt(index);
    if (!emoji) return;
    ++painted_;
    const Emoji* selected = inputs_.selectedEmoji ? inputs_.selectedEmoji() : nullptr;
    // Compared by value, not by pointer.
    const bool isSelected = selected && *selected == *emoji;
    // The scheme is the application's: the view's own background is see-through.
    const QPalette palette = QApplication::palette();
    const QColor text = textColor(isSelected);

    // save and restore keep the antialiasing hint, pen and font changes of this cell from reaching
    // the next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect frame = cellFrame(option.rect);
    if (isSelected) {
        QColor accent = palette.color(QPalette::Highlight);
        // The accent is drawn at 70% opacity in a frame with 4-pixel rounded corners.
        accent.setAlphaF(highlightOpacity);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(frame), cornerRadius, cornerRadius);
        painter->fillPath(rounded, accent);
    }
    if (inputs_.isGrid) {
        paintGridCell(*painter, frame, *emoji, text);
    } else {
        const QColor secondary = isSelected ? QColor(Qt::white) : secondaryLabelColor(palette);
        paintListRow(*painter, frame, *emoji, model->position(index), text, secondary);
    }
    painter->restore();
}

void EmojiView::paintGridCell(QPainter& painter, const QRect& frame, const Emoji& emoji,
                              const QColor& text) const {
    paintEmoji(painter, frame.topLeft(), drawableText(emoji.value),
               {whole(sizes_.emojiFontSize), frame.size(), gridFlags}, text);
}

void EmojiView::paintListRow(QPainter& painter, const QRect& rect, const Emoji& emoji, int position,
                             const QColor& text, const QColor& secondary) const {
    // Inset 11 pixels on each side; the height is left whole so the emoji's slot height matches
    // glyphSlot.
    const QRect content = rect.adjusted(listHorizontalPadding, 0, -listHorizontalPadding, 0);
    painter.setPen(text);

    // The list slot's box width is -1, so the glyph carries the emoji's advance, which places the
    // name.
    const int valueWidth =
        paintEmoji(painter, content.topLeft(), drawableText(emoji.value),
                   {whole(sizes_.textFontSize), QSize(-1, content.height()), listFlags}, text)
            .advance;

    // The trailing element, right-aligned: the hint label, else the variant marker.
    int trailingLeft = content.right() + 1;
    // Only the first ten rows get a hint.
    const bool showHint = inputs_.showCmdShortcuts && inputs_.showCmdShortcuts() && position < 10;
    if (showHint) {
        const QString command = QStringLiteral("\u2318");
        const QString digit = QString::number(shortcutDigit(position));
        const int digitWidth = QFontMetrics(digitFont_).horizontalAdvance(digit);
        const int commandWidth = QFontMetrics(textFont_).horizontalAdvance(command);
        // The hint is laid out leftwards from the content's right edge: the digit's width, 4
        // pixels of spacing and the command sign's width.
        trailingLeft -= digitWidth + shortcutSpacing + commandWidth;
        painter.setPen(secondary);
        painter.setFont(textFont_);
        painter.drawText(QRect(trailingLeft, content.top(), commandWidth, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, command);
        painter.setFont(digitFont_);
        painter.drawText(QRect(trailingLeft + commandWidth + shortcutSpacing, content.top(),
                               digitWidth, content.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, digit);
    } else if (hasVariants(emoji) && !marker_.isNull()) {
        // The marker is 80% of the text size, rounded, and centred vertically in the row.
        const int side = static_cast<int>(std::lround(sizes_.textFontSize * 0.8));
        trailingLeft -= side;
        painter.drawImage(QPoint(trailingLeft, content.top() + (content.height() - side) / 2),
                          tintedMarker(side, text));
    }

    // The name starts 6 pixels after the emoji; its width drops to 0 rather than going negative
    // when the trailing element reaches it.
    const int nameLeft = content.left() + valueWidth + emojiTrailingPadding;
    const QRect nameRect(nameLeft, content.top(), std::max(0, trailingLeft - nameLeft),
                         content.height());
    painter.setPen(text);
    painter.setFont(textFont_);
    const QString name = QFontMetrics(textFont_).elidedText(QString::fromUtf8(emoji.name),
                                                            Qt::ElideRight, nameRect.width());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
}

const QImage& EmojiView::tintedMarker(int side, const QColor& color) const {
    // One tinted copy per colour for the life of the view, made at the first call's side; that
    // side comes from sizes_, so it is the same on every call. SourceIn keeps the marker's alpha
    // and replaces its colour.
    QImage& tinted = color == Qt::white ? whiteMarker_ : blackMarker_;
    if (tinted.isNull()) {
        tinted = marker_.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), color);
    }
    return tinted;
}

}  // namespace quillop
