/*
 * Unit tests for the X11 platform logic, each run in one process with no display: conversion of
 * text offsets between a toolkit's count and UTF-16 units, mapping desktop entries to bundle
 * identifiers, the script runner's answers, filtering of AT-SPI extents, key code and modifier
 * mapping, and discovery and matching of desktop entries. The script runner and desktop entry
 * tests change process environment variables with setenv. Those variables stay set for any test
 * that runs later in the same process. The desktop entry fixture builds a temporary XDG tree on
 * each set-up and removes it on tear-down.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/bundle.h"
#include "platform/workspace.h"
#include "platform/x11/atspi_extents.h"
#include "platform/x11/desktop_entries.h"
#include "platform/x11/text_offsets.h"
#include "platform/x11/x11_key_codes.h"
#include "platform/x11/x11_script_runner.h"

namespace quillop {
namespace {

// With false, offsets count code points, and the malformed byte counts as one. The UTF-16 length
// is 1 + 2 + 1 + 1 = 5 for the four code points.
TEST(TextOffsetsTest, ConvertsCodePointsOfGtkAndKeepsUtf16UnitsOfQt) {
    // "a", an emoji of two UTF-16 units, "é" of one, and a malformed byte of one.
    const std::string text = "a\xF0\x9F\x91\x8D\xC3\xA9\xFF";
    const TextOffsets gtk(text, false);
    EXPECT_EQ(gtk.utf16Length(), 5);
    // Entry i is the UTF-16 offset of code point i: "é" is code point 2 but sits at unit 3,
    // because the emoji before it takes two units.
    const std::int64_t toUtf16[] = {0, 1, 3, 4, 5};
    for (std::int64_t i = 0; i < 5; ++i) {
        EXPECT_EQ(gtk.toUtf16(i), toUtf16[i]) << i;
        EXPECT_EQ(gtk.fromUtf16(toUtf16[i]), i) << i;
    }
    // Unit 2 falls between the emoji's two units and maps back to code point 1, the start of the
    // emoji.
    EXPECT_EQ(gtk.fromUtf16(2), 1);  // inside the surrogate pair
    // An offset past the end is clamped to the UTF-16 length.
    EXPECT_EQ(gtk.toUtf16(99), 5);
    // With true, offsets are already UTF-16 units and pass through unchanged in both directions.
    const TextOffsets qt(text, true);
    EXPECT_EQ(qt.toUtf16(3), 3);
    EXPECT_EQ(qt.fromUtf16(2), 2);
}

// Matching is case-sensitive: "Google-chrome" and an id already in reverse-domain form come back
// as they are.
TEST(BrowserIdentifiersTest, ChromiumFamilyEntriesCarryTheirBrowsersIdentifiersAndOthersTheirIds) {
    const std::pair<const char*, const char*> cases[] = {
        {"google-chrome", "com.google.Chrome"},
        {"google-chrome-beta", "com.google.Chrome.beta"},
        {"google-chrome-unstable", "com.google.Chrome.dev"},
        {"brave-browser-nightly", "com.brave.Browser.nightly"},
        {"microsoft-edge", "com.microsoft.edgemac"},
        {"microsoft-edge-dev", "com.microsoft.edgemac.Dev"},
        // Debian's Chromium and Firefox are no browsers of the family.
        {"chromium", "chromium"},
        {"firefox-esr", "firefox-esr"},
        {"com.google.Chrome", "com.google.Chrome"},
        {"Google-chrome", "Google-chrome"},
    };
    // Only the id is set; the mapping reads nothing else of the entry.
    for (const auto& [id, identifier] : cases) {
        DesktopEntry entry;
        entry.id = id;
        EXPECT_EQ(bundleIdentifierOf(entry), identifier) << id;
    }
}

// A workspace whose frontmost application is fixed.
class FixedWorkspace final : public Workspace {
  public:
    // frontmostApplication returns this as it is; the runner test resets it to stand for no
    // frontmost application.
    std::optional<RunningApplication> frontmost;
    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }
    // The remaining overrides do nothing: no subscription, no icon, and no URL opened.
    std::unique_ptr<Subscription> observeActivations(ActivationObserver) override {
        return nullptr;
    }
    ImageRef iconForFile(const std::string&) override { return nullptr; }
    bool openUrl(const Url&) override { return false; }
};

TEST(X11ScriptRunnerTest, AnswersOnlyTheActiveTabQueryOfTheFrontmostApplicationByName) {
    // No session bus, hence no AT-SPI bus: every address read finds no window.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillop-bus", 1);
    FixedWorkspace workspace;
    workspace.frontmost =
        RunningApplication{getpid(), std::nullopt, "com.google.Chrome", "Google \"Chrome\""};
    X11ScriptRunner runner(workspace);
    // The backslash-escaped quotes in the script must unescape to the frontmost application's
    // name, "Google \"Chrome\"".
    const std::string chrome = "tell application \"Google \\\"Chrome\\\"\"\n    return ";
    struct Case {
        std::string source;
        int error;
    };
    // makeScript accepts each of these sources, and each fails only when run. A trailing statement
    // after "end tell" gets the same number as an unrelated command. Naming an application other
    // than the frontmost one gets a number of its own.
    const Case cases[] = {
        {"do shell script \"true\"", -2741},
        {chrome + "URL of active tab of front window\nend tell\nbeep", -2741},
        {"tell application \"Chromium\"\n    return URL of active tab of front window\nend tell",
         -600},
        {chrome + "URL of front document as string\nend tell", -1708},
        {chrome + "URL of active tab of front window as string\nend tell", -1708},
        // Understood, but the window is missing.
        {chrome + "URL of active tab of front window\nend tell", -1728},
    };
    for (const auto& c : cases) {
        auto script = runner.makeScript(c.source);
        ASSERT_TRUE(script) << c.source;
        const ScriptResult result = script->run();
        EXPECT_FALSE(result.text) << c.source;
        ASSERT_TRUE(result.error) << c.source;
        EXPECT_EQ(result.error->number, c.error) << c.source;
    }
    // A source naming an application in invalid UTF-8 yields no script at all.
    EXPECT_FALSE(runner.makeScript("tell application \"\xFF\"\n    return URL\nend tell"));
    // With no frontmost application, the recognized query fails with the same number as the query
    // that names another application.
    workspace.frontmost.reset();
    EXPECT_EQ(runner.makeScript(chrome + "URL of active tab of front window\nend tell")
                  ->run()
                  .error->number,
              -600);
}

// A negative width or height gives no rectangle, whatever x and y are. Negative coordinates and
// zero sizes are kept as they are.
TEST(AtspiExtentsTest, UnknownExtentsAndNegativeSizesAreNoRectangleAndOthersAreKept) {
    struct Case {
        int x, y, width, height;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {-1, -1, -1, -1, std::nullopt},  // Gecko's "not known yet"
        {48, 155, -1, 23, std::nullopt},
        {48, 155, 408, -1, std::nullopt},
        {48, 155, 408, 23, Rect{{48, 155}, {408, 23}}},
        {84, 158, 0, 17, Rect{{84, 158}, {0, 17}}},  // an insertion point
        {-1, -1, 0, 0, Rect{{-1, -1}, {0, 0}}},
        {-200, 40, 100, 20, Rect{{-200, 40}, {100, 20}}},  // left of the primary screen
    };
    for (const auto& c : cases) {
        EXPECT_EQ(knownExtents(c.x, c.y, c.width, c.height), c.expected)
            << c.x << ", " << c.y << ", " << c.width << ", " << c.height;
    }
}

TEST(KeyCodesTest, MapsKeyPositionsBothWaysAndModifiersToQuillopsVocabulary) {
    struct Case {
        unsigned evdev;
        std::uint16_t keyCode;
    };
    const Case cases[] = {{30, 0},  {43, 42}, {28, 36}, {14, 51}, {1, 53},    {2, 18},
                          {11, 29}, {86, 10}, {96, 76}, {69, 71}, {105, 123}, {108, 125}};
    for (const auto& c : cases) {
        // evdevOffset turns each evdev number into an X key code, and the mapping must round-trip
        // in both directions.
        EXPECT_EQ(virtualKeyCodeForX(c.evdev + evdevOffset), c.keyCode) << c.evdev;
        EXPECT_EQ(xKeyCodeForVirtual(c.keyCode), c.evdev + evdevOffset) << c.keyCode;
    }
    // X key code 3 has no virtual key code.
    EXPECT_FALSE(virtualKeyCodeForX(3));
    EXPECT_EQ(modifierFlagOfX(29 + evdevOffset), 0x100000u);  // Ctrl is Command
    EXPECT_EQ(modifierFlagOfX(56 + evdevOffset), 0x80000u);   // Alt is Option
    EXPECT_EQ(modifierFlagOfX(125 + evdevOffset), 0x40000u);  // Super is Control
    EXPECT_EQ(modifierFlagOfX(54 + evdevOffset), 0x20000u);
    // A key that is not a modifier gives no flag.
    EXPECT_EQ(modifierFlagOfX(30 + evdevOffset), 0u);
}

class DesktopEntriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pid in the directory name keeps concurrent test processes from sharing a tree.
        root = std::filesystem::temp_directory_path() /
               ("quillop-entries-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "home/applications/kde");
        std::filesystem::create_directories(root / "system/applications");
        write("home/applications/org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Editor\nName[de]=Bearbeiter\n"
              "Exec=/usr/bin/editor %U\nIcon=editor\n[Desktop Action new]\nName=New\n");
        // An entry in a subdirectory gets an id prefixed with the directory name and a dash, here
        // "kde-org.kde.Term".
        write("home/applications/kde/org.kde.Term.desktop",
              "[Desktop Entry]\nType=Application\nName=Term\nExec=konsole\n"
              "StartupWMClass=konsole\n");
        // The entry under XDG_DATA_HOME shadows this one with the same id, so this one is never
        // listed.
        write("system/applications/org.example.Editor.desktop",
              "[Desktop Entry]\nType=Application\nName=Shadowed\n");
        // An entry whose type is not Application is left out.
        write("system/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\n");
        setenv("XDG_DATA_HOME", (root / "home").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
        // The German locale makes the Name[de] value the one that is read.
        setenv("LANG", "de_DE.UTF-8", 1);
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    void write(const std::string& path, const std::string& text) {
        // The temporary stream is flushed and closed at the end of the statement, before any entry
        // is read.
        std::ofstream(root / path) << text;
    }
    std::filesystem::path root;
};

TEST_F(DesktopEntriesTest, FindsTheEntryOfAWindowAndOpensItAsABundle) {
    const auto entries = installedDesktopEntries();
    // Only the home Editor and Term remain; the shadowed and Link entries are gone.
    ASSERT_EQ(entries.size(), 2u);
    const auto editor = matchDesktopEntry(entries, {"org.example.Editor", "", "", ""});
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->name, "Bearbeiter");
    EXPECT_EQ(editor->icon, "editor");
    EXPECT_EQ(editor->path, root / "home/applications/org.example.Editor.desktop");

    // This identity matches Term through its StartupWMClass.
    const WindowIdentity byClass{"", "konsole", "Konsole", ""};
    EXPECT_EQ(matchDesktopEntry(entries, byClass)->id, "kde-org.kde.Term");
    // This identity matches Editor through the program in Exec; the %U argument is ignored.
    const WindowIdentity byProgram{"", "", "", "/usr/bin/editor"};
    EXPECT_EQ(matchDesktopEntry(entries, byProgram)->id, "org.example.Editor");
    EXPECT_FALSE(matchDesktopEntry(entries, {"", "other", "Other", "/usr/bin/other"}));

    // The entry stands for the application's bundle wherever a bundle path is stored.
    const auto bundle = Bundle::open(editor->path);
    // A .desktop path opens as a bundle whose identifier is the entry's id.
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->path(), editor->path);
    EXPECT_EQ(bundle->bundleIdentifier(), "org.example.Editor");
    // A path with no file behind it opens no bundle.
    EXPECT_FALSE(Bundle::open(root / "home/applications/missing.desktop"));
}

}  // namespace
}  // namespace quillop
