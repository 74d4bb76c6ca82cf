#include "picker/emoji_glyph_cache.h"

#include <QFont>
#include <QFontMetrics>
#include <QHashFunctions>
#include <QPainter>
#include <QRawFont>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "picker/emoji_colour_glyph.h"
#include "platform/background_queue.h"
#include "platform/run_loop.h"

namespace quillop {

namespace {

constexpr const char* emojiFamily = "Noto Color Emoji";

// Whether the colour font itself has every character: only then is no glyph a fallback font's,
// drawn in the pen's colour.
bool colourFontHasAll(const QFont& font, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return false;
    const QList<uint> scalars = text.toUcs4();
    return std::all_of(scalars.begin(), scalars.end(),
                       [&](uint scalar) { return raw.supportsCharacter(scalar); });
}

// The smallest rectangle holding every pixel that is not fully transparent; empty for none.
QRect inkedBounds(const QImage& image) {
    int top = image.height(), bottom = -1, left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && row[first] == 0) ++first;
        if (first == image.width()) continue;
        int last = image.width() - 1;
        while (row[last] == 0) --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (bottom < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QSize boxOf(const EmojiGlyphCache::Slot& slot, int advance) {
    return {slot.box.width() < 0 ? advance : slot.box.width(), slot.box.height()};
}

// Glyphs one drawing thread draws before it ends.
constexpr std::size_t glyphsPerDrawingThread = 1024;

// A thread that draws the glyphs of a prewarm, one job at a time, and ends after
// glyphsPerDrawingThread glyphs; the next job starts a new one. Qt keeps every font engine a
// thread used, with an atlas of every glyph drawn through it, until that thread ends: on a
// thread that lived as long as the process those atlases would hold a second copy of every
// emoji. Safe on any thread.
class DrawingLane {
  public:
    DrawingLane() = default;
    DrawingLane(const DrawingLane&) = delete;
    DrawingLane& operator=(const DrawingLane&) = delete;
    ~DrawingLane() { endThread(); }

    // False, having run nothing, when another caller is using the lane.
    bool tryRun(std::size_t glyphs, const std::function<void()>& job) {
        std::unique_lock serial(serial_, std::try_to_lock);
        if (!serial) return false;
        runLocked(glyphs, job);
        return true;
    }
    // Runs `job`, which draws `glyphs` glyphs, on the lane's thread and waits for it.
    void run(std::size_t glyphs, const std::function<void()>& job) {
        std::lock_guard serial(serial_);
        runLocked(glyphs, job);
    }
    // Ends the thread, once the job of another caller is done.
    void end() {
        std::lock_guard serial(serial_);
        endThread();
    }

  private:
    void runLocked(std::size_t glyphs, const std::function<void()>& job) {
        if (drawn_ >= glyphsPerDrawingThread) endThread();
        if (!thread_.joinable()) {
            drawn_ = 0;
            ending_ = false;
            thread_ = std::thread([this] { loop(); });
        }
        std::unique_lock lock(mutex_);
        job_ = &job;
        wake_.notify_all();
        done_.wait(lock, [&] { return job_ == nullptr; });
        drawn_ += glyphs;
    }
    void endThread() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void loop() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return ending_ || job_; });
            if (!job_) return;
            const std::function<void()>& job = *job_;
            lock.unlock();
            job();
            lock.lock();
            job_ = nullptr;
            done_.notify_all();
        }
    }

    std::mutex serial_;  // one caller at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void()>* job_ = nullptr;
    bool ending_ = false;
    std::size_t drawn_ = 0;  // by the current thread; the caller holding serial_ only
    std::thread thread_;
};

// The drawing threads of one prewarm, one per chunk in flight; they end once the prewarm's last
// glyph is drawn.
class DrawingLanes {
  public:
    DrawingLanes(std::size_t count, std::size_t glyphs)
        : lanes_(std::max<std::size_t>(count, 1)), glyphs_(glyphs) {}
    // Runs `job`, which draws `glyphs` glyphs, on a free lane, or waits for the chunk's own lane
    // when none is free.
    void run(std::size_t chunk, std::size_t glyphs, const std::function<void()>& job) {
        bool ran = false;
        for (auto& lane : lanes_) {
            if ((ran = lane.tryRun(glyphs, job))) break;
        }
        if (!ran) lanes_[chunk % lanes_.size()].run(glyphs, job);
        if (drawn_.fetch_add(glyphs) + glyphs < glyphs_) return;
        for (auto& lane : lanes_) lane.end();
    }

  private:
    std::vector<DrawingLane> lanes_;
    const std::size_t glyphs_;
    std::atomic<std::size_t> drawn_ = 0;
};

}  // namespace

// What the background works from; never changed once made.
struct PrewarmWork {
    std::vector<EmojiGlyphCache::PrewarmPass> passes;
    double scale = 1;
    QColor ink;
    std::size_t chunkSize = 1;
    std::size_t jobs = 0;  // one per text of a pass
    // The lanes themselves are safe on any thread.
    std::shared_ptr<DrawingLanes> lanes;

