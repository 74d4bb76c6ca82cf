/*
 * Checks that the three control sizes are listed in the order small, regular, large, and that each
 * raw value reads back to its case. Reading accepts only the exact raw text, with no trimming or
 * case folding.
 */
#include "app/values/emoji_control_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillop {
namespace {

TEST(EmojiControlSize, CasesInOrderWithTheirRawValues) {
    std::vector<std::string> raw;
    for (EmojiControlSize size : EmojiControlSizes::allCases) {
        raw.push_back(rawValue(size));
        EXPECT_EQ(emojiControlSizeFromRawValue(rawValue(size)), size);
    }
    EXPECT_EQ(raw, (std::vector<std::string>{"Small", "Regular", "Large"}));
    EXPECT_EQ(EmojiControlSizes::allCases[0], EmojiControlSize::small);
    EXPECT_EQ(EmojiControlSizes::allCases[1], EmojiControlSize::regular);
    EXPECT_EQ(EmojiControlSizes::allCases[2], EmojiControlSize::large);
}

TEST(EmojiControlSize, OnlyTheExactRawValueGivesACase) {
    EXPECT_EQ(emojiControlSizeFromRawValue("Large"), EmojiControlSize::large);
    // Each near miss differs from a valid raw value only in case, spacing or spelling, so each
    // must give no case.
    for (const char* raw : {"large", "Large ", " Large", "LARGE", "", "Medium", "regular"}) {
        EXPECT_FALSE(emojiControlSizeFromRawValue(raw)) << '"' << raw << '"';
    }
}

}  // namespace
}  // namespace quillop
