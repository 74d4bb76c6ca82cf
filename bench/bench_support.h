#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/values/settings_keys.h"
#include "platform/background_queue.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/sim/sim_backend.h"

namespace quillop {
class CurrentWebsiteService;
class Mode;
class PickerViewFactory;
class SimTextEditor;
class TriggerKeyMonitor;
}  // namespace quillop

namespace quillop::bench {

// Printing the diagnostic lines of thousands of activations would measure the terminal.
class DiscardingOutput final : public Output {
  public:
    void line(std::string_view) override {}
};

class DiscardingLog final : public Log {
  public:
    void write(const LogEntry&) override {}
};

// Under a Qt application (drawing offscreen unless QT_QPA_PLATFORM names a platform), calls
// `registerBenchmarks`, then runs the benchmarks the arguments choose; the program's exit status.
int runWithQt(int argc, char** argv, const std::function<void()>& registerBenchmarks);

// Delivers what Qt's event loop would have delivered by now in the application: the events
// posted to Quillop's widgets and windows, and the deferred deletions. The benchmarks run no Qt
// event loop of their own; without this, events that no step delivers (a window's update
// request, one for every opening of the kept popover window) pile up in Qt's queue, and every
// widget destroyed afterwards searches all of them, so that each repetition measures slower than
// the one before.
void deliverQtEvents();

// A new directory under the temporary folder, its name starting with `prefix`.
std::filesystem::path makeDirectory(const std::string& prefix = "quillop-bench");

// What a catalogue reads, and nothing of the user's: preferences in a directory of their own,
// removed at the end, and the built bundle with the two real data files.
struct CatalogueEnvironment {
    CatalogueEnvironment();
    ~CatalogueEnvironment();
    CatalogueEnvironment(const CatalogueEnvironment&) = delete;
    CatalogueEnvironment& operator=(const CatalogueEnvironment&) = delete;

    std::filesystem::path directory;
    PreferencesStore preferences;
    SettingsKeys keys{preferences};
    StandardOutput output;
    Platform platform;
};

// `platform` with the built bundle, which holds the two real data files, as its main bundle.
Platform withShippedBundle(const Platform& platform);

// Where the preference store writes: on the main thread, or on a worker thread as the
// application does.
enum class PreferenceWrites { onMainThread, inBackground };

// The simulated desktop in a directory of its own, removed at the end, with a text editor in
// front and Quillop's lines and log discarded.
struct SimulatedDesktop {
    explicit SimulatedDesktop(PreferenceWrites writes = PreferenceWrites::onMainThread);
    ~SimulatedDesktop();
    SimulatedDesktop(const SimulatedDesktop&) = delete;
    SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

    std::filesystem::path directory;
    DiscardingOutput output;
    DiscardingLog log;
    std::unique_ptr<ThreadPoolQueue> writers;  // with PreferenceWrites::inBackground
    SimBackend sim;
    SettingsKeys settings{sim.preferences};
    SimTextEditor* editor = nullptr;
};

// The trigger detection and the picker mode wired to `desktop` as the application wires them,
// the picker showing the views of `views`; the monitor is not started. The mode is closed and
// its windows deleted at the end.
struct PickerWiring {
    PickerWiring(SimulatedDesktop& desktop, PickerViewFactory& views);
    ~PickerWiring();
    PickerWiring(const PickerWiring&) = delete;
    PickerWiring& operator=(const PickerWiring&) = delete;

    std::unique_ptr<Mode> mode;
    std::shared_ptr<CurrentWebsiteService> website;
    std::unique_ptr<TriggerKeyMonitor> monitor;
};

}  // namespace quillop::bench