    // Calls `job` with the pass and text of every job in [begin, end).
    template <class Job>
    void forEach(std::size_t begin, std::size_t end, Job job) const {
        std::size_t first = 0;
        for (const auto& pass : passes) {
            const std::size_t last = first + pass.texts.size();
            for (std::size_t at = std::max(begin, first); at < std::min(end, last); ++at) {
                job(pass, pass.texts[at - first]);
            }
            first = last;
        }
    }
};

// One prewarm in progress; main thread only.
struct EmojiGlyphCache::Prewarm {
    std::shared_ptr<const PrewarmWork> work;
    RunLoop* mainRunLoop = nullptr;
    BackgroundQueue* background = nullptr;
    EmojiGlyphCache* cache = nullptr;  // null once the cache or a later prewarm took over
    std::size_t chunks = 0;
    std::size_t scheduled = 0;
    std::size_t arrived = 0;
};

std::size_t EmojiGlyphCache::KeyHash::operator()(const Key& key) const noexcept {
    std::size_t seed = qHash(key.text);
    seed = qHashMulti(seed, key.slot.pixelSize, key.slot.box.width(), key.slot.box.height(),
                      key.slot.flags, key.scale, key.ink);
    return seed;
}

EmojiGlyphCache::EmojiGlyphCache() = default;

EmojiGlyphCache::~EmojiGlyphCache() {
    if (prewarm_) prewarm_->cache = nullptr;
}

QFont EmojiGlyphCache::emojiFont(int pixelSize) {
    QFont font(emojiFamily);
    font.setPixelSize(pixelSize);
    return font;
}

void EmojiGlyphCache::drawText(QPainter& painter, const QPoint& origin, const QString& text,
                               const Slot& slot, int advance, const QColor& ink) {
    painter.setFont(emojiFont(slot.pixelSize));
    painter.setPen(ink);
    painter.drawText(QRect(origin, boxOf(slot, advance)), slot.flags, text);
}

EmojiGlyphCache::Glyph EmojiGlyphCache::draw(const QString& text, const Slot& slot, double scale,
                                             const QColor& ink) {
    return std::move(draw(text, std::vector<Slot>{slot}, scale, ink).front());
}

