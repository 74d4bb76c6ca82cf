// The work Quillop does at each keystroke in another application (the trigger check) and when
// the trigger matches (reading the caret through accessibility and showing the picker), on the
// simulated desktop with Qt drawing offscreen.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/picker_view_factory.h"
#include "activation/trigger_key_monitor.h"
#include "app/values/settings_keys.h"
#include "bench_support.h"
#include "platform/key_codes.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/sim/sim_backend.h"
#include "platform/sim/sim_text_editor.h"
#include "platform/sim/us_keyboard_layout.h"

namespace {

using namespace quillop;

using bench::DiscardingLog;
using bench::DiscardingOutput;
using bench::makeDirectory;

// An empty content of the picker's size, so that the figures are the activation's own; the
// picker's views are measured in picker_bench.
struct EmptyView final : QWidget {
    QSize sizeHint() const override { return {300, 240}; }
};
struct EmptyViews final : PickerViewFactory {
    std::unique_ptr<QWidget> makeView(const PickerViewArguments&) override {
        return std::make_unique<EmptyView>();
    }
};

// A text editor in front, with the trigger detection and the picker mode wired to it.
struct Desktop {
    Desktop() : directory(makeDirectory()), sim(directory, output, log) {
        editor = &sim.launch<SimTextEditor>("TextEdit", "com.apple.TextEdit");
        editor->setText("The quick brown fox jumps over the lazy dog, twice.");
        sim.switchTo(*editor);
        mode = std::make_unique<Mode>(sim.platform, settings, views);
        website = CurrentWebsiteService::create(sim.platform, settings);
        monitor = std::make_unique<TriggerKeyMonitor>(sim.platform, settings, *website, *mode);
    }
    ~Desktop() {
        mode->deactivate();
        std::error_code error;
        std::filesystem::remove_all(directory, error);
    }

    std::filesystem::path directory;
    DiscardingOutput output;
    DiscardingLog log;
    SimBackend sim;
    SettingsKeys settings{sim.preferences};
    EmptyViews views;
    SimTextEditor* editor = nullptr;
    std::unique_ptr<Mode> mode;
    std::shared_ptr<CurrentWebsiteService> website;
    std::unique_ptr<TriggerKeyMonitor> monitor;
};

// Every key typed anywhere passes the trigger check; an ordinary letter never matches.
void ordinaryKeystroke(benchmark::State& state) {
    Desktop desktop;
    desktop.monitor->start(desktop.settings.triggerKey().get());
    const Event letter = usKeyEvent(KeyCode::a);
    for (auto _ : state) desktop.monitor->handle(letter);
}

// The trigger matched: the caret read through accessibility, the anchor and the popover shown,
// then closed again.
void activationAtTheCaret(benchmark::State& state) {
    Desktop desktop;
    for (auto _ : state) {
        if (!desktop.mode->activate("\\", "a")) {
            state.SkipWithError("the picker did not open");
            break;
        }
        desktop.mode->deactivate();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("ordinaryKeystroke", ordinaryKeystroke)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("activationAtTheCaret", activationAtTheCaret)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
