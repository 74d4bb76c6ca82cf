/*
 * Checks that EmojiGlyphCache draws each text into an image that pastes back to exactly the pixels
 * of drawing the text directly. This is tested across colour and fallback fonts, grid and list
 * slots, device scales and backgrounds. It also checks that only text taking the pen's colour is
 * kept once per colour. Prewarm tests step a ManualQueue for background work and a VirtualRunLoop
 * for the main thread. They check that drawn chunks join the cache only on the main loop, in order
 * and a given number at a time, and that destroying the cache or starting a later prewarm ends
 * earlier work. The last test checks EmojiView's prewarm plan against the catalogue's empty-query
 * order.
 */
#include "picker/emoji_glyph_cache.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <filesystem>
#include <set>

#include "app/values/settings_keys.h"
#include "picker/emoji_colour_glyph.h"
#include "picker/emoji_view.h"
#include "picker_view_environment.h"
#include "platform/background_queue.h"
#include "platform/virtual_run_loop.h"
#include "qt_application.h"

namespace quillop {
namespace {

using Slot = EmojiGlyphCache::Slot;

// Grid cells centre the text in the box; list rows align it left and centre it vertically.
constexpr int gridFlags = Qt::AlignCenter | Qt::TextSingleLine;
constexpr int listFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

struct DrawCase {
    const char* name;
    // The raw emoji text, passed through EmojiView::drawableText before drawing.
    const char* value;
    Slot slot;
    double scale;
    QColor ink;
    QColor background;
    // Drawn from the colour glyph's one decoded image, scaled; else by drawText itself.
    bool scaled;
};

// A plain face, a flag, a keycap, a ZWJ family, a skin tone, and text that the colour font does
// not have (drawn in the pen's colour by a fallback font), in grid and list cells, at one, one and
// a half and two device pixels per point, over the selection highlight and over nothing. 13 pixels
// is no whole fraction of the strike's 128: Qt truncates the scale factor.
const DrawCase drawCases[] = {
    {"face", "😀", {24, {30, 30}, gridFlags}, 1, Qt::black, Qt::transparent, true},
    {"flag", "🇫🇷", {24, {30, 30}, gridFlags}, 1, Qt::white, QColor(48, 140, 198, 178), true},
    {"keycap", "#️⃣", {18, {28, 28}, gridFlags}, 2, Qt::black, Qt::transparent, true},
    {"family",
     "👨‍👩‍👧‍👦",
     {28, {35, 35}, gridFlags},
     1,
     Qt::black,
     Qt::white,
     true},
    {"skinTone", "👋🏽", {14, {-1, 25}, listFlags}, 1, Qt::black, Qt::transparent, true},
    {"skinToneSelected",
     "👋🏽",
     {16, {-1, 29}, listFlags},
     2,
     Qt::white,
     QColor(48, 140, 198, 178),
     true},
    {"smallList", "🫶🏿", {13, {-1, 24}, listFlags}, 1.5, Qt::black, Qt::transparent, true},
    {"smallGridFlag",
     "🏴‍☠️",
     {18, {28, 28}, gridFlags},
     1.5,
     Qt::black,
     Qt::transparent,
     true},
    {"fallbackText", "Ab", {14, {-1, 25}, listFlags}, 1, Qt::white, Qt::black, false},
};

// 48 by 44 points at the given scale, e.g. 72 by 66 device pixels at 1.5. The background fill
// makes the comparison cover blending over a coloured cell as well.
QImage canvas(double scale, const QColor& background) {
    QImage image(QSize(48, 44) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    return image;
}

class EmojiGlyphCacheDrawTest : public ::testing::TestWithParam<DrawCase> {
  protected:
    void SetUp() override { testing::ensureQApplication(); }
};

TEST_P(EmojiGlyphCacheDrawTest, PaintsTheSamePixelsAsDrawingTheTextDirectly) {
    const DrawCase& c = GetParam();
    const QString text = EmojiView::drawableText(c.value);
    // Odd offsets: the cell's place in the view must not change the picture. At one and a half
    // device pixels per point, even ones fall on whole device pixels.
    const QPoint origin = c.scale == std::floor(c.scale) ? QPoint(5, 3) : QPoint(6, 4);
    EmojiGlyphCache cache;
    // The glyph is drawn once here, and its advance also feeds the direct drawText call, so both
    // place the text alike.
    const EmojiGlyphCache::Glyph& glyph = cache.glyph(text, c.slot, c.scale, c.ink);

    QImage direct = canvas(c.scale, c.background);
    {
        QPainter painter(&direct);
        painter.setRenderHint(QPainter::Antialiasing);
        EmojiGlyphCache::drawText(painter, origin, text, c.slot, glyph.advance, c.ink);
    }
    QImage cached = canvas(c.scale, c.background);
    {
        QPainter painter(&cached);
        painter.setRenderHint(QPainter::Antialiasing);
        // paint() returns false when it cannot put the image on whole device pixels; the origin
        // chosen above must allow it.
        ASSERT_TRUE(EmojiGlyphCache::paint(painter, origin, glyph));
    }
    EXPECT_FALSE(glyph.image.isNull());
    const std::optional<EmojiColourGlyph> colour = EmojiColourGlyph::load(text);
    // Every row except fallbackText expects the colour glyph path; fallbackText has no colour
    // glyph and goes through drawText.
    EXPECT_EQ(colour && colour->place(c.slot, c.scale), c.scaled);
    // Exact pixel equality, with no tolerance.
    EXPECT_EQ(direct, cached);
    // The same pixels, place and advance as drawing the text into an image by drawText alone.
    const EmojiGlyphCache::Glyph byText = EmojiGlyphCache::drawByText(text, c.slot, c.scale, c.ink);
    EXPECT_EQ(glyph.image, byText.image);
    EXPECT_EQ(glyph.offset, byText.offset);
    EXPECT_EQ(glyph.advance, byText.advance);
    // The same glyph again, not a second drawing.
    EXPECT_EQ(&cache.glyph(text, c.slot, c.scale, c.ink), &glyph);
}

INSTANTIATE_TEST_SUITE_P(Emoji, EmojiGlyphCacheDrawTest, ::testing::ValuesIn(drawCases),
                         [](const auto& info) { return std::string(info.param.name); });

class EmojiGlyphCacheTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::ensureQApplication(); }
};

TEST_F(EmojiGlyphCacheTest, KeepsOneGlyphPerColourOnlyForTextThatTakesThePensColour) {
    EmojiGlyphCache cache;
    const Slot slot{14, {-1, 25}, listFlags};
    const auto& blackFace = cache.glyph("😀", slot, 1, Qt::black);
    EXPECT_FALSE(blackFace.inked);
    // A colour emoji ignores the pen, so white reuses the black glyph. Plain text is drawn in the
    // pen colour and keyed by it, so the cache ends with three glyphs.
    EXPECT_EQ(&cache.glyph("😀", slot, 1, Qt::white), &blackFace);

    const auto& blackText = cache.glyph("Ab", slot, 1, Qt::black);
    const auto& whiteText = cache.glyph("Ab", slot, 1, Qt::white);
    EXPECT_TRUE(blackText.inked);
    EXPECT_NE(&blackText, &whiteText);
    EXPECT_NE(blackText.image, whiteText.image);
    EXPECT_EQ(cache.size(), 3u);
}

TEST_F(EmojiGlyphCacheTest, RefusesToPlaceAGlyphOffTheDevicePixelsAndLeavesTheDrawingToTheCaller) {
    EmojiGlyphCache cache;
    const auto& glyph = cache.glyph("😀", {24, {30, 30}, gridFlags}, 1, Qt::black);
    QImage image = canvas(1, Qt::transparent);
    QPainter painter(&image);
    // A half-pixel translation and, below, a doubled scale both take the glyph off whole device
    // pixels, so paint() declines.
    painter.translate(0.5, 0);
    EXPECT_FALSE(EmojiGlyphCache::paint(painter, {}, glyph));
    painter.resetTransform();
    painter.scale(2, 2);
    EXPECT_FALSE(EmojiGlyphCache::paint(painter, {}, glyph));
}

// The prewarm on the drained background queue and the virtual main run loop.
class EmojiGlyphPrewarmTest : public ::testing::Test {
  protected:
    void SetUp() override { testing::ensureQApplication(); }
    const Slot grid{24, {30, 30}, gridFlags};
    const Slot list{14, {-1, 25}, listFlags};
    // Five grid texts and two list texts: seven glyphs in all.
    std::vector<EmojiGlyphCache::PrewarmPass> passes() const {
        return {{{grid}, {"😀", "🇫🇷", "👋🏽", "👨‍👩‍👧‍👦", "🎉"}},
                {{list}, {"😀", "🎉"}}};
    }
    // Labels, in pass order, each text already cached at scale 1 in black under its pass's first
    // slot.
    std::vector<std::string> ready(const EmojiGlyphCache& cache) const {
        std::vector<std::string> found;
        for (const auto& pass : passes()) {
            for (const QString& text : pass.texts) {
                if (cache.find(text, pass.slotList.front(), 1, Qt::black)) {
                    found.push_back((pass.slotList.front() == grid ? "grid " : "list ") +
                                    text.toStdString());
                }
            }
        }
        return found;
    }

