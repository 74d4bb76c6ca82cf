/*
 * Checks the helpers that judge a running application: isDisabled against the disabled bundle
 * paths in settings, and isSafari and isChromiumBrowser against bundle identifiers. The
 * applications come from the simulated desktop, whose bundles the tests can move on disk, or are
 * bare RunningApplication values with only an identifier set.
 */
#include "activation/running_application_checks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sim_environment.h"

namespace quillop {
namespace {

class DisabledApplicationTest : public ::testing::Test {
  protected:
    testing::SimEnvironment env;
};

TEST_F(DisabledApplicationTest, AnApplicationIsDisabledByItsBundlePathOnly) {
    SimApplication& editor = env.launch<SimApplication>("Editor", "com.example.Editor");
    SimApplication& other = env.launch<SimApplication>("Other", "com.example.Other");
    EXPECT_FALSE(isDisabled(editor.runningApplication(), env.settings));
    env.disableApplication(editor);
    EXPECT_TRUE(isDisabled(editor.runningApplication(), env.settings));
    EXPECT_FALSE(isDisabled(other.runningApplication(), env.settings));

    // The same application moved elsewhere is another path.
    const auto moved = env.directory.path() / "Moved" / "Editor.app";
    std::filesystem::create_directories(moved.parent_path());
    // After the bundle is renamed, the running app no longer counts as disabled, and neither does
    // one relaunched from the moved path, though the bundle identifier is unchanged.
    std::filesystem::rename(*editor.identity().bundlePath, moved);
    EXPECT_FALSE(isDisabled(editor.runningApplication(), env.settings));
    auto& relaunched = env.desktop.launch(std::make_unique<SimApplication>(
        SimApplication::Identity{moved, "com.example.Editor", "Editor"}));
    EXPECT_FALSE(isDisabled(relaunched.runningApplication(), env.settings));
}

TEST_F(DisabledApplicationTest, AnApplicationWithoutABundleIsNeverDisabled) {
    SimApplication& tool = env.desktop.launch(std::make_unique<SimApplication>(
        SimApplication::Identity{std::nullopt, std::nullopt, "tool"}));
    // An empty path, the root and the app's own name all fail to match an app that has no bundle
    // path.
    env.settings.disabledBundlePaths().set({"", "/", "tool"});
    EXPECT_FALSE(isDisabled(tool.runningApplication(), env.settings));
}

TEST_F(DisabledApplicationTest, PathsCompareWithLetterCase) {
    SimApplication& editor = env.launch<SimApplication>("Editor", "com.example.Editor");
    std::string upper = editor.identity().bundlePath->string();
    // "Editor.app" is 10 characters long, so this swaps the last path component for "EDITOR.app";
    // the difference in letter case alone is enough to miss.
    upper.replace(upper.size() - std::string("Editor.app").size(), 10, "EDITOR.app");
    env.settings.disabledBundlePaths().set({upper});
    EXPECT_FALSE(isDisabled(editor.runningApplication(), env.settings));
}

TEST(BrowserFamilyTest, BundleIdentifiersAreComparedExactly) {
    struct Case {
        std::optional<std::string> identifier;
        bool safari;
        bool chromium;
    };
    // Two exact identifiers count as Safari. A lowercase or suffixed variant, Chromium-family
    // names spelled differently, an absent identifier and an empty one match neither family.
    std::vector<Case> cases = {
        {"com.apple.Safari", true, false},
        {"com.apple.SafariTechnologyPreview", true, false},
        {"com.apple.safari", false, false},
        {"com.apple.Safari.beta", false, false},
        {"com.vivaldi.Vivaldi", false, false},
        {"org.chromium.Chromium", false, false},
        {"com.google.chrome", false, false},
        {std::nullopt, false, false},
        {"", false, false},
    };
    // Each of these twelve identifiers is expected to count as a Chromium browser and not as
    // Safari.
    for (const char* chromium :
         {"com.google.Chrome", "com.google.Chrome.canary", "com.google.Chrome.beta",
          "com.google.Chrome.dev", "com.brave.Browser", "com.brave.Browser.beta",
          "com.brave.Browser.nightly", "company.thebrowser.Browser", "com.microsoft.edgemac",
          "com.microsoft.edgemac.Beta", "com.microsoft.edgemac.Dev",
          "com.microsoft.edgemac.Canary"}) {
        cases.push_back({chromium, false, true});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier.value_or("<none>"));
        // A default RunningApplication with only the identifier set, so the identifier is the only
        // thing that can decide the result.
        RunningApplication app;
        app.bundleIdentifier = c.identifier;
        EXPECT_EQ(isSafari(app), c.safari);
        EXPECT_EQ(isChromiumBrowser(app), c.chromium);
    }
}

}  // namespace
}  // namespace quillop
