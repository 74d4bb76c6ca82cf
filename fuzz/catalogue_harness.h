/*
 * Gives the fuzz targets one reusable bundle in a temporary directory and a fresh catalogue over
 * it for each input. The constructor makes the resources folder and wires the capturing output and
 * preferences store into the platform once. Each run then overwrites both data files, reopens the
 * bundle, builds a new catalogue and, only when preparation succeeds, searches a fixed set of
 * queries. The output, preferences, settings keys and platform last as long as the harness. The
 * directory is shared by every run and is removed when the process exits.
 */
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/values/settings_keys.h"
#include "catalogue/catalogue.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"

namespace quillop::fuzz {

// A bundle whose two data files the fuzz target writes, and a fresh catalogue over it that
// loads them, builds every table and searches.
class CatalogueHarness {
  public:
    // Members are built in declaration order, so preferences_ already exists when keys_ takes it;
    // the platform's pointers can only be set once all members are built, which is why that
    // happens in the body.
    CatalogueHarness() : preferences_(directory() / "preferences.plist"), keys_(preferences_) {
        std::filesystem::create_directories(resources());
        platform_.output = &output_;
        platform_.preferences = &preferences_;
    }

    void run(std::string_view emoji, std::string_view keywords) {
        // Each temporary stream is closed at the end of its statement, so the file is complete on
        // disk before the bundle is opened below.
        std::ofstream(resources() / "emoji.json", std::ios::binary | std::ios::trunc) << emoji;
        std::ofstream(resources() / "emoji-keywords.json", std::ios::binary | std::ios::trunc)
            << keywords;
        // The bundle is opened again on every run, after both writes, so that it sees this input's
        // files.
        platform_.mainBundle = Bundle::open(directory() / "Fuzz.app");
        Catalogue catalogue(platform_, keys_);
        if (catalogue.prepare()) {
            for (const char* query : {"", "a", "face", ":smile:", "\xc3\xa9"})
                catalogue.search(query);
        }
        // Takes the output collected during this run and drops it.
        output_.take();
    }

    // The ordinary data files' shape, for the file a target does not vary.
    static constexpr std::string_view emojiFile =
        R"({"1f600":{"name":"grinning face","category":"people","order":1,"display":1,)"
        R"("shortname":":grinning:","shortname_alternates":[],"diversity":null,)"
        R"("diversity_children":[],"code_points":{"base":"1f600","fully_qualified":"1f600"},)"
        R"("keywords":["face","grin"]}})";
    static constexpr std::string_view keywordsFile =
        "{\"\xf0\x9f\x98\x80\": [\"grinning_face\", \"smile\"]}";

  private:
    static const std::filesystem::path& directory() {
        static const std::filesystem::path path = [] {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "quillop-fuzz-XXXXXX").string();
            // mkdtemp fills in the trailing XXXXXX of `pattern` in place, so the path returned
            // below is the created one; without a directory no file could be written, so the run
            // aborts.
            if (!::mkdtemp(pattern.data())) std::abort();
            // Registered once, from inside the static initializer, so the directory and everything
            // in it is removed at normal process exit.
            std::atexit([] { std::filesystem::remove_all(directory()); });
            return std::filesystem::path(pattern);
        }();
        return path;
    }
    static std::filesystem::path resources() {
        return directory() / "Fuzz.app" / "Contents" / "Resources";
    }

    CapturingOutput output_;
    PreferencesStore preferences_;
    SettingsKeys keys_;
    Platform platform_;
};

}  // namespace quillop::fuzz
