// What a user waits for at start, in a fresh process: the first catalogue build of set-up,
// beside a bare pass of simdjson's On-Demand API over the same emoji.json, and the time from
// process start to the status item shown. Run it several times (bench/run does): only the first
// build of a process is measured.

#include <simdjson.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/quillop_app.h"
#include "app/settings_keys.h"
#include "catalogue/catalogue.h"
#include "platform/bundle.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/sim/sim_backend.h"

namespace {

using namespace quillop;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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

// Reads every value of every record once, as a decoder of the file must.
std::size_t onDemandPass(const std::filesystem::path& file) {
    simdjson::padded_string json;
    if (simdjson::padded_string::load(file.string()).get(json)) std::abort();
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document = parser.iterate(json);
    std::size_t touched = 0;
    for (auto entry : document.get_object()) touched += visit(entry.value());
    return touched;
}

// Seconds from the start of this process to now, from the kernel's record of the start.
double secondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    // Field 22 (the start time in clock ticks since boot) is the 20th after the command name.
    for (int i = 0; i < 20; ++i) fields >> field;
    const double started = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - started;
}

std::filesystem::path temporaryDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillop-startup-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

double catalogueBuild(const std::optional<Bundle>& bundle, const std::filesystem::path& directory,
                      std::size_t& emojis) {
    PreferencesStore preferences(directory / "preferences.plist");
    SettingsKeys keys(preferences);
    StandardOutput output;
    Platform platform;
    platform.output = &output;
    platform.preferences = &preferences;
    platform.mainBundle = bundle;
    const auto start = Clock::now();
    Catalogue catalogue(platform, keys);
    catalogue.allEmojis();
    catalogue.emojisByBaseCodepoint();
    catalogue.emojiGroups();
    catalogue.groupsByBaseCodepoint();
    catalogue.emojiKeywords();
    const double build = millisecondsSince(start);
    emojis = catalogue.allEmojis().size();
    return build;
}

// Whichever runs first in a process pays for its fresh pages, so the order is a choice.
int catalogueRun(const std::filesystem::path& bundleDirectory, bool catalogueFirst) {
    const auto directory = temporaryDirectory();
    const std::optional<Bundle> bundle = Bundle::open(bundleDirectory);
    const auto emojiFile = bundle->pathForResource("emoji", "json");

    std::size_t emojis = 0, touched = 0;
    double build = 0, onDemand = 0;
    if (catalogueFirst) build = catalogueBuild(bundle, directory, emojis);
    const auto start = Clock::now();
    touched = onDemandPass(*emojiFile);
    onDemand = millisecondsSince(start);
    if (!catalogueFirst) build = catalogueBuild(bundle, directory, emojis);

    std::printf(
        "%s: first catalogue build %.2f ms (%zu emojis); bare On-Demand pass %.2f ms "
        "(%zu); ratio %.2f\n",
        catalogueFirst ? "catalogue first" : "On-Demand first", build, emojis, onDemand, touched,
        build / onDemand);
    std::filesystem::remove_all(directory);
    return 0;
}

int shellRun(int argc, char** argv, const std::filesystem::path& bundleDirectory) {
    const auto directory = temporaryDirectory();
    QApplication application(argc, argv);
    CapturingOutput output;
    CapturingLog log;
    SimBackend sim(directory, output, log);
    sim.platform.mainBundle = Bundle::open(bundleDirectory);
    QuillopApp app(sim.platform);
    app.launch();
    const double toStatusItem = secondsSinceProcessStart();
    std::printf("process start to status item shown %.1f ms (status items: %zu)\n",
                toStatusItem * 1000, sim.statusBar.items().size());
    std::filesystem::remove_all(directory);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path bundle = QUILLOP_BUNDLE_DIR;
    if (argc > 1 && std::string(argv[1]) == "--shell") return shellRun(argc, argv, bundle);
    return catalogueRun(bundle, argc > 1 && std::string(argv[1]) == "--catalogue-first");
}
