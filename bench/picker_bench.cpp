// The picker panel's work on the main thread: opening the popover with its results laid out and
// painted, applying the results of one more query character, and one insertion from Return to
// the restored clipboard, on the simulated desktop with Qt drawing offscreen. Unless a name says
// "unprepared", the emoji of the stored size and layout have been drawn ahead, as they are a
// moment after start.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cctype>
#include <climits>
#include <set>
#include <string>

#include "activation/mode.h"
#include "activation/trigger_key_monitor.h"
#include "bench_support.h"
#include "catalogue/catalogue.h"
#include "picker/emoji_glyph_cache.h"
#include "picker/emoji_view.h"
#include "picker/main_view.h"
#include "platform/key_codes.h"
#include "platform/qt/qt_popover.h"
#include "platform/sim/sim_text_editor.h"

namespace {

using namespace quillop;

// Makes the views of a factory that can be replaced, and so the emoji it has drawn forgotten.
class ReplaceableViews final : public PickerViewFactory {
  public:
    std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) override {
        return factory->makeView(arguments);
    }
    std::unique_ptr<MainViewFactory> factory;
};

// A text editor in front and the picker wired as the application wires it.
struct Desktop : bench::SimulatedDesktop {
    Desktop(bool grid, bool prewarmed) {
        catalogue.prepare();
        settings.isGrid().set(grid);
        editor->setText("Hello ");
        forgetEmoji();
        wiring.monitor->start(settings.triggerKey().get());
        if (prewarmed) prewarm();
    }
    // A new factory, whose glyph cache holds nothing yet.
    void forgetEmoji() {
        views.factory = std::make_unique<MainViewFactory>(sim.platform, settings, catalogue);
        views.factory->setMode(wiring.mode.get());
    }
    // Every emoji drawn ahead for the stored size and layout, as the application's prewarm does
    // first (it goes on with the other sizes, which no benchmark here shows).
    void prewarm() {
        auto passes = EmojiView::prewarmPasses(catalogue, settings);
        passes.resize(1);
        views.factory->services().glyphs->prewarm(sim.runLoop, sim.background, std::move(passes), 1,
                                                  EmojiView::textColor(false));
        while (sim.background.drain() + sim.runLoop.runUntilIdle() > 0) {
        }
    }
    MainView* view() const {
        QtPopover* popover = wiring.mode->inputPopover();
        return popover ? dynamic_cast<MainView*>(popover->contentView()) : nullptr;
    }
    // One painting of the popover window, as the screen would show it.
    void paint() {
        QWidget* window = wiring.mode->inputPopover()->window();
        if (canvas.size() != window->size()) {
            canvas = QImage(window->size(), QImage::Format_ARGB32_Premultiplied);
        }
        QPainter painter(&canvas);
        window->render(&painter);
    }
    void close() {
        wiring.mode->deactivate();
        bench::deliverQtEvents();
        editor->setText("Hello ");
    }
    void drain() {
        sim.background.drain();
        sim.runLoop.runUntilIdle();
        bench::deliverQtEvents();
    }

    Platform bundlePlatform{bench::withShippedBundle(sim.platform)};
    Catalogue catalogue{bundlePlatform, settings};
    ReplaceableViews views;
    bench::PickerWiring wiring{*this, views};
    QImage canvas;
};

// The last key of the trigger opens the popover: an empty query after a double trigger, else
// the query typed so far, shown at once from the search made when the view is created.
void open(Desktop& desktop, const std::string& query) {
    if (query.empty()) {
        desktop.sim.keyboard.type("\\\\");
    } else {
        desktop.wiring.mode->activate("\\", query);
    }
    desktop.paint();
}

// With `prewarmed`, the opening draws from the images drawn ahead (shown before or not, they are
// the same images); without, it draws each emoji for the first time.
void openPicker(benchmark::State& state, const std::string& query, bool grid, bool prewarmed) {
    Desktop desktop(grid, prewarmed);
    // The first opening of a process loads the fonts of the names and the status line.
    open(desktop, "zzz");
    desktop.close();
    for (auto _ : state) {
        if (!prewarmed) {
            state.PauseTiming();
            desktop.forgetEmoji();
            state.ResumeTiming();
        }
        open(desktop, query);
        state.PauseTiming();
        desktop.close();
        state.ResumeTiming();
    }
    state.counters["results"] = static_cast<double>(desktop.catalogue.search(query).size());
}

