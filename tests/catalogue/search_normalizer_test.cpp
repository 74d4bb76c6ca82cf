#include "catalogue/search_normalizer.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <functional>
#include <string>

#include "catalogue/emoji.h"

namespace quillop {
namespace {

// Calls `check` with every assigned character from `first` on, as UTF-8 text.
void forEachAssignedCharacter(UChar32 first,
                              const std::function<void(UChar32, const std::string&)>& check) {
    for (UChar32 c = first; c <= 0x10ffff; ++c) {
        if (u_charType(c) == U_UNASSIGNED || u_charType(c) == U_SURROGATE) continue;
        char buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, c);
        check(c, std::string(buffer, static_cast<std::size_t>(length)));
    }
}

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
        {"\u1f80", "\u03b1\u03b9"},  // the iota below an alpha folds to a letter
        {"\u0345", "\u03b9"},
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
    forEachAssignedCharacter(0x80, [&](UChar32 c, const std::string& text) {
        for (const SearchNormalizer* normalizer : {&english, &turkish}) {
            const std::string folded = normalizer->normalize(text);
            ASSERT_EQ(folded.find_first_of(" _:,"), std::string::npos) << std::hex << c;
        }
    });
}

// Marks in any number and any order are removed in one pass: decomposing a long run of them
// would reorder it in quadratic time.
TEST(SearchNormalizer, RemovesLongRunsOfMarksOfEveryClass) {
    std::string text = "A";
    const char* marks[] = {"\u0301", "\u0316", "\u0334", "\u05b0"};
    for (int i = 0; text.size() < 200'000; ++i) text += marks[i % 4];
    text += "\u00e9";
    EXPECT_EQ(SearchNormalizer("en_US").normalize(text), "ae");
    EXPECT_FALSE(SearchNormalizer("en_US").exceeds(text, 2));
    EXPECT_TRUE(SearchNormalizer("en_US").exceeds(text, 0));
}

// exceeds() counts exactly the characters that leave something behind.
TEST(SearchNormalizer, ExceedsCountsEveryCharacterThatNormalisingKeeps) {
    const SearchNormalizer english("en_US"), turkish("tr_TR");
    forEachAssignedCharacter(0x20, [&](UChar32 c, const std::string& text) {
        for (const SearchNormalizer* normalizer : {&english, &turkish}) {
            ASSERT_EQ(normalizer->exceeds(text, 0), !normalizer->normalize(text).empty())
                << std::hex << c;
        }
    });
    EXPECT_FALSE(english.exceeds("abc", 3));
    EXPECT_FALSE(english.exceeds(std::string(12, 'a'), 3)) << "four characters a byte at most";
    EXPECT_TRUE(english.exceeds(std::string(13, 'a'), 3));
    EXPECT_FALSE(english.exceeds(" _:, :thumbs_up:", 8));
}

TEST(EmojiNormalize, UsesTheCurrentLocale) {
    EXPECT_EQ(Emoji::normalize("Thumbs_Up"), SearchNormalizer().normalize("Thumbs_Up"));
    EXPECT_EQ(Emoji::normalize("Café au lait"), "cafeaulait");
}

}  // namespace
}  // namespace quillop
