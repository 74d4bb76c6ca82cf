#include "catalogue/search_normalizer.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <string>

#include "catalogue/emoji.h"

namespace quillop {
namespace {

TEST(SearchNormalizer, RemovesSeparatorsAndFoldsCaseAndDiacritics) {
    const SearchNormalizer english("en_US");
    const struct {
        std::string text;
        std::string normalized;
    } cases[] = {
        {"Thumbs_Up", "thumbsup"},
        {"thumbs up", "thumbsup"},
        {":thumbsup:", "thumbsup"},
        {"a:b,c_d e", "abcde"},
        {"café", "cafe"},
        {"CAFÉ", "cafe"},
        {"cafe\u0301", "cafe"},
        {"Straße", "strasse"},
        {"São Tomé & Príncipe", "saotome&principe"},
        {"İstanbul", "istanbul"},
        {"Japanese “acceptable” button", "japanese“acceptable”button"},
        {"한국", "한국"},
        {"\U0001F44D\U0001F3FD", "\U0001F44D\U0001F3FD"},
        {" _:, ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(english.normalize(c.text), c.normalized) << c.text;
}

TEST(SearchNormalizer, FoldsTheDottedAndDotlessIAsTheLocaleDoes) {
    EXPECT_EQ(SearchNormalizer("en_US").normalize("DIYARBAKIR"), "diyarbakir");
    EXPECT_EQ(SearchNormalizer("tr_TR").normalize("DIYARBAKIR"), "d\u0131yarbak\u0131r");
    EXPECT_EQ(SearchNormalizer("tr_TR").normalize("İzmir"), "izmir");
    EXPECT_EQ(SearchNormalizer("az").normalize("I"), "\u0131");
}

// The search joins normalised texts with commas, so no character may normalise into one of the
// removed separators.
TEST(SearchNormalizer, NoCharacterFoldsIntoASeparator) {
    const SearchNormalizer english("en_US"), turkish("tr_TR");
    for (UChar32 c = 0x80; c <= 0x10ffff; ++c) {
        if (u_charType(c) == U_UNASSIGNED || u_charType(c) == U_SURROGATE) continue;
        char buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, c);
        const std::string text(buffer, static_cast<std::size_t>(length));
        for (const SearchNormalizer* normalizer : {&english, &turkish}) {
            const std::string folded = normalizer->normalize(text);
            ASSERT_EQ(folded.find_first_of(" _:,"), std::string::npos) << std::hex << c;
        }
    }
}

TEST(EmojiNormalize, UsesTheCurrentLocale) {
    EXPECT_EQ(Emoji::normalize("Thumbs_Up"), SearchNormalizer().normalize("Thumbs_Up"));
    EXPECT_EQ(Emoji::normalize("Café au lait"), "cafeaulait");
}

}  // namespace
}  // namespace quillop