    // Runs the background and the main queue until neither has work.
    void settle() {
        // Each call returns how much work it ran. A joined chunk can queue the next one, so the
        // loop stops only after a round in which both ran nothing.
        while (background.drain() + runLoop.runUntilIdle() > 0) {
        }
    }

    VirtualRunLoop runLoop;
    ManualQueue background;
};

TEST_F(EmojiGlyphPrewarmTest, DrawsInOrderAChunkAtATimeOffTheMainThreadAndJoinsOnIt) {
    EmojiGlyphCache cache;
    // Two texts per chunk over seven glyphs makes four chunks, and chunks cross pass boundaries:
    // the third holds grid 🎉 and list 😀. One chunk is queued at a time.
    cache.prewarm(runLoop, background, passes(), 1, Qt::black, 2, 1);
    EXPECT_EQ(background.pendingCount(), 1u);
    EXPECT_EQ(cache.prewarmChunksLeft(), 4u);

    const std::vector<std::vector<std::string>> steps = {
        {"grid 😀", "grid 🇫🇷"},
        {"grid 😀", "grid 🇫🇷", "grid 👋🏽", "grid 👨‍👩‍👧‍👦"},
        {"grid 😀", "grid 🇫🇷", "grid 👋🏽", "grid 👨‍👩‍👧‍👦", "grid 🎉",
         "list 😀"},
        {"grid 😀", "grid 🇫🇷", "grid 👋🏽", "grid 👨‍👩‍👧‍👦", "grid 🎉", "list 😀",
         "list 🎉"},
    };
    for (std::size_t step = 0; step < steps.size(); ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(background.runNext());
        // Drawn, but nothing joins the cache off the main thread.
        EXPECT_EQ(ready(cache).size(), step == 0 ? 0 : steps[step - 1].size());
        EXPECT_EQ(background.pendingCount(), 0u);
        EXPECT_EQ(runLoop.runUntilIdle(), 1u);
        EXPECT_EQ(ready(cache), steps[step]);
        EXPECT_EQ(background.pendingCount(), step + 1 < steps.size() ? 1u : 0u);
    }
    EXPECT_EQ(cache.prewarmChunksLeft(), 0u);
    // Seven glyphs: five grid texts plus two list texts.
    EXPECT_EQ(cache.size(), 7u);
}

TEST_F(EmojiGlyphPrewarmTest, DrawsEachTextInEverySlotOfItsPassAsDrawingItAloneWould) {
    EmojiGlyphCache cache;
    const Slot large{28, {35, 35}, gridFlags};
    // One pass with three slots, so each of the two texts is drawn for every slot (six glyphs) at
    // scale 2, one text per chunk.
    cache.prewarm(runLoop, background, {{{grid, list, large}, {"🇫🇷", "👋🏽"}}}, 2, Qt::black, 1,
                  1);
    settle();
    EXPECT_EQ(cache.size(), 6u);
    for (const char* text : {"🇫🇷", "👋🏽"}) {
        for (const Slot& slot : {grid, list, large}) {
            SCOPED_TRACE(std::string(text) + " " + std::to_string(slot.pixelSize));
            const EmojiGlyphCache::Glyph* ready = cache.find(text, slot, 2, Qt::black);
            ASSERT_NE(ready, nullptr);
            // Drawing alone must give the same image, offset and advance as the prewarm's copy.
            const EmojiGlyphCache::Glyph alone = EmojiGlyphCache::draw(text, slot, 2, Qt::black);
            EXPECT_EQ(ready->image, alone.image);
            EXPECT_EQ(ready->offset, alone.offset);
            EXPECT_EQ(ready->advance, alone.advance);
        }
    }
}

TEST_F(EmojiGlyphPrewarmTest, KeepsTheGivenNumberOfChunksGoingAtOnce) {
    EmojiGlyphCache cache;
    // Three texts per chunk gives three chunks, and two run at once.
    cache.prewarm(runLoop, background, passes(), 1, Qt::black, 3, 2);
    EXPECT_EQ(background.pendingCount(), 2u);
    // The second chunk finishes first; its glyphs join, and the third chunk starts.
    ASSERT_TRUE(background.runLast());
    runLoop.runUntilIdle();
    EXPECT_EQ(ready(cache),
              (std::vector<std::string>{"grid 👨‍👩‍👧‍👦", "grid 🎉", "list 😀"}));
    // The third chunk is now queued beside the first, still two at a time.
    EXPECT_EQ(background.pendingCount(), 2u);
    settle();
    EXPECT_EQ(ready(cache).size(), 7u);
    EXPECT_EQ(background.pendingCount(), 0u);
}

TEST_F(EmojiGlyphPrewarmTest, KeepsAGlyphAlreadyDrawnAndStopsWithTheCache) {
    auto cache = std::make_unique<EmojiGlyphCache>();
    const auto* drawn = &cache->glyph("😀", grid, 1, Qt::black);
    cache->prewarm(runLoop, background, passes(), 1, Qt::black, 2, 1);
    settle();
    EXPECT_EQ(cache->size(), 7u);
    // A glyph drawn before the prewarm keeps its address and is not replaced.
    EXPECT_EQ(cache->find("😀", grid, 1, Qt::black), drawn);

    // A second prewarm at scale 2. Its first chunk is drawn, but the cache is destroyed before the
    // main loop joins it. The posted join still runs once yet queues nothing more.
    cache->prewarm(runLoop, background, passes(), 2, Qt::black, 2, 1);
    ASSERT_TRUE(background.runNext());
    cache.reset();
    EXPECT_EQ(runLoop.runUntilIdle(), 1u);
    EXPECT_EQ(background.pendingCount(), 0u);
}

// The threads of this process.
std::size_t threadCount() {
    // Each entry under /proc/self/task is one thread of the process.
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

TEST_F(EmojiGlyphPrewarmTest, DrawsOnThreadsOfItsOwnThatEndWithTheLastGlyph) {
    EmojiGlyphCache cache;
    const std::size_t before = threadCount();
    cache.prewarm(runLoop, background, passes(), 1, Qt::black, 2, 2);
    ASSERT_TRUE(background.runNext());
    ASSERT_TRUE(background.runNext());
    // The thread that drew them waits for the next chunks.
    EXPECT_GT(threadCount(), before);
    settle();
    EXPECT_EQ(ready(cache).size(), 7u);
    // Once the last chunk has joined, the prewarm's thread has ended and the count is back where
    // it started.
    EXPECT_EQ(threadCount(), before);
}

TEST_F(EmojiGlyphPrewarmTest, ALaterPrewarmReplacesOneStillGoing) {
    EmojiGlyphCache cache;
    cache.prewarm(runLoop, background, passes(), 1, Qt::black, 2, 1);
    // The second prewarm replaces the first before any chunk runs, so only its single glyph is
    // drawn.
    cache.prewarm(runLoop, background, {{{list}, {"🎉"}}}, 1, Qt::black, 2, 1);
    settle();
    EXPECT_EQ(ready(cache), (std::vector<std::string>{"list 🎉"}));
}

class EmojiViewPrewarmTest : public ::testing::Test {
  protected:
    testing::PickerViewEnvironment env;
};

TEST_F(EmojiViewPrewarmTest, PlansTheEmptyQueryFirstThenEveryEmojiForTheStoredSlotThenTheOthers) {
    env.settings.controlSize().set(EmojiControlSize::large);
    env.settings.isGrid().set(true);
    const auto& groups = env.catalogue.emojiGroups();
    env.settings.recentlyUsedGroupBaseCodepoints().set(
        {std::string(groups[5].standard().baseCodepoint),
         std::string(groups[2].standard().baseCodepoint)});

    // The stored large grid slot gets the first pass alone. The second pass draws the same texts
    // for the five other slots, making six distinct sizes in all.
    const auto passes = EmojiView::prewarmPasses(env.catalogue, env.settings);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].slotList,
              std::vector<Slot>{EmojiView::glyphSlot(EmojiControlSize::large, true)});
    EXPECT_EQ(passes[1].slotList.size(), 5u);
    std::set<std::pair<int, int>> distinct;
    for (const auto& pass : passes) {
        for (const Slot& slot : pass.slotList) distinct.emplace(slot.pixelSize, slot.box.width());
        EXPECT_EQ(pass.texts, passes[0].texts);
    }
    EXPECT_EQ(distinct.size(), 6u);

    const auto empty = env.catalogue.search("");
    const auto& texts = passes[0].texts;
    ASSERT_EQ(texts.size(), env.catalogue.allEmojis().size());
    // Recent groups lead, last stored first: groups[2] then groups[5].
    EXPECT_EQ(texts[0], EmojiView::drawableText(groups[2].standard().value));
    EXPECT_EQ(texts[1], EmojiView::drawableText(groups[5].standard().value));
    // The first texts follow the empty query's order exactly; the rest cover the remaining emojis,
    // so the total equals every emoji in the catalogue.
    for (std::size_t at = 0; at < empty.size(); ++at) {
        ASSERT_EQ(texts[at], EmojiView::drawableText(empty[at]->value)) << at;
    }
}

}  // namespace
}  // namespace quillop
