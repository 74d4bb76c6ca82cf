/*
 * Loads the catalogue from the built application bundle at QUILLOP_BUNDLE_DIR and pins the counts
 * of records, groups and keywords, a few known entries and some search results. The fixture sends
 * the platform's output to a CapturingOutput and keeps preferences in a temporary directory. This
 * lets prepare() be checked to print nothing, and keeps settings a test changes within that test.
 */
#include <gtest/gtest.h>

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
    // Returned by value and initialised before `catalogue`, which takes it in its member
    // initialiser; the declaration order of the members fixes that order.
    static Platform bundlePlatform(Output& output) {
        Platform platform;
        platform.output = &output;
        platform.mainBundle = Bundle::open(QUILLOP_BUNDLE_DIR);
        return platform;
    }

    // Collects at most `count` result values in search order, and fewer if the search returns
    // fewer: "thumbs" asked for 3 gives 2.
    std::vector<std::string> values(std::string_view query, std::size_t count) {
        std::vector<std::string> texts;
        for (const Emoji* emoji : catalogue.search(query)) {
            if (texts.size() == count) break;
            texts.push_back(emoji->value);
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
    EXPECT_EQ(catalogue.emojiKeywords()->size(), 1914u);
    // An empty query lists one entry per group, so its size equals the group count, 1888, not the
    // record count, 3918.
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

    // The chosen tone changes which variant each group returns. For the stored recent list, the
    // last code point comes first, so 1f680 comes before 1f355.
    keys.skinTone().set(SkinTone::dark);
    EXPECT_EQ(values("thumbs", 3), (std::vector<std::string>{"👍🏿", "👎🏿"}));
    keys.recentlyUsedGroupBaseCodepoints().set({"1f355", "1f680"});
    EXPECT_EQ(values("", 3), (std::vector<std::string>{"🚀", "🍕", "😀"}));
}

}  // namespace
}  // namespace quillop
