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

#include "app/settings_keys.h"
#include "catalogue/catalogue.h"
#include "platform/bundle.h"
#include "platform/log.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/sim/sim_backend.h"
#include "shell/quillop_app.h"

namespace {

using namespace quillop;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reads every value of every record once, as a decoder of the file must.
std::size_t onDemandPass(const std::filesystem::path& file) {
    simdjson::padded_string json;
    if (simdjson::padded_string::load(file.string()).get(json)) std::abort();
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document = parser.iterate(json);
    std::size_t touched = 0;
    for (auto entry : document.get_object()) {
        for (auto field : entry.value().get_object()) {
            simdjson::ondemand::value value = field.value();
            switch (value.type()) {
                case simdjson::ondemand::json_type::string:
                    touched += std::string_view(value.get_string()).size();
                    break;
                case simdjson::ondemand::json_type::number:
                    touched += static_cast<std::size_t>(value.get_int64());
                    break;
                case simdjson::ondemand::json_type::array:
                    for (auto item : value.get_array())
                        touched += std::string_view(item.get_string()).size();
                    break;
                case simdjson::ondemand::json_type::object:
                    for (auto inner : value.get_object()) {
                        touched += std::string_view(inner.value().get_string()).size();
                    }
                    break;
                default:
                    break;
            }
        }
    }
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

int catalogueRun(const std::filesystem::path& bundleDirectory) {
    const auto directory = temporaryDirectory();
    const std::optional<Bundle> bundle = Bundle::open(bundleDirectory);
    const auto emojiFile = bundle->pathForResource("emoji", "json");

    auto start = Clock::now();
    const std::size_t touched = onDemandPass(*emojiFile);
    const double onDemand = millisecondsSince(start);

    PreferencesStore preferences(directory / "preferences.plist");
    SettingsKeys keys(preferences);
    StandardOutput output;
    Platform platform;
    platform.output = &output;
    platform.preferences = &preferences;
    platform.mainBundle = bundle;
    start = Clock::now();
    Catalogue catalogue(platform, keys);
    catalogue.allEmojis();
    catalogue.emojisByBaseCodepoint();
    catalogue.emojiGroups();
    catalogue.groupsByBaseCodepoint();
    catalogue.emojiKeywords();
    const double build = millisecondsSince(start);

    std::printf(
        "first catalogue build %.2f ms (%zu emojis); bare On-Demand pass %.2f ms (%zu); ratio "
        "%.2f\n",
        build, catalogue.allEmojis().size(), onDemand, touched, build / onDemand);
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
    return catalogueRun(bundle);
}
