// The work Quillop does at each keystroke in another application (the trigger check) and when
// the trigger matches (reading the caret through accessibility and showing the picker), on the
// simulated desktop with Qt drawing offscreen.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/trigger_key_monitor.h"
#include "app/settings_keys.h"
#include "platform/background_queue.h"
#include "platform/key_codes.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/sim_screens.h"
#include "platform/sim/sim_system_sound.h"
#include "platform/sim/sim_text_editor.h"
#include "platform/sim/us_keyboard_layout.h"
#include "platform/virtual_run_loop.h"

namespace {

using namespace quillop;

// Printing the diagnostic lines of thousands of activations would measure the terminal.
class DiscardingOutput final : public Output {
  public:
    void line(std::string_view) override {}
};

class DiscardingLog final : public Log {
  public:
    void write(const LogEntry&) override {}
};

std::filesystem::path makeDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillop-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// A text editor in front, with the trigger detection and the picker mode wired to it.
struct Desktop {
    Desktop()
        : directory(makeDirectory()),
          preferences(directory / "preferences.plist"),
          desktop(runLoop, directory / "Applications") {
        platform.mainRunLoop = &runLoop;
        platform.background = &background;
        platform.output = &output;
        platform.log = &log;
        platform.preferences = &preferences;
        platform.workspace = &desktop;
        platform.eventMonitors = &monitors;
        platform.accessibility = &accessibility;
        platform.screens = &screens;
        platform.systemSound = &sound;
        const auto bundle = desktop.makeBundle({"TextEdit.app", "TextEdit", "com.apple.TextEdit"});
        editor = &desktop.launch(std::make_unique<SimTextEditor>(
            SimApplication::Identity{bundle, "com.apple.TextEdit", "TextEdit"}));
        editor->setText("The quick brown fox jumps over the lazy dog, twice.");
        desktop.activate(*editor);
        runLoop.runUntilIdle();
        // The services take what they use from the platform when they are made.
        mode = std::make_unique<Mode>(platform, settings);
        website = CurrentWebsiteService::create(platform, settings);
        monitor = std::make_unique<TriggerKeyMonitor>(platform, settings, *website, *mode);
    }
    ~Desktop() {
        mode->deactivate();
        std::error_code error;
        std::filesystem::remove_all(directory, error);
    }

    std::filesystem::path directory;
    VirtualRunLoop runLoop;
    ManualQueue background;
    DiscardingOutput output;
    DiscardingLog log;
    PreferencesStore preferences;
    SettingsKeys settings{preferences};
    SimDesktop desktop;
    SimEventMonitors monitors;
    SimAccessibility accessibility{desktop};
    SimScreens screens;
    SimSystemSound sound;
    Platform platform;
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
