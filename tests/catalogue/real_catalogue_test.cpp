#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/values/settings_keys.h"
#include "catalogue/catalogue.h"
#include "platform/output.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

// The two data files the application ships, from the built bundle.
class RealCatalogue : public ::testing::Test {
  protected:
    static Platform bundlePlatform(Output& output) {
        Platform platform;
        platform.output = &output;
        platform.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
        return platform;
    }

    std::vector<std::string> values(std::string_view query, std::size_t count) {
        std::vector<std::string> texts;
        for (const Emoji* emoji : catalogue.search(query)) {
            if (texts.size() == count) break;
            texts.emplace_back(emoji->value);
        }
        return texts;
    }

    testing::TemporaryDirectory directory;
    CapturingOutput output;
    PreferencesStore preferences{directory.path() / "preferences.plist"};
    SettingsKeys keys{preferences};
    Platform platform = bundlePlatform(output);
    Catalogue catalogue{platform, keys};
};

TEST_F(RealCatalogue, LoadsEveryDisplayedRecord) {
    ASSERT_TRUE(catalogue.prepare());
    EXPECT_TRUE(output.lines().empty());
    EXPECT_EQ(catalogue.joyPixelsEmojis()->records.size(), 3918u);
    EXPECT_EQ(catalogue.allEmojis().size(), 3918u);
    EXPECT_EQ(catalogue.emojiGroups().size(), 1888u);
    EXPECT_EQ(catalogue.emojiKeywords()->entries.size(), 1914u);
    EXPECT_EQ(catalogue.search("").size(), 1888u);

    const Emoji& bosnia = *catalogue.emojisByBaseCodepoint().at("1f1e7-1f1e6");
    EXPECT_EQ(bosnia.name, "flag: Bosnia & Herzegovina");
    EXPECT_EQ(bosnia.value, "\U0001F1E7\U0001F1E6");

    const EmojiGroup& thumbsUp = *catalogue.groupsByBaseCodepoint().at("1f44d-1f3fb");
    EXPECT_EQ(thumbsUp.standard().baseCodepoint, "1f44d");
    for (SkinTone tone : SkinTones::allCases) EXPECT_NE(thumbsUp.variant(tone), nullptr);
    EXPECT_EQ(thumbsUp.variant(SkinTone::mediumDark)->name, "thumbs up");
}

TEST_F(RealCatalogue, FindsWellKnownEmojisFirst) {
    EXPECT_EQ(values("thumbs", 3), (std::vector<std::string>{"👍", "👎"}));
    EXPECT_EQ(values("Thumbs_Up", 1), std::vector<std::string>{"👍"});
    EXPECT_EQ(values("pizza", 1), std::vector<std::string>{"🍕"});
    EXPECT_EQ(values("cat", 2), (std::vector<std::string>{"🐱", "🐈"}));
    EXPECT_EQ(values("rocket", 1), std::vector<std::string>{"🚀"});
    EXPECT_EQ(values("aland", 1), std::vector<std::string>{"🇦🇽"});
    EXPECT_TRUE(values("xyz", 1).empty());

    keys.skinTone().set(SkinTone::dark);
    EXPECT_EQ(values("thumbs", 3), (std::vector<std::string>{"👍🏿", "👎🏿"}));
    keys.recentlyUsedGroupBaseCodepoints().set({"1f355", "1f680"});
    EXPECT_EQ(values("", 3), (std::vector<std::string>{"🚀", "🍕", "😀"}));
}

std::vector<std::string> texts(TextList list) { return {list.begin(), list.end()}; }
std::vector<std::string> texts(const nlohmann::json& list) {
    return list.get<std::vector<std::string>>();
}

std::vector<std::string> sorted(TextList list) {
    auto result = texts(list);
    std::sort(result.begin(), result.end());
    return result;
}

