/*
 * Tests how an application record is built from a bundle on disk: the name comes from the bundle's
 * name entry, the path is the bundle's own path without a trailing slash, and the icon comes from
 * the workspace. The fake workspace below returns one shared icon per path and logs each request.
 * Tests can therefore compare icons by identity and see that bundles that give no record never ask
 * for an icon. Equality and hashing are tested separately, on hand-built records.
 */
#include "app/values/exceptional_app.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app_bundle_fixture.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

// Hands out one icon object per path, as a workspace caches them, and records what was asked.
class IconWorkspace final : public Workspace {
  public:
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
    std::unique_ptr<Subscription> observeActivations(ActivationObserver) override {
        return std::make_unique<Subscription>(nullptr);
    }
    ImageRef iconForFile(const std::string& path) override {
        requested.push_back(path);
        // operator[] inserts an empty pointer for an unseen path, so the next line fills it once
        // and every later request for that path returns the same object.
        auto& icon = icons[path];
        if (!icon) icon = std::make_shared<Image>(Image{path + "/icon.png", ""});
        return icon;
    }
    bool openUrl(const Url&) override { return false; }

    std::map<std::string, ImageRef> icons;
    std::vector<std::string> requested;
};

class ExceptionalAppTest : public ::testing::Test {
  protected:
    // Writes a bundle named `name` under the temporary directory and builds a record from it with
    // the fake workspace.
    std::optional<ExceptionalApp> record(const std::string& name, const char* body) {
        const auto bundle = Bundle::open(testing::writeBundle(directory.path(), name, body));
        return ExceptionalApp::fromBundle(*bundle, workspace);
    }

    testing::TemporaryDirectory directory;
    IconWorkspace workspace;
};

TEST_F(ExceptionalAppTest, AnApplicationBundleGivesItsNamePathAndWorkspaceIcon) {
    const auto app = record("Editor.app",
                            "<key>CFBundleName</key><string>Editor</string>"
                            "<key>CFBundleDisplayName</key><string>Text Editor</string>");
    ASSERT_TRUE(app);
    const std::string path = (directory.path() / "Editor.app").string();
    // CFBundleName is used rather than CFBundleDisplayName, so the record is named "Editor", not
    // "Text Editor".
    EXPECT_EQ(app->name, "Editor");
    EXPECT_EQ(app->path, path);
    EXPECT_EQ(app->icon, workspace.icons.at(path));
    // Exactly one icon request is made, for the bundle path itself.
    EXPECT_EQ(workspace.requested, std::vector<std::string>{path});
}

// On Linux the desktop entry of an application stands for its bundle.
TEST_F(ExceptionalAppTest, ADesktopEntryGivesItsMainGroupNameAndItsPath) {
    const auto path = directory.path() / "org.example.Editor.desktop";
    // Only the unlocalized Name in the main group counts: Name[de] and the Name in the action
    // group are ignored, and the \s escape reads as a space.
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName[de]=Texteditor\n"
                           "Name=Text\\sEditor\nExec=editor\n[Desktop Action New]\nName=New\n";
    const auto bundle = Bundle::open(path);
    ASSERT_TRUE(bundle);
    // The identifier is the file name without its .desktop suffix.
    EXPECT_EQ(bundle->bundleIdentifier(), "org.example.Editor");
    const auto app = ExceptionalApp::fromBundle(*bundle, workspace);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->name, "Text Editor");
    EXPECT_EQ(app->path, path.string());

    const auto nameless = directory.path() / "nameless.desktop";
    std::ofstream(nameless) << "[Desktop Entry]\nType=Application\n";
    EXPECT_FALSE(ExceptionalApp::fromBundle(*Bundle::open(nameless), workspace));
}

TEST_F(ExceptionalAppTest, ABundleOpenedWithATrailingSlashStillGivesARecord) {
    testing::writeBundle(directory.path(), "Mail.app",
                         "<key>CFBundleName</key><string>Mail</string>");
    // The trailing slash is not carried into the recorded path, as the check below shows.
    const auto bundle = Bundle::open(directory.path().string() + "/Mail.app/");
    ASSERT_TRUE(bundle);
    const auto app = ExceptionalApp::fromBundle(*bundle, workspace);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->path, (directory.path() / "Mail.app").string());
}

TEST_F(ExceptionalAppTest, NoRecordWithoutATextualNameOrOutsideAnApplicationBundle) {
    const char* named = "<key>CFBundleName</key><string>Plug</string>";
    struct Case {
        const char* name;
        const char* body;
    };
    // Extensions, plug-ins, names with text after .app, a bare "app", a bundle with no property
    // list, one with no name and one whose name is a number all give no record.
    const Case cases[] = {
        {"Share.appex", named},
        {"Filter.plugin", named},
        {"Old.app.bak", named},
        {"app", named},
        {"NoInfo.app", nullptr},
        {"NoName.app", "<key>CFBundleIdentifier</key><string>x</string>"},
        {"NumberName.app", "<key>CFBundleName</key><integer>1</integer>"},
    };
    for (const auto& c : cases) EXPECT_FALSE(record(c.name, c.body)) << c.name;
    // None of the failing cases reaches the icon lookup, so an icon is requested only once a
    // bundle qualifies.
    EXPECT_TRUE(workspace.requested.empty());
}

TEST_F(ExceptionalAppTest, EqualityNeedsTheSameIconObjectAndHashingUsesThePathAlone) {
    const auto icon = std::make_shared<Image>(Image{"/icon.png", ""});
    const auto lookalike = std::make_shared<Image>(Image{"/icon.png", ""});
    const ExceptionalApp app{"Editor", "/Applications/Editor.app", icon};
    const std::hash<ExceptionalApp> hash;

    EXPECT_EQ(app, (ExceptionalApp{"Editor", "/Applications/Editor.app", icon}));
    // Equality compares name, path and icon pointer, so an icon with identical contents but a
    // different object still makes the records unequal.
    const ExceptionalApp differing[] = {
        {"Editor", "/Applications/Editor.app", lookalike},
        {"Other", "/Applications/Editor.app", icon},
        {"Editor", "/Applications/Editor.app", nullptr},
    };
    for (const auto& other : differing) {
        EXPECT_NE(app, other) << other.name;
        // Records that differ only in name or icon hash alike, because the hash equals std::hash
        // of the path string alone.
        EXPECT_EQ(hash(app), hash(other)) << other.name;
    }
    EXPECT_NE(app, (ExceptionalApp{"Editor", "/Applications/Other.app", icon}));
    EXPECT_EQ(hash(app), std::hash<std::string>{}("/Applications/Editor.app"));
}

}  // namespace
}  // namespace quillop
