/*
 * Checks the catalogue's search over the twelve hand-shaped records from hands(). It covers
 * ranking of exact, prefix, substring and other matches, normalisation of queries and texts, early
 * refusal of queries too long to match, the empty-query listing led by recent groups, skin tone
 * substitution, and concurrent searches on a fresh catalogue. Every query goes through find(),
 * which turns result entries back into base code points so expectations read as record bases.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/search_index.h"
#include "fixture_bundle.h"

namespace quillop {
namespace {

using testing::FixtureBundle;
using testing::Record;

// thumbsup names the two tone records as children and they name it as diversity, so the three form
// one group. The order values fix the catalogue order that breaks ties within each rank.
std::vector<Record> hands() {
    const std::vector<std::string> thumbsUp = {"thumbsup"};
    return {
        {.base = "ok", .name = "OK hand", .shortname = ":ok_hand:", .order = 1},
        {.base = "thumbsup",
         .name = "thumbs up",
         .shortname = ":thumbsup:",
         .fullyQualified = "1f44d",
         .order = 2,
         .keywords = {"hand", "good"},
         .children = {"thumbsup-light", "thumbsup-dark"}},
        {.base = "thumbsup-light",
         .name = "thumbs up: light skin tone",
         .shortname = ":thumbsup_tone1:",
         .order = 3,
         .diversity = thumbsUp},
        {.base = "thumbsup-dark",
         .name = "thumbs up: dark skin tone",
         .shortname = ":thumbsup_tone5:",
         .order = 4,
         .diversity = thumbsUp},
        {.base = "splayed",
         .name = "hand with fingers splayed",
         .shortname = ":splayed:",
         .order = 5},
        {.base = "back", .name = "raised back of hand", .shortname = ":hand_back:", .order = 6},
        {.base = "raised", .name = "raised hand", .shortname = ":hand:", .order = 7},
        {.base = "exact", .name = "Hand", .shortname = ":open:", .order = 8},
        {.base = "shake", .name = "handshake", .shortname = ":handshake:", .order = 9},
        {.base = "clap",
         .name = "clapping hands",
         .shortname = ":clap:",
         .order = 10,
         .keywords = {"applause"}},
        {.base = "coffee",
         .name = "hot beverage",
         .shortname = ":coffee:",
         .order = 11,
         .keywords = {"café"}},
        {.base = "down",
         .name = "thumbs down",
         .shortname = ":thumbsdown:",
         .order = 12,
         .keywords = {"hand"}},
    };
}

std::vector<std::string> bases(const std::vector<const Emoji*>& results) {
    std::vector<std::string> codes;
    for (const Emoji* emoji : results) codes.emplace_back(emoji->baseCodepoint);
    return codes;
}

class Search : public ::testing::Test {
  protected:
    std::vector<std::string> find(std::string_view query) {
        return bases(bundle.catalogue().search(query));
    }

    // Built once per test; all of a test's searches share its catalogue unless reset() is called.
    FixtureBundle bundle{hands()};
};

TEST_F(Search, RanksExactThenPrefixThenSubstringThenOtherMatchesInCatalogueOrder) {
    // Exact by name ("Hand") and by short name (":hand:"); prefix; substring, also for a short
    // name that only begins with the query; keyword only.
    EXPECT_EQ(find("hand"), (std::vector<std::string>{"raised", "exact", "splayed", "shake", "ok",
                                                      "back", "clap", "thumbsup", "down"}));
    // Both match by prefix of their normalised names; thumbsup (order 2) comes before down (order
    // 12).
    EXPECT_EQ(find("thumbs"), (std::vector<std::string>{"thumbsup", "down"}));
    EXPECT_EQ(find("applause"), std::vector<std::string>{"clap"});
    // No match gives an empty list, with no fallback.
    EXPECT_EQ(find("zebra"), std::vector<std::string>{});
}

TEST_F(Search, NormalisesTheQueryAndTheTexts) {
    // Every spelling below normalises to "thumbsup", so each must give exactly this list.
    const auto thumbsUp = find("thumbs up");
    EXPECT_EQ(thumbsUp.front(), "thumbsup");
    for (const char* query : {"Thumbs_Up", "thumbsup", "THUMBS:UP,", ":thumbsup:"}) {
        EXPECT_EQ(find(query), thumbsUp) << query;
    }
    // Only the keyword "café" reaches coffee, so diacritics are folded in the texts as well as in
    // the query.
    const auto cafe = find("cafe");
    EXPECT_EQ(cafe, std::vector<std::string>{"coffee"});
    for (const char* query : {"café", "CAFÉ", "cafe\u0301"}) EXPECT_EQ(find(query), cafe) << query;
}

TEST_F(Search, AQueryLongerThanEveryTextFindsNothingWithoutBeingNormalised) {
    const SearchIndex& index = bundle.catalogue().searchIndex();
    // The longest text, 22 bytes normalised.
    const std::string longest = "Hand with fingers splayed";
    EXPECT_EQ(index.normalize(longest), "handwithfingerssplayed");
    EXPECT_EQ(find(longest), std::vector<std::string>{"splayed"});
    // 4 * 22 + 1 bytes: at most four bytes per character means more than 22 characters, longer
    // than any normalised text. normalize() therefore returns it unchanged and the search finds
    // nothing.
    const std::string tooLong(4 * 22 + 1, 'A');
    EXPECT_EQ(index.normalize(tooLong), tooLong);
    EXPECT_TRUE(find(tooLong).empty());
    EXPECT_TRUE(find(std::string(100'000, '\xcc')).empty()) << "not UTF-8 either";

    // Marks normalise away however many there are.
    std::string marked = "cafe";
    while (marked.size() < 200'000) marked += "\u0301\u0316";
    // The marks make the query far longer than 4 * 22 bytes, yet it still finds coffee. So length
    // is judged by what normalising keeps, not by raw size.
    EXPECT_EQ(find(marked), std::vector<std::string>{"coffee"});
}

TEST_F(Search, AQueryOfSeparatorsOnlyFindsNothingAndOneLetterFindsEveryTextWithIt) {
    // Separators normalise to nothing, and that finds nothing, unlike the literal empty query,
    // which lists every group.
    for (const char* query : {" ", "_", ":", ",", " _:, "}) EXPECT_TRUE(find(query).empty());
    EXPECT_EQ(find("y"), std::vector<std::string>{"splayed"});
    // "g" is a substring of "fingers" (splayed, order 5), "clapping" (clap, 10) and "beverage"
    // (coffee, 11), and only of the keyword "good" for thumbsup. So thumbsup comes last despite
    // order 2.
    EXPECT_EQ(find("g"), (std::vector<std::string>{"splayed", "clap", "coffee", "thumbsup"}));
}

TEST_F(Search, GivesTheSameEntriesEveryTime) {
    const Catalogue& catalogue = bundle.catalogue();
    // Results are pointers into the catalogue: both calls must give the same pointers, and the
    // same one the base-code-point map holds.
    const auto first = catalogue.search("h");
    const auto second = catalogue.search("h");
    ASSERT_EQ(first, second);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front()->id, second.front()->id);
    EXPECT_EQ(first.front(), catalogue.emojisByBaseCodepoint().at(first.front()->baseCodepoint));
}

TEST_F(Search, EmptyQueryListsRecentGroupsNewestFirstThenTheOthers) {
    EXPECT_EQ(find(""), (std::vector<std::string>{"ok", "thumbsup", "splayed", "back", "raised",
                                                  "exact", "shake", "clap", "coffee", "down"}));
    // "gone" and "thumbsup-light-unknown" match no group and are skipped. The rest come
    // last-stored first (coffee, thumbsup, ok, clap), then the remaining groups in catalogue
    // order.
    bundle.keys.recentlyUsedGroupBaseCodepoints().set(
        {"clap", "gone", "ok", "thumbsup", "thumbsup-light-unknown", "coffee"});
    EXPECT_EQ(find(""), (std::vector<std::string>{"coffee", "thumbsup", "ok", "clap", "splayed",
                                                  "back", "raised", "exact", "shake", "down"}));
}

TEST_F(Search, ShowsTheChosenToneWhereTheGroupHasIt) {
    bundle.keys.skinTone().set(SkinTone::dark);
    EXPECT_EQ(find("thumbs"), (std::vector<std::string>{"thumbsup-dark", "down"}));
    bundle.keys.recentlyUsedGroupBaseCodepoints().set({"thumbsup"});
    EXPECT_EQ(find("").front(), "thumbsup-dark");
    bundle.keys.skinTone().set(SkinTone::light);
    EXPECT_EQ(find("thumbs"), (std::vector<std::string>{"thumbsup-light", "down"}));
    bundle.keys.skinTone().set(SkinTone::medium);
    // No medium record exists in the thumbsup group, so the group shows its standard record.
    EXPECT_EQ(find("thumbs"), (std::vector<std::string>{"thumbsup", "down"}));
}

TEST_F(Search, TwoSearchesRunAtOnceOnAFreshCatalogue) {
    const std::vector<std::string> queries = {"hand", "", "thumbs up", "h", "cafe", "a"};
    std::vector<std::vector<std::string>> expected;
    for (const auto& query : queries) expected.push_back(find(query));

    // reset() gives a catalogue not yet searched, so both threads race on its first use. Every
    // result must equal the single-threaded answer for the same query.
    bundle.reset();
    const Catalogue& catalogue = bundle.catalogue();
    std::vector<std::vector<std::vector<std::string>>> seen(2);
    std::vector<std::thread> threads;
    for (auto& results : seen) {
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                for (const auto& query : queries) {
                    results.push_back(bases(catalogue.search(query)));
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& results : seen) {
        ASSERT_EQ(results.size(), 50 * queries.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i], expected[i % queries.size()]);
        }
    }
}

}  // namespace
}  // namespace quillop
