/*
 * Tests XdgLoginItems, which starts the application at login by writing a desktop entry into an
 * autostart directory. The tests check the exact text written and how Exec is quoted. They check
 * that values which would break the entry or are not valid UTF-8 are refused, that status reads an
 * existing entry as desktop sessions do, that write failures are reported, and that the default
 * directory follows XDG_CONFIG_HOME. Each test works in its own temporary directory, and
 * desktop-file-validate is run whenever it is installed.
 */
#include "platform/xdg_login_items.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "temporary_directory.h"

namespace quillop {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    // The whole file is copied through its buffer, so a missing or unreadable file gives an empty
    // string.
    text << in.rdbuf();
    return text.str();
}

// desktop-file-validate's verdict on `file`, when the tool is installed.
std::optional<int> validate(const fs::path& file) {
    // Absence of the tool is reported as no verdict, so each caller decides whether that is a
    // failure or is skipped.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) return std::nullopt;
    // The path is wrapped in single quotes for the shell, and the validator's messages go to
    // standard error so they appear in the test log.
    const std::string command = "desktop-file-validate '" + file.string() + "' >&2";
    // A zero result from std::system means the validator exited with status 0; any other status is
    // a failure.
    return std::system(command.c_str());
}

TEST(XdgLoginItems, RegistersAValidAutostartEntryAndRemovesIt) {
    TemporaryDirectory home;
    const fs::path directory = home.path() / "config" / "autostart";
    XdgLoginItems items(directory, "com.quillop.Quillop", "Quillop", "/opt/quillop/bin/quillop");
    EXPECT_EQ(items.status(), LoginItems::Status::notRegistered);

    ASSERT_TRUE(items.registerMainApp().ok);
    EXPECT_EQ(items.entryFile(), directory / "com.quillop.Quillop.desktop");
    EXPECT_EQ(items.status(), LoginItems::Status::enabled);
    EXPECT_EQ(contents(items.entryFile()),
              "[Desktop Entry]\nType=Application\nName=Quillop\nExec=/opt/quillop/bin/quillop\n"
              "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    if (auto verdict = validate(items.entryFile())) {
        EXPECT_EQ(*verdict, 0);
    } else {
        ADD_FAILURE() << "desktop-file-validate is not installed (scripts/deps installs it)";
    }
    // No temporary file is left beside the entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);

    // Registering again over an existing entry must succeed and keep it enabled.
    ASSERT_TRUE(items.registerMainApp().ok);
    EXPECT_EQ(items.status(), LoginItems::Status::enabled);
    ASSERT_TRUE(items.unregisterMainApp().ok);
    EXPECT_EQ(items.status(), LoginItems::Status::notRegistered);
    EXPECT_FALSE(fs::exists(items.entryFile()));
    EXPECT_TRUE(items.unregisterMainApp().ok) << "removing what is not there is not a failure";
}

TEST(XdgLoginItems, QuotesAnExecutablePathWithReservedCharacters) {
    TemporaryDirectory home;
    XdgLoginItems items(home.path(), "com.quillop.Quillop", "Quillop",
                        "/home/a b/$HOME/100%/back\\slash/quillop");
    std::string text;
    ASSERT_TRUE(items.entryText(text).ok);
    // Quoting runs in two stages. Exec escaping turns each backslash into two and puts a backslash
    // before "$". The entry's own string escaping then doubles every backslash again, so one
    // backslash becomes four and "$" becomes two backslashes followed by "$". "%" is doubled, and
    // the whole value is wrapped in double quotes because of the space.
    EXPECT_NE(text.find("Exec=\"/home/a b/\\\\$HOME/100%%/back\\\\\\\\slash/quillop\"\n"),
              std::string::npos)
        << text;
    ASSERT_TRUE(items.registerMainApp().ok);
    if (auto verdict = validate(items.entryFile())) {
        EXPECT_EQ(*verdict, 0);
    }
}

TEST(XdgLoginItems, RefusesAPathThatWouldBreakTheEntry) {
    TemporaryDirectory home;
    XdgLoginItems items(home.path(), "com.quillop.Quillop", "Quillop",
                        "/tmp/quillop\nExec=/bin/evil");
    // A newline in the executable path would begin a line of its own in the entry, so registering
    // fails with a message and writes no file.
    const auto result = items.registerMainApp();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(fs::exists(items.entryFile()));
}

TEST(XdgLoginItems, AHiddenEntryIsNotEnabled) {
    TemporaryDirectory home;
    XdgLoginItems items(home.path(), "com.quillop.Quillop", "Quillop", "/usr/bin/quillop");
    // An entry written by hand with Hidden=true counts as not registered even though the file
    // exists.
    std::ofstream(items.entryFile()) << "[Desktop Entry]\nType=Application\nName=Quillop\n"
                                        "Exec=/usr/bin/quillop\nHidden=true\n";
    EXPECT_EQ(items.status(), LoginItems::Status::notRegistered);
}