// One more character ("h" to "he") whose results hold emoji the picker has not shown: the
// results applied, the first selected, scrolled to the top and repainted. The search itself
// runs in the background and is not counted.
void newEmojiCharacter(benchmark::State& state, bool grid, bool prewarmed) {
    Desktop desktop(grid, prewarmed);
    open(desktop, "zzz");
    desktop.close();
    for (auto _ : state) {
        state.PauseTiming();
        if (!prewarmed) desktop.forgetEmoji();
        desktop.sim.keyboard.type("\\h");
        desktop.drain();
        desktop.paint();
        desktop.view()->setInput("he");
        desktop.sim.background.drain();
        state.ResumeTiming();
        desktop.sim.runLoop.runUntilIdle();
        desktop.paint();
        state.PauseTiming();
        desktop.close();
        state.ResumeTiming();
    }
}

// The query among the words of the emoji names whose results fill the grid's 8.5 visible rows
// most exactly, preferring the one that fills them without a row to spare.
std::string gridFillingQuery(const Catalogue& catalogue) {
    const std::size_t visible = 68, rows = 72;
    std::string best;
    std::size_t bestDistance = SIZE_MAX;
    std::set<std::string> tried;
    for (const EmojiGroup& group : catalogue.emojiGroups()) {
        std::string word;
        for (char c : std::string(group.standard().name) + " ") {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                continue;
            }
            if (word.size() >= 3 && tried.insert(word).second) {
                const std::size_t count = catalogue.search(word).size();
                const std::size_t distance =
                    count >= visible && count <= rows
                        ? rows - count
                        : 100 + (count > rows ? count - rows : visible - count);
                if (distance < bestDistance || (distance == bestDistance && word < best)) {
                    best = word;
                    bestDistance = distance;
                }
            }
            word.clear();
        }
    }
    return best;
}

// One more character of the query: its results applied, the first selected, the list scrolled
// to the top and repainted. The search itself runs in the background and is not counted.
void queryCharacter(benchmark::State& state, bool grid) {
    Desktop desktop(grid, true);
    desktop.sim.keyboard.type("\\thumb");
    desktop.drain();
    MainView* view = desktop.view();
    desktop.paint();
    for (auto _ : state) {
        state.PauseTiming();
        view->setInput("thumbs");
        desktop.sim.background.drain();
        state.ResumeTiming();
        desktop.sim.runLoop.runUntilIdle();
        desktop.paint();
        state.PauseTiming();
        view->setInput("thumb");
        desktop.drain();
        state.ResumeTiming();
    }
}

// Return in an unfocused picker: the Backspaces, the recents, the closing of the picker, then
// the paste and the restore of the clipboard. The two fixed delays pass on the virtual clock;
// what Qt's event loop runs meanwhile (the closed picker's deferred deletion) is counted.
void insertion(benchmark::State& state) {
    Desktop desktop(false, true);
    desktop.sim.pasteboard.declareTypes({Pasteboard::stringType, "public.rtf"});
    desktop.sim.pasteboard.setData("copied", Pasteboard::stringType);
    desktop.sim.pasteboard.setData("{\\rtf1 copied}", "public.rtf");
    for (auto _ : state) {
        state.PauseTiming();
        desktop.sim.keyboard.type("\\thu");
        desktop.drain();
        state.ResumeTiming();
        desktop.sim.keyboard.press(KeyCode::returnKey);
        bench::deliverQtEvents();
        desktop.sim.runLoop.advance(0.1);
        desktop.sim.runLoop.advance(0.5);
        state.PauseTiming();
        if (desktop.editor->text() != "Hello 👍") state.SkipWithError("nothing was inserted");
        desktop.close();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithQt(argc, argv, [] {
        std::string filling;
        {
            Desktop desktop(true, false);
            filling = gridFillingQuery(desktop.catalogue);
        }
        for (bool grid : {false, true}) {
            const std::string layout = grid ? "grid" : "list";
            for (const std::string& query : {std::string(), std::string("heart"), filling}) {
                const std::string name = query.empty() ? "empty" : query;
                for (bool prewarmed : {true, false}) {
                    benchmark::RegisterBenchmark(
                        ("openPicker/" + layout + "/" + name + (prewarmed ? "" : "/unprepared"))
                            .c_str(),
                        [query, grid, prewarmed](benchmark::State& state) {
                            openPicker(state, query, grid, prewarmed);
                        })
                        ->Unit(benchmark::kMillisecond);
                }
            }
            for (bool prewarmed : {true, false}) {
                benchmark::RegisterBenchmark(
                    ("newEmojiCharacter/" + layout + "/h-he" + (prewarmed ? "" : "/unprepared"))
                        .c_str(),
                    [grid, prewarmed](benchmark::State& state) {
                        newEmojiCharacter(state, grid, prewarmed);
                    })
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark(
                ("queryCharacter/" + layout + "/thumb-thumbs").c_str(),
                [grid](benchmark::State& state) { queryCharacter(state, grid); })
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark("insertion", insertion)->Unit(benchmark::kMillisecond);
    });
}