std::vector<EmojiGlyphCache::Glyph> EmojiGlyphCache::draw(const QString& text,
                                                          const std::vector<Slot>& slotList,
                                                          double scale, const QColor& ink) {
    const std::optional<EmojiColourGlyph> colour = EmojiColourGlyph::load(text);
    std::vector<Glyph> glyphs;
    glyphs.reserve(slotList.size());
    for (const Slot& slot : slotList) {
        std::optional<EmojiColourGlyph::Placed> placed;
        if (colour) placed = colour->place(slot, scale);
        if (!placed) {
            glyphs.push_back(drawByText(text, slot, scale, ink));
            continue;
        }
        Glyph glyph;
        if (slot.box.width() < 0) glyph.advance = placed->advance;
        const QRect bounds = inkedBounds(placed->image);
        if (!bounds.isEmpty()) {
            glyph.image = placed->image.copy(bounds);
            glyph.image.setDevicePixelRatio(scale);
            glyph.offset = placed->offset + bounds.topLeft();
        }
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

EmojiGlyphCache::Glyph EmojiGlyphCache::drawByText(const QString& text, const Slot& slot,
                                                   double scale, const QColor& ink) {
    const QFont font = emojiFont(slot.pixelSize);
    Glyph glyph;
    // Laying out the text loads every colour glyph anew: only a box that takes the advance
    // pays for it.
    if (slot.box.width() < 0) glyph.advance = QFontMetrics(font).horizontalAdvance(text);
    glyph.inked = !colourFontHasAll(font, text);
    const QSize box = boxOf(slot, glyph.advance);
    if (box.isEmpty()) return glyph;
    QImage canvas(static_cast<int>(std::ceil(box.width() * scale)),
                  static_cast<int>(std::ceil(box.height() * scale)),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        // As a cell paints: the hint is set for its highlight and stays set for the text.
        painter.setRenderHint(QPainter::Antialiasing);
        drawText(painter, {}, text, slot, glyph.advance, ink);
    }
    const QRect bounds = inkedBounds(canvas);
    if (bounds.isEmpty()) return glyph;
    glyph.image = canvas.copy(bounds);
    glyph.image.setDevicePixelRatio(scale);
    glyph.offset = bounds.topLeft();
    return glyph;
}

bool EmojiGlyphCache::paint(QPainter& painter, const QPoint& origin, const Glyph& glyph) {
    if (glyph.image.isNull()) return true;
    const QTransform transform = painter.deviceTransform();
    const double scale = glyph.image.devicePixelRatio();
    if (transform.type() > QTransform::TxScale || transform.m11() != scale ||
        transform.m22() != scale) {
        return false;
    }
    const QPointF device = transform.map(QPointF(origin)) + QPointF(glyph.offset);
    if (device.x() != std::round(device.x()) || device.y() != std::round(device.y())) {
        return false;
    }
    painter.drawImage(QPointF(origin) + QPointF(glyph.offset) / scale, glyph.image);
    return true;
}

const EmojiGlyphCache::Glyph* EmojiGlyphCache::find(const QString& text, const Slot& slot,
                                                    double scale, const QColor& ink) const {
    Key key{text, slot, scale, 0};
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return &found->second;
    key.ink = ink.rgba();
    found = glyphs_.find(key);
    return found == glyphs_.end() ? nullptr : &found->second;
}

const EmojiGlyphCache::Glyph& EmojiGlyphCache::glyph(const QString& text, const Slot& slot,
                                                     double scale, const QColor& ink) {
    if (const Glyph* ready = find(text, slot, scale, ink)) return *ready;
    Glyph drawn = draw(text, slot, scale, ink);
    const QRgb key = drawn.inked ? ink.rgba() : 0;
    return insert({text, slot, scale, key}, std::move(drawn));
}

const EmojiGlyphCache::Glyph& EmojiGlyphCache::insert(Key key, Glyph glyph) {
    auto [at, added] = glyphs_.try_emplace(std::move(key), std::move(glyph));
    if (added) bytes_ += at->second.bytes();
    return at->second;
}

void EmojiGlyphCache::prewarm(RunLoop& mainRunLoop, BackgroundQueue& background,
                              std::vector<PrewarmPass> passes, double scale, const QColor& ink,
                              std::size_t chunkSize, std::size_t chunksInFlight) {
    if (prewarm_) prewarm_->cache = nullptr;
    auto work = std::make_shared<PrewarmWork>();
    work->passes = std::move(passes);
    work->scale = scale;
    work->ink = ink;
    work->chunkSize = std::max<std::size_t>(chunkSize, 1);
    std::size_t glyphs = 0;
    for (const auto& pass : work->passes) {
        work->jobs += pass.texts.size();
        glyphs += pass.texts.size() * pass.slotList.size();
    }
    const std::size_t inFlight = std::max<std::size_t>(chunksInFlight, 1);
    work->lanes = std::make_shared<DrawingLanes>(inFlight, glyphs);

    prewarm_ = std::make_shared<Prewarm>();
    prewarm_->work = work;
    prewarm_->mainRunLoop = &mainRunLoop;
    prewarm_->background = &background;
    prewarm_->cache = this;
    prewarm_->chunks = (work->jobs + work->chunkSize - 1) / work->chunkSize;
    const std::size_t first = std::min(inFlight, prewarm_->chunks);
    for (std::size_t chunk = 0; chunk < first; ++chunk) schedule(prewarm_, chunk);
}

std::size_t EmojiGlyphCache::prewarmChunksLeft() const {
    return prewarm_ ? prewarm_->chunks - prewarm_->arrived : 0;
}

void EmojiGlyphCache::schedule(const std::shared_ptr<Prewarm>& prewarm, std::size_t chunk) {
    prewarm->scheduled = chunk + 1;
    std::weak_ptr<Prewarm> weak = prewarm;
    RunLoop* mainRunLoop = prewarm->mainRunLoop;
    prewarm->background->async([work = prewarm->work, weak, mainRunLoop, chunk] {
        std::vector<Glyph> glyphs;
        const std::size_t begin = chunk * work->chunkSize;
        const std::size_t end = std::min(begin + work->chunkSize, work->jobs);
        std::size_t count = 0;
        work->forEach(begin, end, [&](const PrewarmPass& pass, const QString&) {
            count += pass.slotList.size();
        });
        glyphs.reserve(count);
        work->lanes->run(chunk, count, [&] {
            work->forEach(begin, end, [&](const PrewarmPass& pass, const QString& text) {
                for (Glyph& glyph : draw(text, pass.slotList, work->scale, work->ink))
                    glyphs.push_back(std::move(glyph));
            });
        });
        mainRunLoop->post([weak, chunk, glyphs = std::move(glyphs)]() mutable {
            auto prewarm = weak.lock();
            if (prewarm && prewarm->cache)
                prewarm->cache->arrived(prewarm, chunk, std::move(glyphs));
        });
    });
}

void EmojiGlyphCache::arrived(const std::shared_ptr<Prewarm>& prewarm, std::size_t chunk,
                              std::vector<Glyph> glyphs) {
    const PrewarmWork& work = *prewarm->work;
    const std::size_t begin = chunk * work.chunkSize;
    std::size_t next = 0;
    work.forEach(begin, begin + work.chunkSize, [&](const PrewarmPass& pass, const QString& text) {
        for (const Slot& slot : pass.slotList) {
            Glyph& glyph = glyphs[next++];
            const QRgb ink = glyph.inked ? work.ink.rgba() : 0;
            insert({text, slot, work.scale, ink}, std::move(glyph));
        }
    });
    ++prewarm->arrived;
    if (prewarm->scheduled < prewarm->chunks) schedule(prewarm, prewarm->scheduled);
}

}  // namespace quillop