TEST(XdgLoginItems, RefusesANameOrPathThatADesktopEntryCannotHold) {
    const struct {
        const char* name;
        const char* executable;
    } cases[] = {
        {"Quill\top", "/usr/bin/quillop"},
        {"Quillop", "/opt/caf\xe9/quillop"},              // Latin-1, not UTF-8
        {"Quill\xc3op", "/usr/bin/quillop"},              // a cut-off sequence
        {"Quillop", "/opt/\xc0\xafquillop"},              // an overlong "/"
        {"Quillop", "/opt/\xed\xa0\x80/quillop"},         // a surrogate
        {"Quill\xf4\x90\x80\x80op", "/usr/bin/quillop"},  // past U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.executable);
        TemporaryDirectory home;
        // Each bad value gets a fresh directory, so a file left behind by one case cannot hide a
        // failure in another.
        XdgLoginItems items(home.path(), "com.quillop.Quillop", c.name, c.executable);
        const auto result = items.registerMainApp();
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        EXPECT_FALSE(fs::exists(items.entryFile()));
    }

    // Characters beyond ASCII are fine as UTF-8.
    TemporaryDirectory home;
    XdgLoginItems items(home.path(), "com.quillop.Quillop", "Quillop \xe2\x9c\x8d\xef\xb8\x8f",
                        "/opt/caf\xc3\xa9/\xf0\x9f\x98\x80/quillop");
    ASSERT_TRUE(items.registerMainApp().ok);
    EXPECT_EQ(items.status(), LoginItems::Status::enabled);
    if (auto verdict = validate(items.entryFile())) {
        EXPECT_EQ(*verdict, 0);
    }
}

TEST(XdgLoginItems, ReadsTheEntryAsDesktopSessionsDo) {
    const std::string head =
        "[Desktop Entry]\nType=Application\nName=Quillop\nExec=/usr/bin/quillop\n";
    const struct {
        std::string text;
        LoginItems::Status status;
    } cases[] = {
        {head, LoginItems::Status::enabled},
        {head + "Hidden=true\n", LoginItems::Status::notRegistered},
        {head + "Hidden = true\n", LoginItems::Status::notRegistered},
        {head + "Hidden\t=  true  \n", LoginItems::Status::notRegistered},
        {head + "Hidden=true\r\n", LoginItems::Status::notRegistered},
        {head + "Hidden=false\n", LoginItems::Status::enabled},
        {head + "Hidden=true\nHidden=false\n", LoginItems::Status::enabled},
        {head + "X-GNOME-Autostart-enabled=false\n", LoginItems::Status::notRegistered},
        {head + "X-GNOME-Autostart-enabled = false\n", LoginItems::Status::notRegistered},
        {head + "X-GNOME-Autostart-enabled=true\n", LoginItems::Status::enabled},
        {head + "# Hidden=true\n", LoginItems::Status::enabled},
        {head + "Hidden[de]=true\n", LoginItems::Status::enabled},
        {head + "\n[Desktop Action quit]\nHidden=true\n", LoginItems::Status::enabled},
        {"# written by hand\n\n" + head + "Hidden=true\n", LoginItems::Status::notRegistered},
        {"Hidden=false\n" + head, LoginItems::Status::notRegistered},
        {"[Other Group]\nName=Quillop\n", LoginItems::Status::notRegistered},
        {"", LoginItems::Status::notRegistered},
    };
    // The cases lay down the reading rules. Spaces and tabs around "=", trailing spaces and a
    // carriage return are ignored, and the last value of a repeated key wins. Comments, localised
    // keys and keys in other groups have no effect. Keys before the [Desktop Entry] header do not
    // count, and a file without that group, or an empty file, is not registered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TemporaryDirectory home;
        XdgLoginItems items(home.path(), "com.quillop.Quillop", "Quillop", "/usr/bin/quillop");
        std::ofstream(items.entryFile()) << c.text;
        EXPECT_EQ(items.status(), c.status);
    }
}

TEST(XdgLoginItems, FailsWhenTheAutostartDirectoryCannotBeWritten) {
    // File permissions do not stop root, so as root the test puts a plain file where the directory
    // belongs instead.
    if (geteuid() == 0) {
        // Permissions do not bind root: a plain file where the directory belongs fails for all.
        TemporaryDirectory home;
        std::ofstream(home.path() / "autostart") << "not a directory";
        XdgLoginItems items(home.path() / "autostart", "com.quillop.Quillop", "Quillop",
                            "/usr/bin/quillop");
        const auto result = items.registerMainApp();
        EXPECT_FALSE(result.ok);
        // The error is expected to name the directory's path, which contains "autostart".
        EXPECT_NE(result.error.find("autostart"), std::string::npos) << result.error;
        return;
    }
    TemporaryDirectory home;
    const fs::path directory = home.path() / "autostart";
    fs::create_directories(directory);
    // With read and search permission but no write permission, the directory can be listed but no
    // file can be created in it.
    fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec);
    XdgLoginItems items(directory, "com.quillop.Quillop", "Quillop", "/usr/bin/quillop");
    const auto result = items.registerMainApp();
    // Full permissions are restored right after the call, so the temporary directory can still be
    // removed at the end.
    fs::permissions(directory, fs::perms::owner_all);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("Permission denied"), std::string::npos) << result.error;
}

TEST(XdgLoginItems, TheAutostartDirectoryFollowsXdgConfigHome) {
    // The current value is saved so it can be put back after the test changes the variable.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> previous =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    const char* home = std::getenv("HOME");
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(XdgLoginItems::defaultAutostartDirectory(), fs::path("/somewhere/config/autostart"));
    // A relative XDG_CONFIG_HOME is ignored, and the default falls back to .config under HOME,
    // just as when the variable is unset.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(XdgLoginItems::defaultAutostartDirectory(),
              fs::path(home ? home : "") / ".config" / "autostart");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(XdgLoginItems::defaultAutostartDirectory(),
              fs::path(home ? home : "") / ".config" / "autostart");
    // A variable that was unset before stays unset, because it is removed just above.
    if (previous) setenv("XDG_CONFIG_HOME", previous->c_str(), 1);
}

}  // namespace
}  // namespace quillop
