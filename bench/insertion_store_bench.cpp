// One insertion from Return to the restored clipboard with the application's preference store
// as it runs: a real file in a temporary directory, whose writes go to a worker thread. The
// figure is the main thread's; the file write runs beside it and is finished, uncounted,
// before the next Return.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "activation/mode.h"
#include "activation/trigger_key_monitor.h"
#include "bench_support.h"
#include "catalogue/catalogue.h"
#include "picker/main_view.h"
#include "platform/key_codes.h"
#include "platform/pasteboard.h"
#include "platform/sim/sim_text_editor.h"

namespace {

using namespace quillop;

// The simulated desktop with a text editor in front and the picker wired as the application
// wires it, its preference writes on a worker thread as in production.
struct InsertionDesktop : bench::SimulatedDesktop {
    InsertionDesktop() : bench::SimulatedDesktop(bench::PreferenceWrites::inBackground) {
        catalogue.prepare();
        factory.setMode(wiring.mode.get());
        wiring.monitor->start(settings.triggerKey().get());
    }

    Platform bundlePlatform{bench::withShippedBundle(sim.platform)};
    Catalogue catalogue{bundlePlatform, settings};
    MainViewFactory factory{sim.platform, settings, catalogue};
    bench::PickerWiring wiring{*this, factory};
};

// Return in an unfocused picker: the Backspaces, the recents, the closing of the picker, then
// the paste and the restore of the clipboard. The two fixed delays pass on the virtual clock;
// what Qt's event loop runs meanwhile (the closed picker's deferred deletion) is counted.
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
        bench::deliverQtEvents();
        state.ResumeTiming();
        sim.keyboard.press(KeyCode::returnKey);
        bench::deliverQtEvents();
        sim.runLoop.advance(0.1);
        sim.runLoop.advance(0.5);
        state.PauseTiming();
        if (desktop.editor->text() != "Hello 👍") state.SkipWithError("nothing was inserted");
        if (!sim.preferences.finishWrites())
            state.SkipWithError("the preferences were not written");
        desktop.wiring.mode->deactivate();
        bench::deliverQtEvents();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithQt(argc, argv, [] {
        benchmark::RegisterBenchmark("insertion with the real preference store",
                                     insertionWithTheRealPreferenceStore)
            ->Unit(benchmark::kMillisecond);
    });
}
