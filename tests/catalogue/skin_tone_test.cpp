/*
 * Pins the parsing of skin tone names. skinToneFromName accepts each raw value, plus
 * space-separated spellings of the two hyphenated medium tones. skinToneFromRawValue accepts only
 * the values rawValue produces.
 */
#include "catalogue/skin_tone.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillop {
namespace {

TEST(SkinToneFromName, RecognisesRawValuesAndTheUnhyphenatedMediumTones) {
    const struct {
        std::string name;
        std::optional<SkinTone> tone;
    } cases[] = {
        {"standard tone", SkinTone::standard},
        {"light skin tone", SkinTone::light},
        {"medium-light skin tone", SkinTone::mediumLight},
        {"medium light skin tone", SkinTone::mediumLight},
        {"medium skin tone", SkinTone::medium},
        {"medium-dark skin tone", SkinTone::mediumDark},
        {"medium dark skin tone", SkinTone::mediumDark},
        {"dark skin tone", SkinTone::dark},
        {"Light skin tone", std::nullopt},
        {"light skin tone ", std::nullopt},
        {"medium  light skin tone", std::nullopt},
        {"medium light", std::nullopt},
        {"woman", std::nullopt},
        {"", std::nullopt},
    };
    // Matching is exact: a capital letter, a trailing or doubled space, or a missing suffix each
    // give no tone.
    for (const auto& c : cases) EXPECT_EQ(skinToneFromName(c.name), c.tone) << c.name;
}

TEST(SkinToneFromRawValue, AcceptsOnlyTheSixRawValues) {
    for (SkinTone tone : SkinTones::allCases) EXPECT_EQ(skinToneFromRawValue(rawValue(tone)), tone);
    // The unhyphenated spelling that skinToneFromName accepts is not a raw value.
    EXPECT_EQ(skinToneFromRawValue("medium light skin tone"), std::nullopt);
    EXPECT_EQ(rawValue(SkinTone::mediumLight), "medium-light skin tone");
}

}  // namespace
}  // namespace quillop
