// The work Quillop does at each keystroke in another application (the trigger check) and when
// the trigger matches (reading the caret through accessibility and showing the picker), on the
// simulated desktop with Qt drawing offscreen.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include "activation/mode.h"
#include "activation/picker_view_factory.h"
#include "activation/trigger_key_monitor.h"
#include "bench_support.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_text_editor.h"
#include "platform/sim/us_keyboard_layout.h"

namespace {

using namespace quillop;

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
struct Desktop : bench::SimulatedDesktop {
    Desktop() { editor->setText("The quick brown fox jumps over the lazy dog, twice."); }

    EmptyViews views;
    bench::PickerWiring wiring{*this, views};
};

// Every key typed anywhere passes the trigger check; an ordinary letter never matches.
void ordinaryKeystroke(benchmark::State& state) {
    Desktop desktop;
    desktop.wiring.monitor->start(desktop.settings.triggerKey().get());
    const Event letter = usKeyEvent(KeyCode::a);
    for (auto _ : state) desktop.wiring.monitor->handle(letter);
}

// The trigger matched: the caret read through accessibility, the anchor and the popover shown,
// then closed again.
void activationAtTheCaret(benchmark::State& state) {
    Desktop desktop;
    for (auto _ : state) {
        if (!desktop.wiring.mode->activate("\\", "a")) {
            state.SkipWithError("the picker did not open");
            break;
        }
        desktop.wiring.mode->deactivate();
        state.PauseTiming();
        bench::deliverQtEvents();
        state.ResumeTiming();
    }
}

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithQt(argc, argv, [] {
        benchmark::RegisterBenchmark("ordinaryKeystroke", ordinaryKeystroke)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("activationAtTheCaret", activationAtTheCaret)
            ->Unit(benchmark::kMicrosecond);
    });
}
