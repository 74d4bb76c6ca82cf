#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/values/settings_keys.h"
#include "catalogue/catalogue.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "temporary_directory.h"

namespace quillop::testing {

// A record of the emoji data file.
struct Record {
    std::string base{};
    std::string name{};
    std::string shortname{};
    std::string fullyQualified{};
    std::int64_t order = 0;
    std::vector<std::string> keywords{};
    std::vector<std::string> children{};
    std::optional<std::vector<std::string>> diversity{};
    std::string category = "people";
    std::int64_t display = 1;
};

// The emoji data file holding `records`, keyed by their base code points.
std::string emojiFile(const std::vector<Record>& records);

// A bundle directory in a temporary directory holding the data files a test writes, with a
// catalogue over it whose output and settings the test reads and changes.
class FixtureBundle {
    TemporaryDirectory directory_;

  public:
    // Both data files: `emoji` and `keywords` as given.
    FixtureBundle(std::string_view emoji = "{}", std::string_view keywords = "{}");
    explicit FixtureBundle(const std::vector<Record>& records, std::string_view keywords = "{}")
        : FixtureBundle(emojiFile(records), keywords) {}

    // Writes Contents/Resources/<name>.
    void write(const std::string& name, std::string_view contents) const;
    std::filesystem::path resource(const std::string& name) const;

    // The catalogue of the bundle, made on first use; a fresh one after reset().
    const Catalogue& catalogue();
    void reset() { catalogue_.reset(); }

    CapturingOutput output;
    PreferencesStore preferences;
    SettingsKeys keys{preferences};

  private:
    Platform platform_;
    std::optional<Catalogue> catalogue_;
};

}  // namespace quillop::testing
