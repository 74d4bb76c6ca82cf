/*
 * Runs the quillop-defaults tool as a child process under env and points it at a preferences file
 * in a temporary directory. The tests check reading every key or one key, reading defaults when no
 * file exists, deleting stored values and wrong usage. They also check finding the file from the
 * bundle identifier when no override is set. The fixture writes an XML property list, and the
 * tool's output shows the values as the app reads them.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/property_list.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Wraps text in single quotes for the shell, turning each embedded quote into '\'' (close, escaped
// quote, reopen), so a'b becomes 'a'\''b'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// A file that cannot be opened reads as the empty string.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates any missing parent directories and wraps the given entries in a plist dict.
void writeXml(const fs::path& file, const std::string& dictionaryBody) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                           "<dict>\n"
                        << dictionaryBody << "</dict>\n</plist>\n";
}

const std::string website =
    R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":12.5})";

class QuillopDefaultsTest : public ::testing::Test {
  protected:
    // Runs the tool with `environment` ("NAME=value" or "-u NAME" items for env) and `arguments`.
    Result run(const std::vector<std::string>& arguments, std::vector<std::string> environment = {},
               const std::string& binary = QUILLOP_DEFAULTS_BINARY) {
        // Items are added to the inherited environment; when a test passes none, only the override
        // pointing at the fixture file is set.
        if (environment.empty()) environment = {"QUILLOP_PREFERENCES_FILE=" + file.string()};
        const fs::path errors = directory.path() / "stderr.txt";
        std::string command = "env";
        for (const auto& item : environment) {
            // A "-u NAME" item becomes env's unset option, with the name quoted on its own.
            command +=
                item.starts_with("-u ") ? " -u " + quoted(item.substr(3)) : " " + quoted(item);
        }
        command += " " + quoted(binary);
        for (const auto& argument : arguments) command += " " + quoted(argument);
        command += " 2>" + quoted(errors.string());
        Result result;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        char buffer[4096];
        // Standard output is read to end of file before pclose; a child that did not exit normally
        // gives status -1.
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            result.out.append(buffer, n);
        }
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = contents(errors);
        return result;
    }

    // Eight keys, among them a website list whose second entry is not JSON and a nested dictionary
    // mixing integer, real and boolean values.
    void writeFixture() {
        writeXml(file,
                 "<key>trigger-key</key><string>;</string>\n"
                 "<key>is-grid</key><true/>\n"
                 "<key>control-size</key><string>large</string>\n"
                 "<key>recently-used-group-base-codepoints</key>"
                 "<array><string>1f600</string><string>1f44d</string></array>\n"
                 "<key>disabled-bundle-paths</key>"
                 "<array><string>/Applications/Mail.app</string><string>/Apps/A b.app</string>"
                 "</array>\n"
                 "<key>disabled-websites</key><array><string>" +
                     website +
                     "</string><string>not json</string></array>\n"
                     "<key>other-text</key><string>plain</string>\n"
                     "<key>other-dictionary</key><dict><key>x</key><integer>3</integer>"
                     "<key>y</key><array><real>0.5</real><false/></array></dict>\n");
    }

    testing::TemporaryDirectory directory;
    // The config subdirectory does not exist until a fixture is written.
    fs::path file = directory.path() / "config" / "prefs.plist";
};

TEST_F(QuillopDefaultsTest, ReadingEveryKeyListsTheStoredKeysAsQuillopReadsThem) {
    writeFixture();
    const Result result = run({"read"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // Keys print sorted with values as JSON; the stored large for control-size reads as Regular,
    // and the website entry that is not JSON is left out.
    EXPECT_EQ(result.out,
              "control-size = \"Regular\"\n"
              "disabled-bundle-paths = [\"/Applications/Mail.app\",\"/Apps/A b.app\"]\n"
              "disabled-websites = [" +
                  website +
                  "]\n"
                  "is-grid = true\n"
                  "other-dictionary = {\"x\":3,\"y\":[0.5,false]}\n"
                  "other-text = \"plain\"\n"
                  "recently-used-group-base-codepoints = [\"1f600\",\"1f44d\"]\n"
                  "trigger-key = \";\"\n");
}

TEST_F(QuillopDefaultsTest, ReadingOneKeyPrintsItsTypedValueOneElementALine) {
    writeFixture();
    const std::string before = contents(file);
    struct Case {
        const char* key;
        std::string out;
    };
    // Keys missing from the fixture, such as show-menubar-icon and skin-tone, print their
    // defaults, and arrays print one element per line.
    const Case cases[] = {
        {"trigger-key", ";\n"},
        {"is-grid", "true\n"},
        {"show-menubar-icon", "true\n"},
        {"is-debug-mode", "false\n"},
        {"control-size", "Regular\n"},
        {"skin-tone", "standard tone\n"},
        {"recently-used-group-base-codepoints", "1f600\n1f44d\n"},
        {"disabled-bundle-paths", "/Applications/Mail.app\n/Apps/A b.app\n"},
        {"disabled-websites", website + "\n"},
        {"other-text", "plain\n"},
        {"other-dictionary", "{\"x\":3,\"y\":[0.5,false]}\n"},
    };
    for (const auto& c : cases) {
        const Result result = run({"read", c.key});
        EXPECT_EQ(result.status, 0) << c.key;
        EXPECT_EQ(result.out, c.out) << c.key;
    }
    // The file is compared byte for byte with its contents before the reads.
    EXPECT_EQ(contents(file), before) << "reading never writes";
}

TEST_F(QuillopDefaultsTest, AFreshInstallationReadsDefaultsAndCreatesNoFile) {
    // With no file, read lists nothing, trigger-key defaults to a backslash, and nothing is
    // created.
    EXPECT_EQ(run({"read"}).out, "");
    EXPECT_EQ(run({"read", "trigger-key"}).out, "\\\n");
    EXPECT_EQ(run({"read", "disabled-websites"}).out, "");
    EXPECT_EQ(run({"read", "check-for-updates-automatically"}).out, "true\n");
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(QuillopDefaultsTest, AnUnknownKeyWithoutAValueIsAnError) {
    writeFixture();
    const Result result = run({"read", "no-such-key"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "quillop-defaults: no value for \"no-such-key\" in " + file.string() + "\n");
}

TEST_F(QuillopDefaultsTest, DeleteRemovesOnlyAStoredValue) {
    writeFixture();
    EXPECT_EQ(run({"delete", "is-grid"}).status, 0);
    // Once deleted, is-grid reads its default, false.
    EXPECT_EQ(run({"read", "is-grid"}).out, "false\n");
    const auto stored = readPropertyListFile(file);
    ASSERT_TRUE(stored);
    const auto& dictionary = *stored->as<PropertyValue::Dictionary>();
    EXPECT_FALSE(dictionary.contains("is-grid"));
    EXPECT_EQ(dictionary.at("trigger-key"), PropertyValue(";"));
    // The eight fixture keys minus is-grid leave seven.
    EXPECT_EQ(dictionary.size(), 7u);

    const Result again = run({"delete", "is-grid"});
    // Deleting a value that is not stored fails with status 1.
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "quillop-defaults: no stored value for \"is-grid\" in " + file.string() + "\n");
    EXPECT_EQ(run({"delete", "other-dictionary"}).status, 0);
    // other-dictionary has no default, so once deleted, reading it fails.
    EXPECT_EQ(run({"read", "other-dictionary"}).status, 1);
}

TEST_F(QuillopDefaultsTest, WrongUsageShowsHowToCallIt) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"read", "a", "b"}, {"delete"}, {"write", "a", "b"}}) {
        const Result result = run(arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "usage: quillop-defaults read [KEY]\n       quillop-defaults delete KEY\n");
    }
}

TEST_F(QuillopDefaultsTest, WithoutOverrideItUsesTheFileOfTheBundleIdentifier) {
    const fs::path config = directory.path() / "xdg";
    writeXml(config / (std::string(QUILLOP_EXPECTED_BUNDLE_IDENTIFIER) + ".plist"),
             "<key>trigger-key</key><string>configured</string>\n");
    writeXml(config / "org.example.Bundled.plist",
             "<key>trigger-key</key><string>bundled</string>\n");
    // The override is unset and XDG_CONFIG_HOME points at config, so the tool reads the plist
    // named after its expected bundle identifier.
    const std::vector<std::string> environment = {"-u QUILLOP_PREFERENCES_FILE",
                                                  "XDG_CONFIG_HOME=" + config.string()};
    EXPECT_EQ(run({"read", "trigger-key"}, environment).out, "configured\n");

    // Copied into a bundle, it takes that bundle's identifier.
    const fs::path macos = directory.path() / "Tool.app" / "Contents" / "MacOS";
    fs::create_directories(macos);
    // A copy inside an app bundle takes the identifier from that bundle's Info.plist and reads the
    // matching file instead.
    writeXml(directory.path() / "Tool.app" / "Contents" / "Info.plist",
             "<key>CFBundleIdentifier</key><string>org.example.Bundled</string>\n");
    fs::copy_file(QUILLOP_DEFAULTS_BINARY, macos / "quillop-defaults");
    EXPECT_EQ(run({"read", "trigger-key"}, environment, (macos / "quillop-defaults").string()).out,
              "bundled\n");
}

}  // namespace
}  // namespace quillop
