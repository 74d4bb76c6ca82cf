/*
 * Checks the character-key table in two ways. The list from characterKeyCodes must equal a fixed
 * set of 65 codes, and isCharacterKeyCode must agree with that set for every 16-bit value. A
 * second test spot-checks named keys from platform/key_codes.h on both sides of the boundary.
 */
#include "activation/character_key_codes.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/key_codes.h"

namespace quillop {
namespace {

TEST(CharacterKeyCodesTest, HoldsExactlyTheSixtyFiveAnsiCharacterKeys) {
    const std::set<int> expected = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
        23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42, 43, 44, 45,
        46, 47, 50, 65, 67, 69, 71, 75, 76, 78, 81, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
    // Checks the literal itself, so a dropped or repeated code fails here and cannot hide inside
    // the set comparison below.
    ASSERT_EQ(expected.size(), 65u);
    const auto& codes = characterKeyCodes();
    EXPECT_EQ(std::set<int>(codes.begin(), codes.end()), expected);
    // The int counter runs to 0xFFFF inclusive, so the predicate is tested on every value a
    // uint16_t can hold. A uint16_t counter would wrap at 0xFFFF and never end the loop.
    for (int code = 0; code <= 0xFFFF; ++code) {
        EXPECT_EQ(isCharacterKeyCode(static_cast<std::uint16_t>(code)), expected.count(code) == 1)
            << code;
    }
}

TEST(CharacterKeyCodesTest, LeavesOutTheKeysThatTypeNoCharacterOrOnlyOnOtherLayouts) {
    for (std::uint16_t code :
         {KeyCode::isoSection, KeyCode::returnKey, KeyCode::tab, KeyCode::space, KeyCode::deleteKey,
          KeyCode::escape, KeyCode::jisYen, KeyCode::jisUnderscore, KeyCode::jisKeypadComma,
          KeyCode::command, KeyCode::shift, KeyCode::option, KeyCode::control, KeyCode::f1,
          KeyCode::leftArrow, KeyCode::upArrow}) {
        EXPECT_FALSE(isCharacterKeyCode(code)) << code;
    }
    EXPECT_TRUE(isCharacterKeyCode(KeyCode::keypadClear));
    EXPECT_TRUE(isCharacterKeyCode(KeyCode::keypadEnter));
}

}  // namespace
}  // namespace quillop
