/*
 * Writes emoji data files into a Test.app bundle under the fixture's directory and builds a
 * Catalogue over it on first request. emojiFile turns records into the emoji.json object keyed by
 * base codepoint, using ordered_json so keys keep record order. The constructor wires the bundle,
 * output and preferences into the platform before any catalogue exists.
 */
#include "fixture_bundle.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace quillop::testing {

std::string emojiFile(const std::vector<Record>& records) {
    nlohmann::ordered_json file = nlohmann::ordered_json::object();
    for (const Record& record : records) {
        nlohmann::ordered_json json = {
            {"name", record.name},
            {"category", record.category},
            {"order", record.order},
            {"display", record.display},
            {"shortname", record.shortname},
            {"shortname_alternates", nlohmann::ordered_json::array()},
            {"diversity", nullptr},
            {"diversity_children", record.children},
            {"code_points", {{"base", record.base}, {"fully_qualified", record.fullyQualified}}},
            {"keywords", record.keywords},
        };
        // "diversity" stays null unless the record names parents.
        if (record.diversity) json["diversity"] = *record.diversity;
        // A repeated base replaces the earlier value, and the key keeps its first position.
        file[record.base] = json;
    }
    return file.dump();
}

FixtureBundle::FixtureBundle(std::string_view emoji, std::string_view keywords)
    : preferences(directory_.path() / "preferences.plist") {
    std::filesystem::create_directories(directory_.path() / "Test.app" / "Contents" / "Resources");
    write("emoji.json", emoji);
    write("emoji-keywords.json", keywords);
    platform_.output = &output;
    platform_.preferences = &preferences;
    platform_.mainBundle = Bundle::open(directory_.path() / "Test.app");
}

std::filesystem::path FixtureBundle::resource(const std::string& name) const {
    return directory_.path() / "Test.app" / "Contents" / "Resources" / name;
}

void FixtureBundle::write(const std::string& name, std::string_view contents) const {
    // Binary mode writes the contents byte for byte.
    std::ofstream(resource(name), std::ios::binary) << contents;
}

const Catalogue& FixtureBundle::catalogue() {
    // Built on first request, so a test can change or remove files before the catalogue sees them.
    if (!catalogue_) catalogue_.emplace(platform_, keys);
    return *catalogue_;
}

}  // namespace quillop::testing
