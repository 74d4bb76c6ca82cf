// What a user waits for at start, each part measured in fresh processes of this program: the
// first catalogue build of set-up beside a bare pass of simdjson's On-Demand API over the same
// emoji.json, each alone in its process; the time from spawning the process to the first paint
// of the status item beside a bare Qt application painting one label; the first picker opened
// half a second after the status item; the steps of the first picker's warm-up; and the memory
// of every emoji drawn at every size.
// Without arguments it runs them all and prints medians; a mode argument runs one measurement.

#include <malloc.h>
#include <simdjson.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "activation/picker_view_factory.h"
#include "app/quillop_app.h"
#include "app/shared_parts.h"
#include "app/values/settings_keys.h"
#include "bench_support.h"
#include "catalogue/catalogue.h"
#include "picker/emoji_glyph_cache.h"
#include "picker/emoji_view.h"
#include "picker/main_view.h"
#include "picker/picker_warm_up.h"
#include "platform/background_queue.h"
#include "platform/bundle.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/qt/qt_popover.h"
#include "platform/qt/qt_run_loop.h"
#include "platform/qt/qt_status_bar.h"
#include "platform/sim/sim_backend.h"
#include "platform/sim/sim_text_editor.h"
#include "platform/virtual_run_loop.h"

namespace {

using namespace quillop;

const std::filesystem::path bundleDirectory = QUILLOP_BUNDLE_DIR;

double secondsOf(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
double wallNow() { return secondsOf(CLOCK_MONOTONIC); }
double processCpuNow() { return secondsOf(CLOCK_PROCESS_CPUTIME_ID); }
double threadCpuNow() { return secondsOf(CLOCK_THREAD_CPUTIME_ID); }

// Wall and CPU milliseconds from a start taken with `cpu`.
struct Stopwatch {
    explicit Stopwatch(double (*cpu)() = processCpuNow) : cpu_(cpu) {}
    double wall() const { return (wallNow() - wall_) * 1000; }
    double cpu() const { return (cpu_() - cpuStart_) * 1000; }

  private:
    double (*cpu_)();
    double wall_ = wallNow();
    double cpuStart_ = cpu_();
};

std::filesystem::path temporaryDirectory() { return bench::makeDirectory("quillop-startup"); }

// Reads `value` and everything inside it once.
std::size_t visit(simdjson::ondemand::value value) {
    std::size_t touched = 0;
    switch (value.type()) {
        case simdjson::ondemand::json_type::string:
            return std::string_view(value.get_string()).size();
        case simdjson::ondemand::json_type::number:
            return static_cast<std::size_t>(value.get_double());
        case simdjson::ondemand::json_type::boolean:
            return value.get_bool() ? 1 : 0;
        case simdjson::ondemand::json_type::array:
            for (auto item : value.get_array()) touched += visit(item.value());
            return touched;
        case simdjson::ondemand::json_type::object:
            for (auto field : value.get_object()) touched += visit(field.value());
            return touched;
        default:
            return value.is_null() ? 0 : 1;
    }
}

// Reads the file and every value of every record once, as a decoder of the file must.
int onDemandRun() {
    const auto file = Bundle::open(bundleDirectory)->pathForResource("emoji", "json");
    const Stopwatch watch;
    simdjson::padded_string json;
    if (simdjson::padded_string::load(file->string()).get(json)) std::abort();
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document = parser.iterate(json);
    std::size_t touched = 0;
    for (auto entry : document.get_object()) touched += visit(entry.value());
    std::printf("on-demand %.3f %.3f %zu\n", watch.wall(), watch.cpu(), touched);
    return 0;
}

// Set-up's step 7 on the shipped data files.
int catalogueRun() {
    bench::CatalogueEnvironment services;
    const Stopwatch watch;
    Catalogue catalogue(services.platform, services.keys);
    catalogue.allEmojis();
    catalogue.emojisByBaseCodepoint();
    catalogue.emojiGroups();
    catalogue.groupsByBaseCodepoint();
    catalogue.emojiKeywords();
    const double wall = watch.wall(), cpu = watch.cpu();
    std::printf("catalogue %.3f %.3f %zu\n", wall, cpu, catalogue.allEmojis().size());
    return 0;
}

// Calls `painted` once, right after the first paint of a widget that `accepts`.
class FirstPaint final : public QObject {
  public:
    FirstPaint(std::function<bool(QObject*)> accepts, std::function<void()> painted)
        : accepts_(std::move(accepts)), painted_(std::move(painted)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || !accepts_(watched)) return false;
        done_ = true;
        // The widget paints now, so that the time taken after it includes the painting.
        watched->event(event);
        painted_();
        return true;
    }

  private:
    std::function<bool(QObject*)> accepts_;
    std::function<void()> painted_;
    bool done_ = false;
};

// Milliseconds from the parent's spawn time and the CPU this process has used.
void printSinceSpawn(const char* what, double spawnedAt) {
    std::printf("%s %.3f %.3f\n", what, (wallNow() - spawnedAt) * 1000, processCpuNow() * 1000);
    std::fflush(stdout);
}

int labelRun(int& argc, char** argv, double spawnedAt) {
    QApplication application(argc, argv);
    QLabel label("Quillop");
    FirstPaint first([&](QObject* watched) { return watched == &label; },
                     [&] {
                         printSinceSpawn("label", spawnedAt);
                         QTimer::singleShot(0, &application, &QApplication::quit);
                     });
    label.installEventFilter(&first);
    label.show();
    return QApplication::exec();
}

// The application on the simulated desktop, with a text editor in front, the status item in the
// desktop's tray when it has one (else the simulated one, which is never painted), and for
// `realTime` Qt's run loop and a thread pool in place of the virtual clock.
struct Application {
    Application(int& argc, char** argv, bool realTime)
        : qt(argc, argv), directory(temporaryDirectory()), sim(directory, output, log) {
        sim.platform.mainBundle = Bundle::open(bundleDirectory);
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            tray = std::make_unique<QtStatusBar>(sim.currentEvent, log);
            sim.platform.statusBar = tray.get();
        }
        if (realTime) {
            runLoop = std::make_unique<QtRunLoop>();
            pool = std::make_unique<ThreadPoolQueue>();
            sim.platform.mainRunLoop = runLoop.get();
            sim.platform.background = pool.get();
        }
        editor = &sim.launch<SimTextEditor>("TextEdit", "com.apple.TextEdit");
        sim.switchTo(*editor);
    }
    ~Application() {
        app.reset();
        std::filesystem::remove_all(directory);
    }
    // Launches; `painted` runs after the status item's first paint (at once without a tray).
    void launch(std::function<void()> painted) {
        app =
            std::make_unique<QuillopApp>(sim.platform, QuillopApp::SettingsContentFactory{}, views);
        views.factory = std::make_unique<MainViewFactory>(sim.platform, app->parts().settings,
                                                          app->parts().catalogue);
        views.factory->setMode(&app->parts().mode);
        if (!tray) {
            app->launch();
            painted();
            return;
        }
        first = std::make_unique<FirstPaint>(
            [](QObject* watched) {
                return std::string(watched->metaObject()->className()) == "QSystemTrayIconSys";
            },
            std::move(painted));
        qt.installEventFilter(first.get());
        app->launch();
    }

