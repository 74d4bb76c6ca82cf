/*
 * Shared set-up for the benchmarks: a runner that hosts Google Benchmark inside a QApplication,
 * delivery of queued Qt events, temporary directories, and fixtures for the catalogue and the
 * simulated desktop. Each fixture works in a fresh temporary directory and removes it on
 * destruction. A PickerWiring holds references into a SimulatedDesktop, so it must be destroyed
 * before that desktop.
 */
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>

#include "activation/current_website_service.h"
#include "activation/mode.h"
#include "activation/trigger_key_monitor.h"
#include "platform/bundle.h"
#include "platform/sim/sim_text_editor.h"

namespace quillop::bench {

int runWithQt(int argc, char** argv, const std::function<void()>& registerBenchmarks) {
    // The platform plugin is chosen when QApplication is constructed, so this must come first; a
    // platform already named in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes argc by reference and removes the options Qt consumes, so
    // benchmark::Initialize sees only the rest.
    QApplication application(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    // Any argument that neither Qt nor the benchmark library consumed makes the program exit with
    // status 1 before running anything.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

void deliverQtEvents() {
    QCoreApplication::processEvents();
    // Outside any event loop of Qt, only an explicit request delivers these.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::filesystem::path makeDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so `pattern` ends up holding the created
    // name; failure aborts the program.
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

Platform withShippedBundle(const Platform& platform) {
    Platform copy = platform;
    // Only the main bundle is replaced; every other service of `platform` is kept.
    copy.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
    return copy;
}

CatalogueEnvironment::CatalogueEnvironment()
    : directory(makeDirectory()), preferences(directory / "preferences.plist") {
    platform.output = &output;
    platform.preferences = &preferences;
    platform.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
}

CatalogueEnvironment::~CatalogueEnvironment() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(directory, error);
}

SimulatedDesktop::SimulatedDesktop(PreferenceWrites writes)
    : directory(makeDirectory()),
      writers(writes == PreferenceWrites::inBackground ? std::make_unique<ThreadPoolQueue>(1)
                                                       : nullptr),
      sim(directory, output, log) {
    // Preference writes go to the single worker thread only in the background mode.
    if (writers) sim.preferences.writeInBackground(*writers, sim.runLoop, log);
    editor = &sim.launch<SimTextEditor>("TextEdit", "com.apple.TextEdit");
    sim.switchTo(*editor);
}

SimulatedDesktop::~SimulatedDesktop() {
    // Pending background writes are finished before the directory they write into is removed.
    if (writers) sim.preferences.finishWrites();
    std::error_code error;
    std::filesystem::remove_all(directory, error);
}

// Members are initialised in declaration order: the monitor needs the mode and the website
// service, so both exist first.
PickerWiring::PickerWiring(SimulatedDesktop& desktop, PickerViewFactory& views)
    : mode(std::make_unique<Mode>(desktop.sim.platform, desktop.settings, views)),
      website(CurrentWebsiteService::create(desktop.sim.platform, desktop.settings)),
      monitor(std::make_unique<TriggerKeyMonitor>(desktop.sim.platform, desktop.settings, *website,
                                                  *mode)) {}

PickerWiring::~PickerWiring() {
    // Closing the mode and then delivering events runs the deferred deletions of its windows while
    // the desktop still exists.
    mode->deactivate();
    deliverQtEvents();
}

}  // namespace quillop::bench
