/*
 * Tests Bundle on directories built in a temporary folder: a Contents/Resources tree and an
 * optional Contents/Info.plist. It covers how an opened path is normalized, reading keys from the
 * information dictionary, treating any unreadable Info.plist as a bundle without a dictionary,
 * refusing paths that are not directories, and resource lookup that only returns existing regular
 * files.
 */
#include "platform/bundle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "binary_plist_builder.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

namespace fs = std::filesystem;

constexpr const char* infoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>CFBundleIdentifier</key><string>org.example.Editor</string>
    <key>CFBundleName</key><string>Editor</string>
    <key>CFBundleVersion</key><integer>12</integer>
</dict>
</plist>)";

class BundleTest : public ::testing::Test {
  protected:
    // A null info pointer leaves Info.plist unwritten. Binary mode keeps the bytes exact, which
    // the binary plist containing a NUL character relies on.
    fs::path makeBundle(const std::string& name, const std::string* info) {
        const fs::path bundle = directory.path() / name;
        fs::create_directories(bundle / "Contents" / "Resources");
        if (info) std::ofstream(bundle / "Contents" / "Info.plist", std::ios::binary) << *info;
        return bundle;
    }

    testing::TemporaryDirectory directory;
};

TEST_F(BundleTest, OpensTheInformationDictionaryOfABundleDirectory) {
    const std::string info = infoPlist;
    makeBundle("Editor.app", &info);
    // The "." component and the trailing empty component must be normalized away, so path() equals
    // the plain directory path.
    const auto bundle = Bundle::open(directory.path() / "." / "Editor.app" / "");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->path(), directory.path() / "Editor.app");
    EXPECT_TRUE(bundle->hasInfoDictionary());
    EXPECT_EQ(bundle->bundleIdentifier(), "org.example.Editor");
    ASSERT_TRUE(bundle->infoValue("CFBundleName"));
    EXPECT_EQ(*bundle->infoValue("CFBundleName"), PropertyValue("Editor"));
    ASSERT_TRUE(bundle->objectForInfoDictionaryKey("CFBundleVersion"));
    // The XML <integer> value reads as a numeric PropertyValue, not as the string "12".
    EXPECT_EQ(*bundle->objectForInfoDictionaryKey("CFBundleVersion"), PropertyValue(12));
    EXPECT_EQ(bundle->infoValue("CFBundleShortVersionString"), nullptr);
}

// Four ways an Info.plist can fail: missing, not a property list, an array root instead of a
// dictionary, and a string holding U+0000. Each must still give a bundle, just without a
// dictionary or an identifier.
TEST_F(BundleTest, ADirectoryWithoutAReadableInfoPlistIsABundleWithoutDictionary) {
    const std::string notAPlist = "not a property list";
    const std::string arrayRoot =
        "<plist version=\"1.0\"><array><string>CFBundleName</string></array></plist>";
    const std::string noIdentifier =
        "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><integer>1</integer>"
        "</dict></plist>";
    // Another application's file, read at each trigger: a name with U+0000 in it.
    testing::BinaryPlistBuilder plist;
    const auto key = plist.ascii("CFBundleName");
    const std::string nulInName =
        plist.bytes(plist.dictionary({key}, {plist.ascii(std::string("Edi\0tor", 7))}));
    makeBundle("Missing.app", nullptr);
    makeBundle("Garbage.app", &notAPlist);
    makeBundle("Array.app", &arrayRoot);
    makeBundle("Nul.app", &nulInName);
    for (const char* name : {"Missing.app", "Garbage.app", "Array.app", "Nul.app"}) {
        const auto bundle = Bundle::open(directory.path() / name);
        ASSERT_TRUE(bundle) << name;
        EXPECT_FALSE(bundle->hasInfoDictionary()) << name;
        EXPECT_EQ(bundle->infoValue("CFBundleName"), nullptr) << name;
        EXPECT_FALSE(bundle->bundleIdentifier()) << name;
    }
    makeBundle("Number.app", &noIdentifier);
    // The dictionary here is readable, but CFBundleIdentifier is an integer, so it gives no
    // identifier.
    EXPECT_FALSE(Bundle::open(directory.path() / "Number.app")->bundleIdentifier());
}

TEST_F(BundleTest, NoBundleWhereThereIsNoDirectory) {
    // A regular file with a bundle-like name, and a path that does not exist, both give no bundle.
    std::ofstream(directory.path() / "file.app") << "plain file";
    EXPECT_FALSE(Bundle::open(directory.path() / "file.app"));
    EXPECT_FALSE(Bundle::open(directory.path() / "absent.app"));
}

TEST_F(BundleTest, FindsOnlyResourceFilesThatExist) {
    const fs::path root = makeBundle("Data.app", nullptr);
    const fs::path resources = root / "Contents" / "Resources";
    std::ofstream(resources / "emoji.json") << "{}";
    std::ofstream(resources / "README") << "text";
    fs::create_directories(resources / "folder.json");
    const auto bundle = Bundle::open(root);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->pathForResource("emoji", "json"), resources / "emoji.json");
    // An empty extension looks up the bare name, with no trailing dot.
    EXPECT_EQ(bundle->pathForResource("README", ""), resources / "README");
    EXPECT_FALSE(bundle->pathForResource("emoji", "txt"));
    // A directory named folder.json is not returned, so lookup requires a regular file and not
    // just an existing path.
    EXPECT_FALSE(bundle->pathForResource("folder", "json"));
    EXPECT_FALSE(bundle->pathForResource("missing", "json"));
}

TEST(BundleOfExecutable, ATestBinaryLiesInNoBundle) {
    EXPECT_FALSE(Bundle::containingExecutable());
}

}  // namespace
}  // namespace quillop
