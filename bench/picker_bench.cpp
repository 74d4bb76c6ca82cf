// The picker panel's work on the main thread: opening the popover with its results laid out and
// painted, applying the results of one more query character, and one insertion from Return to
// the restored clipboard, on the simulated desktop with Qt drawing offscreen.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/trigger_key_monitor.h"
#include "app/settings_keys.h"
#include "bench_support.h"
#include "catalogue/catalogue.h"
#include "picker/main_view.h"
#include "platform/key_codes.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/qt/qt_popover.h"
#include "platform/sim/sim_backend.h"
#include "platform/sim/sim_text_editor.h"

namespace {

using namespace quillop;

using bench::DiscardingLog;
using bench::DiscardingOutput;
using bench::makeDirectory;

Platform withShippedBundle(const Platform& platform) {
    Platform copy = platform;
    copy.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
    return copy;
}

// A text editor in front and the picker wired as the application wires it.
struct Desktop {
    explicit Desktop(bool grid)
        : directory(makeDirectory()),
          sim(directory, output, log),
          bundlePlatform(withShippedBundle(sim.platform)),
          catalogue(bundlePlatform, settings),
          factory(sim.platform, settings, catalogue) {
        catalogue.prepare();
        settings.isGrid().set(grid);
        editor = &sim.launch<SimTextEditor>("TextEdit", "com.apple.TextEdit");
        editor->setText("Hello ");
        sim.switchTo(*editor);
        mode = std::make_unique<Mode>(sim.platform, settings, &factory);
        factory.setMode(mode.get());
        website = CurrentWebsiteService::create(sim.platform, settings);
        monitor = std::make_unique<TriggerKeyMonitor>(sim.platform, settings, *website, *mode);
        monitor->start(settings.triggerKey().get());
    }
    ~Desktop() {
        mode->deactivate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::error_code error;
        std::filesystem::remove_all(directory, error);
    }

    MainView* view() const {
        QtPopover* popover = mode->inputPopover();
        return popover ? dynamic_cast<MainView*>(popover->contentView()) : nullptr;
    }
    // One painting of the popover window, as the screen would show it.
    void paint() {
        QWidget* window = mode->inputPopover()->window();
        if (canvas.size() != window->size()) {
            canvas = QImage(window->size(), QImage::Format_ARGB32_Premultiplied);
        }
        QPainter painter(&canvas);
        window->render(&painter);
    }
    void close() {
        mode->deactivate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        editor->setText("Hello ");
    }
    void drain() {
        sim.background.drain();
        sim.runLoop.runUntilIdle();
    }

    std::filesystem::path directory;
    DiscardingOutput output;
    DiscardingLog log;
    SimBackend sim;
    SettingsKeys settings{sim.preferences};
    Platform bundlePlatform;
    Catalogue catalogue;
    MainViewFactory factory;
    SimTextEditor* editor = nullptr;
    std::unique_ptr<Mode> mode;
    std::shared_ptr<CurrentWebsiteService> website;
    std::unique_ptr<TriggerKeyMonitor> monitor;
    QImage canvas;
};

// The last key of the trigger opens the popover: an empty query after a double trigger, else
// the query typed so far, shown at once from the search made when the view is created.
void openPicker(benchmark::State& state, const std::string& query, bool grid) {
    Desktop desktop(grid);
    const auto open = [&] {
        if (query.empty()) {
            desktop.sim.keyboard.type("\\\\");
        } else {
            desktop.mode->activate("\\", query);
        }
        desktop.paint();
    };
    // The first opening loads the fonts.
    open();
    desktop.close();
    for (auto _ : state) {
        open();
        state.PauseTiming();
        desktop.close();
        state.ResumeTiming();
    }
    state.counters["results"] = static_cast<double>(desktop.catalogue.search(query).size());
}

// One more character of the query: its results applied, the first selected, the list scrolled
// to the top and repainted. The search itself runs in the background and is not counted.
void queryCharacter(benchmark::State& state, bool grid) {
    Desktop desktop(grid);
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
// the paste and the restore of the clipboard. The two fixed delays pass on the virtual clock.
void insertion(benchmark::State& state) {
    Desktop desktop(false);
    desktop.sim.pasteboard.declareTypes({Pasteboard::stringType, "public.rtf"});
    desktop.sim.pasteboard.setData("copied", Pasteboard::stringType);
    desktop.sim.pasteboard.setData("{\\rtf1 copied}", "public.rtf");
    for (auto _ : state) {
        state.PauseTiming();
        desktop.sim.keyboard.type("\\thu");
        desktop.drain();
        state.ResumeTiming();
        desktop.sim.keyboard.press(KeyCode::returnKey);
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
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    for (bool grid : {false, true}) {
        const std::string layout = grid ? "grid" : "list";
        for (const std::string query : {"", "heart", "thumbs"}) {
            benchmark::RegisterBenchmark(
                ("openPicker/" + layout + "/" + (query.empty() ? "empty" : query)).c_str(),
                [query, grid](benchmark::State& state) { openPicker(state, query, grid); })
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(
            ("queryCharacter/" + layout).c_str(),
            [grid](benchmark::State& state) { queryCharacter(state, grid); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("insertion", insertion)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