// Every record and every emoji against the file as a second, independent decoder reads it.
TEST_F(RealCatalogue, HoldsTheFilesRecordsFieldByField) {
    ASSERT_TRUE(catalogue.prepare());
    std::ifstream in(std::filesystem::path(QUILLOP_BUNDLE_DIR) / "Contents" / "Resources" /
                     "emoji.json");
    const auto file = nlohmann::json::parse(in);
    std::map<std::string, const nlohmann::json*> byBase;
    for (const auto& [key, record] : file.items()) {
        byBase[record["code_points"]["base"].get<std::string>()] = &record;
    }
    const auto& records = catalogue.joyPixelsEmojis()->records;
    const auto& emojis = catalogue.allEmojis();
    ASSERT_EQ(records.size(), emojis.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const JoyPixelsEmoji& record = records[i];
        SCOPED_TRACE(std::string(record.code_points.base));
        const auto found = byBase.find(std::string(record.code_points.base));
        ASSERT_NE(found, byBase.end());
        const nlohmann::json& json = *found->second;
        EXPECT_EQ(record.name, json["name"].get<std::string>());
        EXPECT_EQ(record.category, json["category"].get<std::string>());
        EXPECT_EQ(record.order, json["order"].get<std::int64_t>());
        EXPECT_EQ(record.display, json["display"].get<std::int64_t>());
        EXPECT_EQ(record.shortname, json["shortname"].get<std::string>());
        EXPECT_EQ(texts(record.shortname_alternates), texts(json["shortname_alternates"]));
        const auto diversity = json.value("diversity", nlohmann::json());
        ASSERT_EQ(record.diversity.has_value(), !diversity.is_null());
        if (record.diversity) {
            EXPECT_EQ(texts(*record.diversity), texts(diversity));
        }
        EXPECT_EQ(texts(record.diversity_children), texts(json["diversity_children"]));
        EXPECT_EQ(record.code_points.base, json["code_points"]["base"].get<std::string>());
        EXPECT_EQ(record.code_points.fully_qualified,
                  json["code_points"]["fully_qualified"].get<std::string>());
        EXPECT_EQ(texts(record.keywords), texts(json["keywords"]));

        const Emoji& emoji = emojis[i];
        EXPECT_EQ(emoji.shortname, record.shortname);
        EXPECT_EQ(emoji.baseCodepoint, record.code_points.base);
        EXPECT_EQ(emoji.fullyQualifiedCodepoint, record.code_points.fully_qualified);
        EXPECT_EQ(texts(emoji.parentCodepoints),
                  record.diversity ? texts(*record.diversity) : std::vector<std::string>());
        EXPECT_EQ(texts(emoji.childCodepoints), texts(record.diversity_children));
    }

    const struct {
        const char* base;
        std::string name;
        std::string value;
        std::vector<std::string> tags;
        std::vector<SkinTone> tones;
        std::vector<std::string> keywords;
    } expected[] = {
        {"1f44d",
         "thumbs up",
         "\U0001F44D",
         {},
         {},
         {"+1", "accept", "agree", "approve", "awesome", "body", "cool", "good", "hand", "like",
          "ok", "sign", "thumb", "thumbs_up", "thumbsup", "up", "yes"}},
        {"1f44d-1f3fe",
         "thumbs up",
         "\U0001F44D\U0001F3FE",
         {},
         {SkinTone::mediumDark},
         {"+1", "hand", "medium-dark skin tone", "thumb", "up"}},
        {"1f1e7-1f1e6",
         "flag: Bosnia & Herzegovina",
         "\U0001F1E7\U0001F1E6",
         {"Bosnia & Herzegovina"},
         {},
         {"banner", "bosnia", "bosnia_herzegovina", "country", "flag", "flag_bosnia_herzegovina",
          "herzegovina", "nation"}},
        {"1f48f-1f3fd", "kiss", "\U0001F48F\U0001F3FD", {}, {SkinTone::medium}, {}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.base);
        const Emoji& emoji = *catalogue.emojisByBaseCodepoint().at(e.base);
        EXPECT_EQ(emoji.name, e.name);
        EXPECT_EQ(emoji.value, e.value);
        EXPECT_EQ(texts(emoji.tags), e.tags);
        EXPECT_EQ(std::vector<SkinTone>(emoji.skinTones.begin(), emoji.skinTones.end()), e.tones);
        EXPECT_EQ(sorted(emoji.keywords), e.keywords);
    }
}

}  // namespace
}  // namespace quillop
