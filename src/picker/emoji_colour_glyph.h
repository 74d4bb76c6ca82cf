#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <optional>

#include "picker/emoji_glyph_cache.h"

namespace quillop {

// An emoji that the colour font draws as one glyph of its bitmap strike: the strike's image,
// decoded once, and the metrics that place it. Qt keeps no glyph cache for a colour bitmap font,
// so every drawText decodes the glyph's PNG again, about four times; scaling this one image
// instead gives, pixel for pixel, what drawText draws at any size and device scale: the same
// image scaled the same way, put where Qt's layout and glyph cache put it. Safe on any thread:
// it uses nothing but its own data and the calling thread's fonts.
class EmojiColourGlyph {
  public:
    // What drawText draws in a box at the origin: `image` goes `offset` device pixels from the
    // box's origin, clipped to the box; `advance` is the text's width in logical pixels.
    struct Placed {
        QImage image;
        QPoint offset;
        int advance = 0;
    };

    // Empty when the text is not exactly one glyph of the colour font (a fallback font's
    // characters, a sequence the font has no ligature for) or the font has not one bitmap
    // strike.
    static std::optional<EmojiColourGlyph> load(const QString& text);

    // Empty for a slot whose alignment this does not lay out (anything but left or centred
    // horizontally and centred vertically, on one line); drawText then has to draw it.
    std::optional<Placed> place(const EmojiGlyphCache::Slot& slot, double scale) const;

  private:
    // The colour font's bitmap strike: its height (the pixel size at which Qt draws its images
    // unscaled) and line metrics, in pixels.
    struct Strike {
        int height = 0;
        int ascent = 0;
        int descent = 0;
    };
    static const std::optional<Strike>& strike();

    Strike strike_;
    QImage image_;
    // The glyph's metrics at the strike, in pixels: its advance and the bitmap's left and top
    // bearings from the pen position on the baseline.
    int advance_ = 0;
    int left_ = 0;
    int top_ = 0;
};

}  // namespace quillop
