// One insertion from Return to the restored clipboard with the application's preference store
// as it runs: a real file in a temporary directory, whose writes go to a worker thread. The
// figure is the main thread's; the file write runs beside it and is finished, uncounted,
// before the next Return.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>

#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/trigger_key_monitor.h"
#include "app/values/settings_keys.h"
#include "bench_support.h"
#include "catalogue/catalogue.h"
#include "picker/main_view.h"
#include "platform/background_queue.h"
#include "platform/key_codes.h"
#include "platform/pasteboard.h"
#include "platform/preferences_store.h"
#include "platform/sim/sim_backend.h"
#include "platform/sim/sim_text_editor.h"

namespace {

using namespace quillop;

Platform withShippedBundle(const Platform& platform) {
    Platform copy = platform;
    copy.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
    return copy;
}

// The simulated desktop with a text editor in front and the picker wired as the application
// wires it, its preference writes on a pool of worker threads as in production.
struct InsertionDesktop {
    InsertionDesktop()
        : directory(bench::makeDirectory()),
          sim(directory, output, log),
          bundlePlatform(withShippedBundle(sim.platform)),
          catalogue(bundlePlatform, settings),
          factory(sim.platform, settings, catalogue) {
        sim.preferences.writeInBackground(writers, sim.runLoop, log);
        catalogue.prepare();
        editor = &sim.launch<SimTextEditor>("TextEdit", "com.apple.TextEdit");
        sim.switchTo(*editor);
        mode = std::make_unique<Mode>(sim.platform, settings, factory);
        factory.setMode(mode.get());
        website = CurrentWebsiteService::create(sim.platform, settings);
        monitor = std::make_unique<TriggerKeyMonitor>(sim.platform, settings, *website, *mode);
        monitor->start(settings.triggerKey().get());
    }
    ~InsertionDesktop() {
        mode->deactivate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sim.preferences.finishWrites();
        std::error_code error;
        std::filesystem::remove_all(directory, error);
    }

    std::filesystem::path directory;
    bench::DiscardingOutput output;
    bench::DiscardingLog log;
    ThreadPoolQueue writers{1};
    SimBackend sim;
    SettingsKeys settings{sim.preferences};
    Platform bundlePlatform;
    Catalogue catalogue;
    MainViewFactory factory;
    SimTextEditor* editor = nullptr;
    std::unique_ptr<Mode> mode;
    std::shared_ptr<CurrentWebsiteService> website;
    std::unique_ptr<TriggerKeyMonitor> monitor;
};

// Return in an unfocused picker: the Backspaces, the recents, the closing of the picker, then
// the paste and the restore of the clipboard. The two fixed delays pass on the virtual clock.
void insertionWithTheRealPreferenceStore(benchmark::State& state) {
    InsertionDesktop desktop;
    SimBackend& sim = desktop.sim;
    sim.pasteboard.declareTypes({Pasteboard::stringType});
    sim.pasteboard.setData("copied", Pasteboard::stringType);
    for (auto _ : state) {
        state.PauseTiming();
        desktop.editor->setText("Hello ");
        sim.keyboard.type("\\thu");
        sim.background.drain();
        sim.runLoop.runUntilIdle();
        state.ResumeTiming();
        sim.keyboard.press(KeyCode::returnKey);
        sim.runLoop.advance(0.1);
        sim.runLoop.advance(0.5);
        state.PauseTiming();
        if (desktop.editor->text() != "Hello 👍") state.SkipWithError("nothing was inserted");
        if (!sim.preferences.finishWrites())
            state.SkipWithError("the preferences were not written");
        desktop.mode->deactivate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("insertion with the real preference store",
                                 insertionWithTheRealPreferenceStore)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
