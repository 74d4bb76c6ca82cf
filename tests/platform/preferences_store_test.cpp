#include "platform/preferences_store.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/property_list.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

namespace fs = std::filesystem;
using Dictionary = PropertyValue::Dictionary;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The file as the C library reads it, independently of the store.
bool isPropertyListDictionary(const std::string& bytes) {
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    const bool dictionary = root && plist_get_node_type(root) == PLIST_DICT;
    if (root) plist_free(root);
    return dictionary;
}

std::optional<PropertyValue> storedDictionary(const fs::path& file) {
    return readPropertyListFile(file);
}

// Sets (or unsets, for no value) an environment variable for one scope.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        apply(value);
    }
    ~ScopedEnvironment() { apply(old_); }

  private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

class PreferencesStoreTest : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    fs::path file = directory.path() / "prefs" / "org.example.Test.plist";
};

TEST_F(PreferencesStoreTest, RegisteredDefaultsAreReadButNeverWritten) {
    PreferencesStore store(file);
    store.registerDefault("a", "default a");
    store.registerDefault("b", true);
    EXPECT_EQ(store.object("a"), PropertyValue("default a"));
    EXPECT_FALSE(store.storedObject("a"));
    EXPECT_FALSE(store.object("unknown"));
    EXPECT_FALSE(fs::exists(file));

    ASSERT_TRUE(store.set("b", false));
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"b", false}}));
    EXPECT_EQ(store.storedKeys(), std::vector<std::string>{"b"});
}

TEST_F(PreferencesStoreTest, WrittenValuesSurviveReopeningAndRemoveBringsBackTheDefault) {
    {
        PreferencesStore store(file);
        store.registerDefault("key", "default");
        ASSERT_TRUE(store.set("key", "default"));  // equal to the default, stored all the same
        ASSERT_TRUE(store.set("other", 7));
    }
    PreferencesStore reopened(file);
    EXPECT_EQ(reopened.storedObject("key"), PropertyValue("default"));
    EXPECT_EQ(reopened.object("other"), PropertyValue(7));

    reopened.registerDefault("key", "registered");
    ASSERT_TRUE(reopened.remove("key"));
    EXPECT_EQ(reopened.object("key"), PropertyValue("registered"));
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"other", 7}}));
}

TEST_F(PreferencesStoreTest, UnreadableFileReadsAsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
    const std::string cases[] = {
        "garbage that is no property list",
        "",
        R"(<?xml version="1.0"?><plist version="1.0"><array><string>x</string></array></plist>)",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>is-grid</key>",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        fs::create_directories(file.parent_path());
        write(file, bytes);
        fs::path aside = file;
        aside += ".corrupt";
        fs::remove(aside);

        PreferencesStore store(file);
        EXPECT_TRUE(store.storedKeys().empty());
        EXPECT_EQ(contents(file), bytes) << "reading alone must not touch the file";

        ASSERT_TRUE(store.set("is-grid", true));
        EXPECT_EQ(contents(aside), bytes);
        EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"is-grid", true}}));

        ASSERT_TRUE(store.set("is-grid", false));
        EXPECT_EQ(contents(aside), bytes) << "only the first write moves the file aside";
    }
}

TEST_F(PreferencesStoreTest, WritesLeaveNoTemporaryFileBehind) {
    PreferencesStore store(file);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(store.set("n" + std::to_string(i % 3), i));
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        entries.push_back(entry.path());
    }
    EXPECT_EQ(entries, std::vector<fs::path>{file});
}

TEST_F(PreferencesStoreTest, AFileThatCannotBeWrittenIsReportedAndTheValueStillHolds) {
    write(directory.path() / "blocker", "a file where a directory should be");
    PreferencesStore store(directory.path() / "blocker" / "prefs.plist");
    EXPECT_FALSE(store.set("key", "value"));
    EXPECT_EQ(store.object("key"), PropertyValue("value"));
    EXPECT_FALSE(store.remove("key"));
    EXPECT_FALSE(store.object("key"));
}

