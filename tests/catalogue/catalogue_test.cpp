/*
 * Tests Catalogue over fixture bundles written to disk. It covers which records become emojis, how
 * skin-tone children are grouped under their parent, the lookups by base codepoint and the
 * identifiers drawn at each launch. It also covers keyword merging from emoji-keywords.json, how
 * prepare() reports missing or malformed files, and that lazily built tables are shared between
 * threads. wavingHands() supplies a parent with awkward children. Each test builds its own
 * FixtureBundle, whose output collects the lines the catalogue reports.
 */
#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fixture_bundle.h"

namespace quillop {
namespace {

using testing::FixtureBundle;
using testing::Record;

// Turns emojis into their base codepoints in order, so order and membership can be compared as one
// vector.
std::vector<std::string> bases(const std::vector<Emoji>& emojis) {
    std::vector<std::string> codes;
    for (const Emoji& emoji : emojis) codes.push_back(emoji.baseCodepoint);
    return codes;
}

// A waving hand whose children are two light ones, one of two tones, one without a tone, one
// that is not displayed and one that does not exist.
std::vector<Record> wavingHands() {
    // Every child's diversity list names "wave", tying it back to the parent. "wave-gone" is
    // listed as a child but has no record. "skipped" has a name that does not convert.
    const std::vector<std::string> parent = {"wave"};
    return {
        {.base = "wave",
         .name = "waving hand",
         .fullyQualified = "1f44b",
         .order = 1,
         .children = {"wave-l1", "wave-two", "wave-none", "wave-hidden", "wave-gone", "wave-l2",
                      "wave-d"}},
        {.base = "wave-l1",
         .name = "waving hand: light skin tone",
         .order = 2,
         .diversity = parent},
        {.base = "wave-two",
         .name = "waving hand: light skin tone, dark skin tone",
         .order = 3,
         .diversity = parent},
        {.base = "wave-none", .name = "waving hand: woman", .order = 4, .diversity = parent},
        {.base = "wave-hidden",
         .name = "waving hand: medium skin tone",
         .order = 5,
         .diversity = parent,
         .display = 0},
        {.base = "wave-l2",
         .name = "waving hand: light skin tone",
         .order = 6,
         .diversity = parent},
        {.base = "wave-d", .name = "waving hand: dark skin tone", .order = 7, .diversity = parent},
        {.base = "ok", .name = "OK hand", .fullyQualified = "1f44c", .order = 8},
        {.base = "skipped", .name = "a: b: c", .order = 9},
    };
}

TEST(Catalogue, BuildsEmojisGroupsAndLookupsInCatalogueOrder) {
    FixtureBundle bundle(wavingHands());
    const Catalogue& catalogue = bundle.catalogue();

    // Nine records give seven emojis in record order: "wave-hidden" has display 0 and "skipped"
    // fails conversion.
    EXPECT_EQ(bases(catalogue.allEmojis()),
              (std::vector<std::string>{"wave", "wave-l1", "wave-two", "wave-none", "wave-l2",
                                        "wave-d", "ok"}));
    EXPECT_EQ(catalogue.emojisByBaseCodepoint().size(), 7u);
    EXPECT_EQ(catalogue.emojisByBaseCodepoint().at("wave-none")->name, "waving hand: woman");

    const auto& groups = catalogue.emojiGroups();
    // Only entries without parents start groups, so there are two. Single-tone children become
    // variants. "wave-two" has two tones and "wave-none" has none, so neither is a variant.
    // "wave-l1" and "wave-l2" are both light, and the later one wins. No medium variant exists
    // because "wave-hidden" was dropped.
    ASSERT_EQ(groups.size(), 2u);
    const EmojiGroup& wave = groups[0];
    EXPECT_EQ(wave.standard().baseCodepoint, "wave");
    ASSERT_TRUE(wave.variant(SkinTone::light));
    EXPECT_EQ(wave.variant(SkinTone::light)->baseCodepoint, "wave-l2");
    EXPECT_EQ(wave.variant(SkinTone::dark)->baseCodepoint, "wave-d");
    EXPECT_EQ(wave.variant(SkinTone::medium), nullptr);
    EXPECT_EQ(wave.variant(SkinTone::mediumLight), nullptr);
    EXPECT_EQ(groups[1].standard().baseCodepoint, "ok");

    const auto& byCode = catalogue.groupsByBaseCodepoint();
    // Only group standards and variants that ended up in a group are indexed: wave, wave-l2,
    // wave-d and ok. The replaced "wave-l1" is not.
    EXPECT_EQ(byCode.size(), 4u);
    for (const char* code : {"wave", "wave-l2", "wave-d"})
        EXPECT_EQ(byCode.at(code), &wave) << code;
    EXPECT_EQ(byCode.at("ok"), &groups[1]);
    for (const char* code : {"wave-l1", "wave-two", "wave-none", "wave-hidden", "skipped"}) {
        EXPECT_FALSE(byCode.contains(code)) << code;
    }
    // The missing child "wave-gone" causes no report.
    EXPECT_TRUE(bundle.output.lines().empty());
}

TEST(Catalogue, GivesEveryEntryItsOwnIdentifierNewAtEveryLaunch) {
    FixtureBundle bundle(wavingHands());
    std::set<std::string> identifiers;
    for (const Emoji& emoji : bundle.catalogue().allEmojis()) {
        const std::string text = emoji.id.uuidString();
        // Index 14 is the UUID version digit, which is 4 for random identifiers.
        EXPECT_EQ(text[14], '4') << text;
        identifiers.insert(text);
    }
    EXPECT_EQ(identifiers.size(), 7u);
    const Uuid first = bundle.catalogue().allEmojis().front().id;
    // After the reset, the next catalogue draws fresh identifiers rather than repeating the
    // earlier ones.
    bundle.reset();
    EXPECT_NE(bundle.catalogue().allEmojis().front().id, first);
}

TEST(Catalogue, LaterEntriesWinOnTheSameBaseCodepoint) {
    FixtureBundle bundle(std::string(R"({
        "x": {"name":"first","category":"people","order":1,"display":1,"shortname":":a:",
              "shortname_alternates":[],"diversity_children":[],
              "code_points":{"base":"same","fully_qualified":"41"},"keywords":[]},
        "y": {"name":"second","category":"people","order":2,"display":1,"shortname":":b:",
              "shortname_alternates":[],"diversity_children":[],
              "code_points":{"base":"same","fully_qualified":"42"},"keywords":[]}})"));
    const Catalogue& catalogue = bundle.catalogue();
    // Both records stay in the list, but each base-codepoint lookup keeps only the second record
    // and its group.
    EXPECT_EQ(catalogue.allEmojis().size(), 2u);
    EXPECT_EQ(catalogue.emojisByBaseCodepoint().at("same")->name, "second");
    ASSERT_EQ(catalogue.emojiGroups().size(), 2u);
    EXPECT_EQ(catalogue.groupsByBaseCodepoint().at("same"), &catalogue.emojiGroups()[1]);
}

TEST(Catalogue, MergesTheExtraKeywordsOfTheEmojiText) {
    // The extra keywords are keyed by the emoji's text. The "uc6" marker is dropped, "face"
    // appears once, "happy" is added, and the entry for another emoji is ignored.
    FixtureBundle bundle(std::vector<Record>{{.base = "1f600",
                                              .name = "grinning face",
                                              .fullyQualified = "1f600",
                                              .keywords = {"face", "uc6"}}},
                         R"({"😀":["face","happy"],"😃":["other"]})");
    auto keywords = bundle.catalogue().allEmojis().at(0).keywords;
    std::sort(keywords.begin(), keywords.end());
    EXPECT_EQ(keywords, (std::vector<std::string_view>{"face", "happy"}));
}

TEST(Catalogue, ReadsTheExtraKeywordsAtTheFirstConversion) {
    // With no records, no conversion happens and the malformed keywords file goes unread and
    // unreported. prepare() then reads it and reports two lines, as in the badKeywords case below.
    FixtureBundle empty("{}", "[]");
    EXPECT_TRUE(empty.catalogue().allEmojis().empty());
    EXPECT_TRUE(empty.output.lines().empty());
    EXPECT_FALSE(empty.catalogue().prepare());
    EXPECT_EQ(empty.output.lines().size(), 2u);

    // With one record, the keywords file is read at that conversion and its bad top level is
    // reported once. The emoji still converts.
    FixtureBundle one(std::vector<Record>{{.base = "ok", .name = "OK hand"}}, "[]");
    EXPECT_EQ(one.catalogue().allEmojis().size(), 1u);
    ASSERT_EQ(one.output.lines().size(), 1u);
    EXPECT_NE(one.output.lines()[0].find("emoji-keywords.json\": its top level is not an object"),
              std::string::npos);
}

TEST(CataloguePrepare, ReportsWhetherBothFilesLoaded) {
    // A null text means the file is written empty and then removed. prepare() returns true only
    // when both files load. Every case must leave search("") empty.
    const struct {
        const char* label;
        const char* emoji;
        const char* keywords;
        bool prepared;
        std::vector<std::string> lines;
    } cases[] = {
        {"both", "{}", "{}", true, {}},
        {"noEmoji",
         nullptr,
         "{}",
         false,
         {"Quillop cannot run without its emoji data: emoji.json could not be loaded."}},
        {"noKeywords",
         "{}",
         nullptr,
         false,
         {"Quillop cannot run without its emoji data: emoji-keywords.json could not be loaded."}},
        {"neither",
         nullptr,
         nullptr,
         false,
         {"Quillop cannot run without its emoji data: emoji.json and emoji-keywords.json could "
          "not be loaded."}},
        {"badKeywords",
         "{}",
         "[]",
         false,
         {"Could not decode the emoji data file", "emoji-keywords.json could not be loaded."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FixtureBundle bundle(c.emoji ? c.emoji : "", c.keywords ? c.keywords : "");
        if (!c.emoji) std::filesystem::remove(bundle.resource("emoji.json"));
        if (!c.keywords) std::filesystem::remove(bundle.resource("emoji-keywords.json"));
        EXPECT_EQ(bundle.catalogue().prepare(), c.prepared);
        const auto lines = bundle.output.lines();
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
        }
        EXPECT_TRUE(bundle.catalogue().search("").empty());
    }
}

// With no main bundle, neither file can be found, and a single line reports both.
TEST(CataloguePrepare, WithoutAMainBundleReportsBothFilesMissing) {
    CapturingOutput output;
    PreferencesStore store(std::filesystem::path("/nonexistent/quillop/preferences.plist"));
    SettingsKeys keys(store);
    Platform platform;
    platform.output = &output;
    Catalogue catalogue(platform, keys);
    EXPECT_FALSE(catalogue.prepare());
    EXPECT_EQ(output.lines().size(), 1u);
    EXPECT_TRUE(catalogue.search("hand").empty());
}

TEST(Catalogue, BuildsEachTableOnceWhenThreadsAskTogether) {
    FixtureBundle bundle(wavingHands());
    const Catalogue& catalogue = bundle.catalogue();
    // Eight threads race. Even ones take the address of allEmojis and odd ones the address of
    // groupsByBaseCodepoint.
    std::vector<const void*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] {
            seen[i] = i % 2 ? static_cast<const void*>(&catalogue.groupsByBaseCodepoint())
                            : static_cast<const void*>(&catalogue.allEmojis());
        });
    }
    for (auto& thread : threads) thread.join();
    // Each address must match thread 0 or thread 1 by parity. Equal addresses show that one table
    // of each kind was built and shared.
    for (std::size_t i = 2; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i % 2]);
    EXPECT_EQ(catalogue.allEmojis().size(), 7u);
    EXPECT_EQ(catalogue.groupsByBaseCodepoint().size(), 4u);
}

}  // namespace
}  // namespace quillop
