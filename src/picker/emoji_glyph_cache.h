#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;

namespace quillop {

class BackgroundQueue;
class RunLoop;

// Emoji drawn once into images and kept for the process. Laying out an emoji and loading its
// colour glyph (a PNG in the font) costs far more than drawing a finished image, so each emoji is
// drawn once per way of drawing it, display scale and, for glyphs that take the pen's colour,
// colour; the prewarm draws them on the background queue before they are first needed. The
// images are what QPainter::drawText draws, pixel for pixel. Main thread only, except `draw`.
class EmojiGlyphCache {
  public:
    // One way a cell draws its emoji: the emoji font at a pixel size, laid out with `flags`
    // (Qt::AlignmentFlag and Qt::TextFlag values) in a box at the cell's origin. A box width
    // below 0 stands for the text's own advance.
    struct Slot {
        int pixelSize = 0;
        QSize box;
        int flags = 0;
        bool operator==(const Slot&) const = default;
    };

    // One drawn emoji: `image` (null when nothing was drawn) goes `offset` device pixels from the
    // box's origin; `advance` is the text's width in logical pixels for a slot whose box takes
    // it, 0 for a box of its own width.
    struct Glyph {
        QImage image;
        QPoint offset;
        int advance = 0;
        // False when every character comes from the colour font, whose glyphs ignore the pen.
        bool inked = false;
        std::size_t bytes() const { return static_cast<std::size_t>(image.sizeInBytes()); }
    };

    // Ways of drawing and the texts to draw in each of them, in order: text by text, each in
    // every slot, so that a text's colour glyph is loaded once for all of them.
    struct PrewarmPass {
        std::vector<Slot> slotList;
        std::vector<QString> texts;
    };

    static constexpr std::size_t defaultChunkSize = 24;
    static constexpr std::size_t defaultChunksInFlight = 2;

    EmojiGlyphCache();
    ~EmojiGlyphCache();
    EmojiGlyphCache(const EmojiGlyphCache&) = delete;
    EmojiGlyphCache& operator=(const EmojiGlyphCache&) = delete;

    // The colour emoji font at `pixelSize`.
    static QFont emojiFont(int pixelSize);
    // Draws `text` in `slot` with `painter` straight away, in a box at `origin`; `advance` is the
    // text's width, for a slot whose box takes it.
    static void drawText(QPainter& painter, const QPoint& origin, const QString& text,
                         const Slot& slot, int advance, const QColor& ink);
    // Draws `text` in `slot` as drawText draws it at `scale` in `ink`, into an image: from the
    // colour glyph scaled where the text is one (see EmojiColourGlyph), else by drawText itself.
    // Safe on any thread: it uses nothing but its arguments.
    static Glyph draw(const QString& text, const Slot& slot, double scale, const QColor& ink);
    // The same for each of `slotList`, loading the colour glyph once.
    static std::vector<Glyph> draw(const QString& text, const std::vector<Slot>& slotList,
                                   double scale, const QColor& ink);
    // Draws `text` in `slot` by drawText alone, as `draw` does for text that is not one colour
    // glyph: what the colour glyph's scaling has to match.
    static Glyph drawByText(const QString& text, const Slot& slot, double scale, const QColor& ink);

    // The glyph, drawn now on the calling thread when it is not ready yet.
    const Glyph& glyph(const QString& text, const Slot& slot, double scale, const QColor& ink);
    // The glyph when it is ready; null otherwise.
    const Glyph* find(const QString& text, const Slot& slot, double scale, const QColor& ink) const;
    // Puts `glyph` at `origin` (logical coordinates of `painter`) where drawText in a box at that
    // origin would draw. False, having drawn nothing, when the painter's transform could not
    // place the image exactly on device pixels; the caller then draws the text itself.
    static bool paint(QPainter& painter, const QPoint& origin, const Glyph& glyph);

    // Draws every text of every pass, in order, `chunkSize` texts at a time on `background`, at
    // most `chunksInFlight` chunks at once; each chunk's glyphs join the cache in one main-queue
    // block. A background block hands its drawing to a thread of the prewarm's own, which ends
    // after a while and so gives back the font caches Qt keeps per thread. Glyphs that take the
    // pen's colour are drawn in `ink`. A later prewarm replaces an earlier one that is still going;
    // the cache's end stops it.
    void prewarm(RunLoop& mainRunLoop, BackgroundQueue& background, std::vector<PrewarmPass> passes,
                 double scale, const QColor& ink, std::size_t chunkSize = defaultChunkSize,
                 std::size_t chunksInFlight = defaultChunksInFlight);
    // Chunks of the current prewarm that have not joined the cache yet.
    std::size_t prewarmChunksLeft() const;

    std::size_t size() const { return glyphs_.size(); }
    // The bytes of every image held.
    std::size_t bytes() const { return bytes_; }

  private:
    struct Key {
        QString text;
        Slot slot;
        double scale = 1;
        // Transparent for a glyph that ignores the pen.
        QRgb ink = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    struct Prewarm;

    const Glyph& insert(Key key, Glyph glyph);
    void schedule(const std::shared_ptr<Prewarm>& prewarm, std::size_t chunk);
    void arrived(const std::shared_ptr<Prewarm>& prewarm, std::size_t chunk,
                 std::vector<Glyph> glyphs);

    std::unordered_map<Key, Glyph, KeyHash> glyphs_;
    std::size_t bytes_ = 0;
    std::shared_ptr<Prewarm> prewarm_;
};

}  // namespace quillop
