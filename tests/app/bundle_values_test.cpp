/*
 * Tests how the name, version and identifier are read from bundle information dictionaries written
 * into a temporary directory, and checks them on the built application bundle. appName and
 * appVersion give an empty string when a value is missing or not text. appNameIfPresent tells an
 * absent name from an empty one. A last test checks that the transient pasteboard type is one
 * shared object.
 */
#include "app/values/bundle_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/values/transient_pasteboard_type.h"
#include "app_bundle_fixture.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

class BundleValuesTest : public ::testing::Test {
  protected:
    Bundle bundle(const char* name, const char* dictionaryBody) {
        // Dereferences the opened bundle, so the tests rely on open succeeding even for a bundle
        // with no Info.plist.
        return *Bundle::open(testing::writeBundle(directory.path(), name, dictionaryBody));
    }
    testing::TemporaryDirectory directory;
};

TEST_F(BundleValuesTest, NameAndVersionComeFromTheInformationDictionary) {
    const Bundle app = bundle("Quillop.app",
                              "<key>CFBundleName</key><string>Quillop</string>"
                              "<key>CFBundleDisplayName</key><string>Quillop Emoji</string>"
                              "<key>CFBundleShortVersionString</key><string>2.3.1</string>"
                              "<key>CFBundleVersion</key><string>231</string>");
    // CFBundleName is used rather than CFBundleDisplayName.
    EXPECT_EQ(appName(app), "Quillop");
    EXPECT_EQ(appNameIfPresent(app), "Quillop");
    // The version comes from CFBundleShortVersionString, not CFBundleVersion.
    EXPECT_EQ(appVersion(app), "2.3.1");
}

TEST_F(BundleValuesTest, NameIfPresentIsAbsentWithoutATextualBundleName) {
    struct Case {
        const char* name;
        const char* body;
    };
    // These cases cover no Info.plist, only a display name, and a name that is a number or an
    // array.
    const Case cases[] = {
        {"NoInfo.app", nullptr},
        {"NoName.app", "<key>CFBundleDisplayName</key><string>Shown</string>"},
        {"NumberName.app", "<key>CFBundleName</key><integer>3</integer>"},
        {"ArrayName.app", "<key>CFBundleName</key><array><string>A</string></array>"},
    };
    for (const auto& c : cases) {
        const Bundle app = bundle(c.name, c.body);
        EXPECT_FALSE(appNameIfPresent(app)) << c.name;
        EXPECT_EQ(appName(app), "") << c.name;
        EXPECT_EQ(appVersion(app), "") << c.name;
    }
    // An empty string element gives a present but empty name, unlike the cases above.
    EXPECT_EQ(appNameIfPresent(bundle("Empty.app", "<key>CFBundleName</key><string/>")), "");
}

TEST_F(BundleValuesTest, TheBuiltApplicationBundleCarriesNameVersionAndIdentifier) {
    // The bundle path and the expected values are macros supplied by the build, so the built
    // bundle must match the configured identifier.
    const auto app = Bundle::open(QUILLOP_BUNDLE_DIR);
    ASSERT_TRUE(app);
    EXPECT_EQ(appName(*app), "Quillop");
    EXPECT_EQ(appVersion(*app), QUILLOP_EXPECTED_VERSION);
    EXPECT_EQ(app->bundleIdentifier(), configuredBundleIdentifier());
    EXPECT_EQ(configuredBundleIdentifier(), QUILLOP_EXPECTED_BUNDLE_IDENTIFIER);
}

TEST_F(BundleValuesTest, TheApplicationIdentifierIsTheMainBundlesElseTheConfiguredOne) {
    // With no main bundle, or with a bundle lacking CFBundleIdentifier, the configured identifier
    // is used.
    EXPECT_EQ(applicationBundleIdentifier(std::nullopt), QUILLOP_EXPECTED_BUNDLE_IDENTIFIER);
    EXPECT_EQ(applicationBundleIdentifier(bundle(
                  "Other.app", "<key>CFBundleIdentifier</key><string>org.example.Other</string>")),
              "org.example.Other");
    EXPECT_EQ(applicationBundleIdentifier(bundle("Anonymous.app", nullptr)),
              QUILLOP_EXPECTED_BUNDLE_IDENTIFIER);
}

TEST(TransientPasteboardType, IsTheOneSharedMarkerType) {
    EXPECT_EQ(transientPasteboardType(), "org.nspasteboard.TransientType");
    // Equal addresses show that each call returns a reference to one shared string.
    EXPECT_EQ(&transientPasteboardType(), &transientPasteboardType());
}

}  // namespace
}  // namespace quillop
