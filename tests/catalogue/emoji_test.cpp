/*
 * Tests Emoji::fromJoyPixels on single hand-built records. It checks how the name splits into a
 * display name, comma-separated tags and skin tones, how the hex code points become the emoji's
 * text, which keywords are dropped and how extra keywords merge, and that codes and the given
 * identifier carry over. Emoji equality and hashing follow the base codepoint alone, while
 * EmojiGroup equality also weighs the variants set on a group.
 */
#include "catalogue/emoji.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/emoji_group.h"

namespace quillop {
namespace {

// The record's texts are views: `name` and `fullyQualified` must outlive it.
JoyPixelsEmoji record(std::string_view name, std::string_view fullyQualified = "1f600") {
    // Fixed values fill every field a conversion reads, so each test varies only the name and the
    // fully qualified code.
    JoyPixelsEmoji r;
    r.name = name;
    r.category = "people";
    r.display = 1;
    r.shortname = ":grinning:";
    r.code_points = {"1f600", fullyQualified};
    return r;
}

TEST(EmojiFromJoyPixels, SplitsTheNameIntoNameTagsAndSkinTones) {
    using T = SkinTone;
    // A name splits at ": " into a head and comma-separated parts. Lowercase skin-tone words leave
    // the name and become tones, and the other parts become tags. For example, "kiss: woman, man,
    // medium skin tone" gives name "kiss: woman, man", tags woman and man, and tone medium. Empty
    // parts vanish, "&amp;" is decoded once, and a second ": " or nothing left rejects the name.
    // Without a space, "fish:tail,fin" stays whole.
    const struct {
        std::string name;
        bool converts;
        std::string expectedName;
        std::vector<std::string> tags;
        std::vector<SkinTone> tones;
    } cases[] = {
        {"grinning face", true, "grinning face", {}, {}},
        {"waving hand: medium light skin tone", true, "waving hand", {}, {T::mediumLight}},
        {"waving hand: medium-light skin tone", true, "waving hand", {}, {T::mediumLight}},
        {"flag: Bosnia &amp; Herzegovina",
         true,
         "flag: Bosnia & Herzegovina",
         {"Bosnia & Herzegovina"},
         {}},
        {"kiss: woman, man, medium skin tone",
         true,
         "kiss: woman, man",
         {"woman", "man"},
         {T::medium}},
        {"people holding hands: light skin tone, dark skin tone",
         true,
         "people holding hands",
         {},
         {T::light, T::dark}},
        {"person: Light skin tone", true, "person: Light skin tone", {"Light skin tone"}, {}},
        {"person: standard tone", true, "person", {}, {T::standard}},
        {"a: : b", true, "a: b", {"b"}, {}},
        {": wave", true, "wave", {}, {}},
        {"family: , , man", true, "family: man", {"man"}, {}},
        {"fish:tail,fin", true, "fish:tail,fin", {}, {}},
        {"a &amp;amp; b", true, "a &amp; b", {}, {}},
        {"a: b: c", false, "", {}, {}},
        {"", false, "", {}, {}},
        {": : ", false, "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto emoji = Emoji::fromJoyPixels(record(c.name), nullptr, Uuid::random());
        // Rejected names yield no emoji, so nothing more is checked for them.
        ASSERT_EQ(emoji.has_value(), c.converts);
        if (!emoji) continue;
        EXPECT_EQ(emoji->name, c.expectedName);
        EXPECT_EQ(emoji->tags, c.tags);
        EXPECT_EQ(emoji->skinTones, c.tones);
    }
}

TEST(EmojiFromJoyPixels, BuildsTheValueFromTheFullyQualifiedScalars) {
    // Hex scalars are split at "-", with case ignored, leading zeros allowed and empty pieces
    // skipped. An empty code gives empty text. A surrogate, a value above 10ffff, one too long, a
    // non-hex digit or a leading "+" rejects the record.
    const struct {
        std::string fullyQualified;
        std::optional<std::string> value;
    } cases[] = {
        {"1f468-200d-1f469", "\U0001F468\u200D\U0001F469"},
        {"1F600", "\U0001F600"},
        {"0041-00e9", "A\u00e9"},
        {"-1f600--", "\U0001F600"},
        {"00000001f600", "\U0001F600"},
        {"10ffff", "\U0010FFFF"},
        {"", ""},
        {"d800", std::nullopt},
        {"110000", std::nullopt},
        {"100000000", std::nullopt},
        {"1f60g", std::nullopt},
        {"+1f600", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fullyQualified);
        auto emoji = Emoji::fromJoyPixels(record("grinning face", c.fullyQualified), nullptr,
                                          Uuid::random());
        ASSERT_EQ(emoji.has_value(), c.value.has_value());
        if (emoji) {
            EXPECT_EQ(emoji->value, *c.value);
        }
    }
}

TEST(EmojiFromJoyPixels, DropsVersionMarkersAndMergesTheExtraKeywordsOnce) {
    JoyPixelsEmoji r = record("grinning face");
    // Lowercase "uc" followed by digits, as in uc6 and uc10, is dropped along with two similar
    // entries, leaving eight. UC6, uc6a, u6, uc and ucs stay.
    r.keywords = {"uc6",  "uc10",  "uc",    "ucs",      "u6",      "UC6",
                  "uc6a", "smile", "uc6\n", "uc\u0663", "uc6\n\n", "face"};
    // Only the entry for this emoji's text is used. "smile" and "face" are already present and
    // stay single, and "happy" is added, giving nine.
    const EmojiKeywords extra = {{"\U0001F600", {"smile", "happy", "face"}},
                                 {"\U0001F601", {"other"}}};
    auto emoji = Emoji::fromJoyPixels(r, &extra, Uuid::random());
    ASSERT_TRUE(emoji);
    auto keywords = emoji->keywords;
    std::sort(keywords.begin(), keywords.end());
    EXPECT_EQ(keywords, (std::vector<std::string_view>{"UC6", "face", "happy", "smile", "u6", "uc",
                                                       "uc6\n\n", "uc6a", "ucs"}));

    auto withoutExtra = Emoji::fromJoyPixels(r, nullptr, Uuid::random());
    ASSERT_TRUE(withoutExtra);
    EXPECT_EQ(withoutExtra->keywords.size(), 8u);
}

TEST(EmojiFromJoyPixels, CarriesTheCodesAndTheGivenIdentifier) {
    JoyPixelsEmoji r = record("thumbs up: dark skin tone", "1f44d-1f3ff");
    r.shortname = ":thumbsup_tone5:";
    r.code_points.base = "1f44d-1f3ff";
    r.diversity = std::vector<std::string_view>{"1f44d"};
    // Children keep the order given, not sorted.
    r.diversity_children = {"b", "a"};
    const Uuid id = Uuid::random();
    auto first = Emoji::fromJoyPixels(r, nullptr, id);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, id);
    EXPECT_EQ(first->shortname, ":thumbsup_tone5:");
    EXPECT_EQ(first->baseCodepoint, "1f44d-1f3ff");
    EXPECT_EQ(first->fullyQualifiedCodepoint, "1f44d-1f3ff");
    EXPECT_EQ(first->parentCodepoints, std::vector<std::string>{"1f44d"});
    EXPECT_EQ(first->childCodepoints, (std::vector<std::string>{"b", "a"}));

    r.diversity.reset();
    // With no diversity list, the emoji has no parents.
    EXPECT_TRUE(Emoji::fromJoyPixels(r, nullptr, Uuid::random())->parentCodepoints.empty());
}

TEST(EmojiEquality, FollowsTheBaseCodepointAlone) {
    auto a = *Emoji::fromJoyPixels(record("grinning face"), nullptr, Uuid::random());
    auto b = *Emoji::fromJoyPixels(record("another name"), nullptr, Uuid::random());
    // c differs from a only in base codepoint, while a and b differ only in name.
    auto c = a;
    c.baseCodepoint = "1f601";
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Emoji>()(a), std::hash<Emoji>()(b));
    EXPECT_FALSE(a == c);

    EmojiGroup first(a), second(b), third(a);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::hash<EmojiGroup>()(first), std::hash<EmojiGroup>()(second));
    // Adding a variant to one of two equal groups makes them unequal, and so does a variant under
    // a different tone.
    third.setVariant(SkinTone::dark, c);
    EXPECT_FALSE(first == third);
    first.setVariant(SkinTone::light, c);
    EXPECT_FALSE(first == third);
}

}  // namespace
}  // namespace quillop