TEST_F(PreferencesStoreTest, ConcurrentWritersAndReadersSeeWholeValuesAndAParseableFile) {
    PreferencesStore store(file);
    store.registerDefault("shared", "default");
    constexpr int writers = 4;
    constexpr int writesEach = 60;
    std::atomic<bool> done = false;
    std::atomic<int> unparseable = 0;
    std::atomic<int> oddReads = 0;

    std::thread fileReader([&] {
        while (!done) {
            if (!fs::exists(file)) continue;
            if (!isPropertyListDictionary(contents(file))) ++unparseable;
        }
    });
    std::thread valueReader([&] {
        while (!done) {
            auto value = store.object("shared");
            if (!value || !value->as<std::string>()) ++oddReads;
        }
    });
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < writesEach; ++i) {
                store.set("writer" + std::to_string(w), i);
                store.set("shared", "from " + std::to_string(w));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    done = true;
    fileReader.join();
    valueReader.join();

    EXPECT_EQ(unparseable, 0);
    EXPECT_EQ(oddReads, 0);
    PreferencesStore reopened(file);
    for (int w = 0; w < writers; ++w) {
        EXPECT_EQ(reopened.object("writer" + std::to_string(w)), PropertyValue(writesEach - 1));
    }
    EXPECT_EQ(reopened.object("shared"), store.object("shared"));
}

TEST_F(PreferencesStoreTest, ObserversSeeLaterWritesOnlyUntilTheirSubscriptionEnds) {
    PreferencesStore store(file);
    store.registerDefault("key", "default");
    store.set("key", "before");
    std::vector<std::optional<PropertyValue>> seen;
    auto subscription = store.observe("key", [&](const auto& value) { seen.push_back(value); });
    store.set("other", 1);
    store.set("key", "first");
    store.remove("key");
    subscription.reset();
    store.set("key", "after");
    EXPECT_EQ(seen, (std::vector<std::optional<PropertyValue>>{PropertyValue("first"),
                                                               PropertyValue("default")}));
}

TEST(PreferencesStoreFiles, DefaultFileFollowsXdgConfigHomeElseHome) {
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "/xdg/config");
        ScopedEnvironment home("HOME", "/home/someone");
        EXPECT_EQ(PreferencesStore::defaultFile("org.example.App"),
                  fs::path("/xdg/config/org.example.App.plist"));
    }
    for (std::optional<std::string> xdgValue :
         {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", xdgValue);
        ScopedEnvironment home("HOME", "/home/someone");
        EXPECT_EQ(PreferencesStore::defaultFile("org.example.App"),
                  fs::path("/home/someone/.config/org.example.App.plist"));
    }
}

TEST(PreferencesStoreFiles, ApplicationStoreOpensTheOverrideFileWhenOneIsSet) {
    testing::TemporaryDirectory directory;
    ScopedEnvironment xdg("XDG_CONFIG_HOME", directory.path().string());
    {
        ScopedEnvironment override("QUILLOP_PREFERENCES_FILE", std::nullopt);
        EXPECT_EQ(PreferencesStore::applicationFile("org.example.App"),
                  directory.path() / "org.example.App.plist");
    }
    {
        ScopedEnvironment override("QUILLOP_PREFERENCES_FILE", "");
        EXPECT_EQ(PreferencesStore::applicationFile("org.example.App"),
                  directory.path() / "org.example.App.plist");
    }
    const fs::path elsewhere = directory.path() / "elsewhere.plist";
    ScopedEnvironment override("QUILLOP_PREFERENCES_FILE", elsewhere.string());
    auto store = PreferencesStore::openApplicationStore("org.example.App");
    EXPECT_EQ(store->file(), elsewhere);
    ASSERT_TRUE(store->set("key", true));
    EXPECT_EQ(storedDictionary(elsewhere), PropertyValue(Dictionary{{"key", true}}));
    EXPECT_FALSE(fs::exists(directory.path() / "org.example.App.plist"));
}

}  // namespace
}  // namespace quillop
