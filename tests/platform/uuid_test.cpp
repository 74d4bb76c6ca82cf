#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace quillop {
namespace {

TEST(Uuid, RandomUuidsAreVersionFourInTheUpperCaseStandardForm) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string text = Uuid::random().uuidString();
        ASSERT_EQ(text.size(), 36u);
        for (std::size_t j = 0; j < text.size(); ++j) {
            if (j == 8 || j == 13 || j == 18 || j == 23) {
                ASSERT_EQ(text[j], '-') << text;
            } else {
                ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(text[j])) &&
                            !std::islower(static_cast<unsigned char>(text[j])))
                    << text;
            }
        }
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 2000u);
}

TEST(Uuid, ParsesEitherLetterCaseAndPrintsUpperCase) {
    const auto lower = Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    const auto upper = Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(lower->uuidString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    const Uuid random = Uuid::random();
    EXPECT_EQ(Uuid::parse(random.uuidString()), random);
}

TEST(Uuid, RejectsAnythingButThe8_4_4_4_12Form) {
    for (const char* text :
         {"", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4DE",
          "0A1B2C3D4E5F-4A6B-8C7D-9E0F1A2B3C4D-", "0A1B2C3D-4E5F-4A6B-8C7D_9E0F1A2B3C4D",
          "GA1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "{A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4}",
          "0A1B2C3D-4E5F-4A6B-8C7D 9E0F1A2B3C4D", "-A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"}) {
        EXPECT_FALSE(Uuid::parse(text)) << text;
    }
}

}  // namespace
}  // namespace quillop