    struct Views final : PickerViewFactory {
        std::unique_ptr<QWidget> makeView(const PickerViewArguments& arguments) override {
            return factory->makeView(arguments);
        }
        void prewarm() override { factory->prewarm(); }
        std::unique_ptr<MainViewFactory> factory;
    };

    QApplication qt;
    std::filesystem::path directory;
    CapturingOutput output;
    CapturingLog log;
    SimBackend sim;
    std::unique_ptr<QtStatusBar> tray;
    std::unique_ptr<QtRunLoop> runLoop;
    std::unique_ptr<ThreadPoolQueue> pool;
    SimTextEditor* editor = nullptr;
    Views views;
    std::unique_ptr<QuillopApp> app;
    std::unique_ptr<FirstPaint> first;
};

int shellRun(int& argc, char** argv, double spawnedAt) {
    Application application(argc, argv, false);
    application.launch([&] {
        printSinceSpawn(application.tray ? "status-item-painted" : "status-item-shown", spawnedAt);
        QTimer::singleShot(0, &application.qt, &QApplication::quit);
    });
    return QApplication::exec();
}

// Half a second after the status item, the trigger opens a picker for `query`; the opening with
// its first painting is measured, the CPU on the main thread only (the prewarm runs beside it).
int firstPickerRun(int& argc, char** argv, const std::string& query, bool grid) {
    Application application(argc, argv, true);
    PreferencesStore& store = *application.sim.platform.preferences;
    SettingsKeys(store).isGrid().set(grid);
    application.launch([&] {
        QTimer::singleShot(500, &application.qt, [&] {
            Mode& mode = application.app->parts().mode;
            const Stopwatch watch(threadCpuNow);
            mode.activate(query.empty() ? "\\\\" : "\\", query);
            QWidget* window = mode.inputPopover()->window();
            QImage canvas(window->size(), QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&canvas);
            window->render(&painter);
            painter.end();
            const double wall = watch.wall(), cpu = watch.cpu();
            const auto& glyphs = *application.views.factory->services().glyphs;
            std::printf("first-picker %.3f %.3f %zu\n", wall, cpu, glyphs.size());
            std::fflush(stdout);
            mode.deactivate();
            QApplication::quit();
        });
    });
    return QApplication::exec();
}

