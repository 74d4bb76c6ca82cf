#include "picker/emoji_colour_glyph.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QRawFont>
#include <QRect>
#include <QTextLayout>
#include <QTransform>
#include <cmath>

namespace quillop {

namespace {

// A length in Qt's 26.6 fixed point, made as QFixed::fromReal makes it: truncated.
int fixed(double value) { return static_cast<int>(value * 64); }

// The whole pixels of a 26.6 length, as QFixed's floor (arithmetic shift) and round give them.
int floorOf(int fixedValue) { return fixedValue >> 6; }
int roundOf(int fixedValue) { return (fixedValue + 32) >> 6; }

std::optional<int> whole(double value) {
    if (value != std::floor(value)) return {};
    return static_cast<int>(value);
}

}  // namespace

const std::optional<EmojiColourGlyph::Strike>& EmojiColourGlyph::strike() {
    // The strike's line metrics are those of the first bitmap-size record of the colour bitmap
    // location table: ascender and descender, signed bytes at its offsets 16 and 17, the height
    // their distance (FreeType's reading). Qt picks among several strikes by size, so only a
    // font with one is scaled here; and only where Qt's own metrics at that height agree.
    static const std::optional<Strike> found = []() -> std::optional<Strike> {
        const QRawFont probe = QRawFont::fromFont(EmojiGlyphCache::emojiFont(16));
        if (!probe.isValid() || probe.familyName() != EmojiGlyphCache::emojiFont(16).family())
            return {};
        const QByteArray table = probe.fontTable("CBLC");
        constexpr int firstSize = 8, recordSize = 48;
        if (table.size() < firstSize + recordSize) return {};
        const auto byte = [&](int at) { return static_cast<unsigned char>(table[at]); };
        const unsigned sizes = byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
        if (sizes != 1) return {};
        Strike strike;
        strike.ascent = static_cast<signed char>(table[firstSize + 16]);
        strike.descent = std::abs(static_cast<signed char>(table[firstSize + 17]));
        strike.height = strike.ascent + strike.descent;
        if (strike.ascent <= 0 || strike.height <= 0) return {};
        const QRawFont atHeight = QRawFont::fromFont(EmojiGlyphCache::emojiFont(strike.height));
        if (atHeight.ascent() != strike.ascent || atHeight.descent() != strike.descent) return {};
        return strike;
    }();
    return found;
}

std::optional<EmojiColourGlyph> EmojiColourGlyph::load(const QString& text) {
    const std::optional<Strike>& found = strike();
    if (!found || text.isEmpty()) return {};
    const QFont font = EmojiGlyphCache::emojiFont(found->height);
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1) return {};
    const QRawFont raw = runs.front().rawFont();
    if (raw.familyName() != font.family() || raw.pixelSize() != found->height) return {};
    const quint32 index = runs.front().glyphIndexes().front();

    EmojiColourGlyph glyph;
    glyph.strike_ = *found;
    glyph.image_ = raw.alphaMapForGlyph(index);
    if (glyph.image_.isNull() || glyph.image_.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    const QRectF bounds = raw.boundingRect(index);
    const std::optional<int> advance = whole(line.naturalTextWidth());
    const std::optional<int> left = whole(bounds.x());
    const std::optional<int> top = whole(-bounds.y());
    // At the strike's own height every metric of a bitmap glyph is whole pixels.
    if (!advance || !left || !top) return {};
    glyph.advance_ = *advance;
    glyph.left_ = *left;
    glyph.top_ = *top;
    return glyph;
}

std::optional<EmojiColourGlyph::Placed> EmojiColourGlyph::place(const EmojiGlyphCache::Slot& slot,
                                                                double scale) const {
    // Qt::AlignBaseline, in the vertical mask, has the value of Qt::TextSingleLine.
    const int verticalMask = Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter;
    const int horizontal = slot.flags & Qt::AlignHorizontal_Mask;
    const int vertical = slot.flags & verticalMask;
    const int others = slot.flags & ~(Qt::AlignHorizontal_Mask | verticalMask);
    if ((horizontal != Qt::AlignLeft && horizontal != Qt::AlignHCenter) ||
        vertical != Qt::AlignVCenter || others != Qt::TextSingleLine || scale <= 0) {
        return {};
    }
    // Qt scales a bitmap strike by the pixel size over the strike's height, a 26.6 factor.
    const double factor = fixed(static_cast<double>(slot.pixelSize) / strike_.height) / 64.0;
    const double advance = advance_ * factor;
    Placed placed;
    placed.advance = static_cast<int>(std::lround(advance));
    const QSize box(slot.box.width() < 0 ? placed.advance : slot.box.width(), slot.box.height());
    if (box.isEmpty() || factor <= 0) return placed;

    // drawText's layout: the line centred in the box, its baseline an ascent below its top.
    const double lineHeight = (strike_.ascent + strike_.descent) * factor;
    const double x = horizontal == Qt::AlignHCenter ? (box.width() - advance) / 2 : 0;
    const double baseline = (box.height() - lineHeight) / 2 + strike_.ascent * factor;
    // The raster engine floors the pen's device x and rounds its y; the glyph cache places the
    // scaled bitmap by its bearings, truncated to 26.6 and then to whole pixels.
    const int penX = floorOf(fixed(x * scale));
    const int penY = roundOf(fixed(baseline * scale));
    const int bearingX = floorOf(fixed(left_ * factor * scale));
    const int bearingY = -floorOf(fixed(-top_ * factor * scale));
    const QPoint at(penX + bearingX, penY - bearingY);

    const QImage scaled = image_.transformed(
        QTransform::fromScale(scale, scale).scale(factor, factor), Qt::SmoothTransformation);
    QRect canvas(0, 0, static_cast<int>(std::ceil(box.width() * scale)),
                 static_cast<int>(std::ceil(box.height() * scale)));
    // drawText clips to the box, mapped to device pixels by rounding, where the line's bounds
    // leave it.
    const double top = baseline - strike_.ascent * factor;
    if (x < 0 || top < 0 || x + advance > box.width() || top + lineHeight > box.height()) {
        canvas &= QRect(0, 0, static_cast<int>(std::lround(box.width() * scale)),
                        static_cast<int>(std::lround(box.height() * scale)));
    }
    const QRect visible = canvas.intersected(QRect(at, scaled.size()));
    if (visible.isEmpty()) return placed;
    placed.image = scaled.copy(visible.translated(-at));
    placed.offset = visible.topLeft();
    return placed;
}

}  // namespace quillop
