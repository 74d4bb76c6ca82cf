// emoji-search [--tone RAW] [--recent BASECODE]... [--] WORD...
//
// The words, joined by single spaces, are one query, as a person types it into the picker
// ("thumbs up"); an empty word alone is the empty query. Prints one line per result (value, name
// and base code point separated by tabs); a query without results says so on standard error and
// exits with status 1. --recent codes are given oldest first, as the settings store them.
// Settings live in a temporary store, so the user's own are never read or written.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/values/settings_keys.h"
#include "catalogue/catalogue.h"
#include "catalogue/skin_tone.h"
#include "platform/bundle.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"

namespace {

using namespace quillop;

constexpr int usageStatus = 2;

int usage(const std::string& problem) {
    std::fprintf(stderr, "emoji-search: %s\n", problem.c_str());
    std::fprintf(stderr, "usage: emoji-search [--tone RAW] [--recent BASECODE]... [--] WORD...\n");
    std::fprintf(stderr, "  RAW is one of:");
    for (SkinTone tone : SkinTones::allCases)
        std::fprintf(stderr, " \"%s\"", rawValue(tone).c_str());
    std::fprintf(stderr, "\n");
    return usageStatus;
}

// A directory of its own under the system's temporary directory, removed with its contents.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "emoji-search-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<SkinTone> tone;
    std::vector<std::string> recent;
    std::vector<std::string> words;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--tone" || argument == "--recent")) {
            if (i + 1 == argc) return usage(std::string(argument) + " needs a value");
            const std::string value = argv[++i];
            if (argument == "--recent") {
                recent.push_back(value);
            } else if (!(tone = skinToneFromRawValue(value))) {
                return usage("unknown skin tone \"" + value + "\"");
            }
        } else if (options && argument.starts_with("--")) {
            return usage("unknown option " + std::string(argument));
        } else {
            words.emplace_back(argument);
        }
    }
    if (words.empty()) return usage("no query given");
    std::string query = words.front();
    for (std::size_t i = 1; i < words.size(); ++i) query += " " + words[i];

    // A reader that stops early (| head) must not kill the tool before it removes its settings.
    std::signal(SIGPIPE, SIG_IGN);
    ScratchDirectory scratch;
    if (scratch.path().empty()) {
        std::fprintf(stderr, "emoji-search: cannot create a temporary settings directory\n");
        return EXIT_FAILURE;
    }
    PreferencesStore preferences(scratch.path() / "preferences.plist");
    SettingsKeys keys(preferences);
    if (tone) keys.skinTone().set(*tone);
    if (!recent.empty()) keys.recentlyUsedGroupBaseCodepoints().set(recent);

    StandardOutput output;
    Platform platform;
    platform.output = &output;
    platform.preferences = &preferences;
    platform.mainBundle = Bundle::containingExecutable();
    if (!platform.mainBundle) platform.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);

    const Catalogue catalogue(platform, keys);
    if (!catalogue.prepare()) return EXIT_FAILURE;
    const auto results = catalogue.search(query);
    if (results.empty()) {
        std::fprintf(stderr, "emoji-search: no emoji found for \"%s\"\n", query.c_str());
        return EXIT_FAILURE;
    }
    for (const Emoji* emoji : results) {
        output.line(emoji->value + "\t" + emoji->name + "\t" + emoji->baseCodepoint);
    }
    return EXIT_SUCCESS;
}