// The picker warm-up's steps run one after another right after the status item, each timed on
// the main thread, as cold as they run after start (the glyph prewarm runs beside them).
int warmUpRun(int& argc, char** argv) {
    Application application(argc, argv, true);
    application.launch([&] {
        QTimer::singleShot(0, &application.qt, [&] {
            PickerWarmUp warmUp(application.views.factory->services());
            std::vector<double> steps;
            for (bool more = true; more;) {
                const Stopwatch watch(threadCpuNow);
                more = warmUp.runStep();
                steps.push_back(watch.cpu());
            }
            double total = 0;
            for (double step : steps) total += step;
            std::printf("warm-up %zu %.3f %.3f\n", steps.size(),
                        *std::max_element(steps.begin(), steps.end()), total);
            std::fflush(stdout);
            QApplication::quit();
        });
    });
    return QApplication::exec();
}

std::size_t residentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    long size = 0, resident = 0;
    if (!statm || std::fscanf(statm, "%ld %ld", &size, &resident) != 2) std::abort();
    std::fclose(statm);
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Every emoji at every size and layout drawn into the cache at scale 1, as the prewarm does.
int glyphMemoryRun(int& argc, char** argv) {
    QApplication application(argc, argv);
    bench::CatalogueEnvironment services;
    Catalogue catalogue(services.platform, services.keys);
    catalogue.prepare();
    const auto passes = EmojiView::prewarmPasses(catalogue, services.keys);
    // The fonts loaded and one glyph drawn before the first figure.
    EmojiGlyphCache::draw("😀", passes.front().slotList.front(), 1, Qt::black);
    malloc_trim(0);
    const std::size_t before = residentBytes();
    VirtualRunLoop runLoop;
    ManualQueue background;
    const Stopwatch watch;
    EmojiGlyphCache cache;
    // The stored size and layout first, as the prewarm draws them, then every other one.
    double firstResident = 0, firstImages = 0;
    for (bool first : {true, false}) {
        auto part = first ? std::vector(passes.begin(), passes.begin() + 1)
                          : std::vector(passes.begin() + 1, passes.end());
        cache.prewarm(runLoop, background, std::move(part), 1, EmojiView::textColor(false));
        while (background.drain() + runLoop.runUntilIdle() > 0) {
        }
        malloc_trim(0);
        const double resident = static_cast<double>(residentBytes() - before) / (1 << 20);
        const double images = static_cast<double>(cache.bytes()) / (1 << 20);
        if (first) {
            firstResident = resident;
            firstImages = images;
            continue;
        }
        std::printf("glyph-memory %.1f %.1f %zu %.3f %.1f %.1f %zu\n", resident, images,
                    cache.size(), watch.cpu(), firstResident, firstImages,
                    passes.front().texts.size());
    }
    return 0;
}

// Runs this program with `arguments` in a fresh process; its standard output's words.
std::vector<std::string> spawn(std::vector<std::string> arguments) {
    int out[2];
    if (pipe(out) != 0) std::abort();
    char spawnedAt[32];
    std::snprintf(spawnedAt, sizeof spawnedAt, "%.9f", wallNow());
    arguments.insert(arguments.begin(), spawnedAt);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv{const_cast<char*>("startup_bench")};
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    std::istringstream words(text);
    std::vector<std::string> result;
    for (std::string word; words >> word;) result.push_back(word);
    if (result.empty()) {
        std::fprintf(stderr, "startup_bench %s printed nothing\n", arguments.at(1).c_str());
        std::exit(1);
    }
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Wall and CPU milliseconds of `runs` fresh processes of `mode`, alternating with `other`.
struct Pair {
    std::vector<double> wall[2], cpu[2];
    std::vector<std::string> last[2];
};

Pair alternate(const std::vector<std::string>& first, const std::vector<std::string>& second,
               int runs) {
    Pair pair;
    // One unmeasured run of each puts the files into the page cache.
    spawn(first);
    spawn(second);
    for (int run = 0; run < runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            // Each side goes first in every other round.
            const int which = (run % 2) ? 1 - side : side;
            auto words = spawn(which == 0 ? first : second);
            pair.wall[which].push_back(std::stod(words.at(1)));
            pair.cpu[which].push_back(std::stod(words.at(2)));
            pair.last[which] = words;
        }
    }
    return pair;
}

int allRuns() {
    constexpr int runs = 9;
    const Pair build = alternate({"--catalogue"}, {"--on-demand"}, runs);
    const double buildWall = median(build.wall[0]), passWall = median(build.wall[1]);
    const double buildCpu = median(build.cpu[0]), passCpu = median(build.cpu[1]);
    std::printf(
        "first catalogue build (%s emojis), median of %d fresh processes: %.2f ms wall, %.2f ms "
        "CPU\nbare On-Demand pass, median of %d fresh processes: %.2f ms wall, %.2f ms CPU\n"
        "first catalogue build / bare On-Demand pass: %.2fx wall, %.2fx CPU\n",
        build.last[0].at(3).c_str(), runs, buildWall, buildCpu, runs, passWall, passCpu,
        buildWall / passWall, buildCpu / passCpu);

    const Pair start = alternate({"--shell"}, {"--label"}, runs);
    const double shellWall = median(start.wall[0]), labelWall = median(start.wall[1]);
    const double shellCpu = median(start.cpu[0]), labelCpu = median(start.cpu[1]);
    const bool painted = start.last[0].at(0) == "status-item-painted";
    std::printf(
        "process spawn to status item %s, median of %d: %.2f ms wall, %.2f ms CPU\n"
        "process spawn to a bare Qt application's one label painted, median of %d: %.2f ms "
        "wall, %.2f ms CPU\nstatus item / bare label: %.2fx wall, %.2fx CPU%s\n",
        painted ? "painted" : "shown", runs, shellWall, shellCpu, runs, labelWall, labelCpu,
        shellWall / labelWall, shellCpu / labelCpu,
        painted ? "" : " (no system tray here: the simulated item is never painted)");

    constexpr int pickerRuns = 5;
    for (const auto& [query, layout] : std::vector<std::pair<std::string, std::string>>{
             {"", "grid"}, {"heart", "grid"}, {"", "list"}, {"heart", "list"}}) {
        std::vector<double> wall, cpu, ready;
        for (int run = 0; run < pickerRuns; ++run) {
            auto words = spawn({"--first-picker", query.empty() ? "-" : query, layout});
            wall.push_back(std::stod(words.at(1)));
            cpu.push_back(std::stod(words.at(2)));
            ready.push_back(std::stod(words.at(3)));
        }
        std::printf(
            "first picker 0.5 s after the status item, %s, %s query, median of %d fresh "
            "processes: %.2f ms wall, %.2f ms CPU (%.0f glyphs drawn ahead by then)\n",
            layout.c_str(), query.empty() ? "empty" : ("\"" + query + "\"").c_str(), pickerRuns,
            median(wall), median(cpu), median(ready));
    }

    std::vector<double> longest, total;
    std::string steps;
    for (int run = 0; run < pickerRuns; ++run) {
        auto words = spawn({"--warm-up"});
        steps = words.at(1);
        longest.push_back(std::stod(words.at(2)));
        total.push_back(std::stod(words.at(3)));
    }
    std::printf(
        "first picker's warm-up on the main thread after start, median of %d fresh processes: "
        "%s steps, the longest %.2f ms CPU, %.2f ms CPU in all\n",
        pickerRuns, steps.c_str(), median(longest), median(total));

    const auto memory = spawn({"--glyph-memory"});
    std::printf(
        "emoji drawn ahead at scale 1, growth of resident memory (images and Qt's own font "
        "caches) and the images alone: the stored size and layout (%s glyphs) %s MB resident, "
        "%s MB of images; every emoji at every size and layout (%s glyphs, %s ms CPU) %s MB "
        "resident, %s MB of images\n",
        memory.at(7).c_str(), memory.at(5).c_str(), memory.at(6).c_str(), memory.at(3).c_str(),
        memory.at(4).c_str(), memory.at(1).c_str(), memory.at(2).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return allRuns();
    // Spawned: argv[1] is the spawn time, argv[2] the mode.
    const double spawnedAt = std::stod(argv[1]);
    const std::string mode = argv[2];
    if (mode == "--catalogue") return catalogueRun();
    if (mode == "--on-demand") return onDemandRun();
    if (mode == "--shell") return shellRun(argc, argv, spawnedAt);
    if (mode == "--label") return labelRun(argc, argv, spawnedAt);
    if (mode == "--glyph-memory") return glyphMemoryRun(argc, argv);
    if (mode == "--warm-up") return warmUpRun(argc, argv);
    if (mode == "--first-picker" && argc >= 5) {
        const std::string query = argv[3];
        return firstPickerRun(argc, argv, query == "-" ? "" : query,
                              std::string(argv[4]) == "grid");
    }
    std::fprintf(stderr, "usage: startup_bench (runs every measurement)\n");
    return 2;
}
