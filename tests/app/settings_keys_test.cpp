/*
 * Tests the typed settings keys over a property-list preferences file: each key's name, default
 * and stored form, its handling of unreadable values, its change stream, and reads from other
 * threads. open() rebuilds the store and keys on the same file, so a second open() reads what the
 * first wrote. Stored files are checked with independent readers, and files written by hand or by
 * Python check the reverse direction. The tests show that each accessor registers its key's
 * default on first use and returns the same key object every time.
 */
#include "app/values/settings_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "independent_readers.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Stored forms of two disabled websites, used as strings in written files and as expected
// read-back text, so their exact characters matter.
const std::string websiteA =
    R"({"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","entry":"b.c","createdAt":726000000.5})";
const std::string websiteB =
    R"({"id":"F0E1D2C3-B4A5-4968-8776-655443322110","entry":"www.example.org","createdAt":1})";

// Only for stored forms known to decode, since the optional is dereferenced directly.
ExceptionalWebsite website(const std::string& storedForm) {
    return *ExceptionalWebsite::fromStoredForm(storedForm);
}

// Replaces the file with an XML property list whose top-level dictionary holds `dictionaryBody`,
// as another tool would write it.
void writeXml(const fs::path& file, const std::string& dictionaryBody) {
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n<dict>\n"
                        << dictionaryBody << "</dict>\n</plist>\n";
}

class SettingsKeysTest : public ::testing::Test {
  protected:
    // The keys were built over the store, so they are dropped before that store is replaced; the
    // new store opens the same file.
    SettingsKeys& open() {
        keys.reset();
        store = std::make_unique<PreferencesStore>(file);
        keys = std::make_unique<SettingsKeys>(*store);
        return *keys;
    }

    testing::TemporaryDirectory directory;
    fs::path file = directory.path() / "com.quillop.Quillop.plist";
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<SettingsKeys> keys;
};

TEST_F(SettingsKeysTest, FreshInstallationReadsEveryDefaultAndStoresNothing) {
    const SettingsKeys& settings = open();
    // Each key is stored under its lower-case, hyphenated name.
    EXPECT_EQ(settings.isDebugMode().name(), "is-debug-mode");
    EXPECT_EQ(settings.recentlyUsedGroupBaseCodepoints().name(),
              "recently-used-group-base-codepoints");
    EXPECT_EQ(settings.checkForUpdatesAutomatically().name(), "check-for-updates-automatically");
    EXPECT_EQ(settings.showMenubarIcon().name(), "show-menubar-icon");
    EXPECT_EQ(settings.triggerKey().name(), "trigger-key");
    EXPECT_EQ(settings.isGrid().name(), "is-grid");
    EXPECT_EQ(settings.controlSize().name(), "control-size");
    EXPECT_EQ(settings.skinTone().name(), "skin-tone");
    EXPECT_EQ(settings.disabledBundlePaths().name(), "disabled-bundle-paths");
    EXPECT_EQ(settings.disabledWebsites().name(), "disabled-websites");

    EXPECT_FALSE(settings.isDebugMode().get());
    EXPECT_TRUE(settings.recentlyUsedGroupBaseCodepoints().get().empty());
    EXPECT_TRUE(settings.checkForUpdatesAutomatically().get());
    EXPECT_TRUE(settings.showMenubarIcon().get());
    EXPECT_EQ(settings.triggerKey().get(), "\\");
    EXPECT_FALSE(settings.isGrid().get());
    EXPECT_EQ(settings.controlSize().get(), EmojiControlSize::regular);
    EXPECT_EQ(settings.skinTone().get(), SkinTone::standard);
    EXPECT_TRUE(settings.disabledBundlePaths().get().empty());
    EXPECT_TRUE(settings.disabledWebsites().get().empty());

    // Reading defaults writes no file; the first set creates it holding only that key.
    EXPECT_FALSE(fs::exists(file));
    settings.isGrid().set(true);
    EXPECT_EQ(testing::readWithLibplist(file), json({{"is-grid", true}}));
}

// Every key written with a value other than its default, and what the file then holds.
void writeEveryKey(const SettingsKeys& settings) {
    settings.isDebugMode().set(true);
    settings.recentlyUsedGroupBaseCodepoints().set({"1f44d", "1f600", "1f44d-1f3fd"});
    settings.checkForUpdatesAutomatically().set(false);
    settings.showMenubarIcon().set(false);
    settings.triggerKey().set(";");
    settings.isGrid().set(true);
    settings.controlSize().set(EmojiControlSize::large);
    settings.skinTone().set(SkinTone::mediumDark);
    settings.disabledBundlePaths().set({"/Applications/Terminal.app", "/Applications/Mail.app"});
    // Websites are built from their stored forms, so the file should hold exactly websiteA and
    // websiteB.
    settings.disabledWebsites().set({website(websiteA), website(websiteB)});
}

// The expected file contents. Bundle paths are listed sorted because the stored array is sorted
// before comparing, and websites are stored as JSON strings in the order written.
const json everyKeyStored = {
    {"is-debug-mode", true},
    {"recently-used-group-base-codepoints", {"1f44d", "1f600", "1f44d-1f3fd"}},
    {"check-for-updates-automatically", false},
    {"show-menubar-icon", false},
    {"trigger-key", ";"},
    {"is-grid", true},
    {"control-size", "Large"},
    {"skin-tone", "medium-dark skin tone"},
    {"disabled-bundle-paths", {"/Applications/Mail.app", "/Applications/Terminal.app"}},
    {"disabled-websites", {websiteA, websiteB}},
};

// The bundle paths come back as a set, so their order or repetition in the file does not affect
// this check.
void expectEveryKeyRead(const SettingsKeys& settings) {
    EXPECT_TRUE(settings.isDebugMode().get());
    EXPECT_EQ(settings.recentlyUsedGroupBaseCodepoints().get(),
              (std::vector<std::string>{"1f44d", "1f600", "1f44d-1f3fd"}));
    EXPECT_FALSE(settings.checkForUpdatesAutomatically().get());
    EXPECT_FALSE(settings.showMenubarIcon().get());
    EXPECT_EQ(settings.triggerKey().get(), ";");
    EXPECT_TRUE(settings.isGrid().get());
    EXPECT_EQ(settings.controlSize().get(), EmojiControlSize::large);
    EXPECT_EQ(settings.skinTone().get(), SkinTone::mediumDark);
    EXPECT_EQ(settings.disabledBundlePaths().get(),
              (std::set<std::string>{"/Applications/Mail.app", "/Applications/Terminal.app"}));
    const auto websites = settings.disabledWebsites().get();
    ASSERT_EQ(websites.size(), 2u);
    EXPECT_EQ(websites[0].storedForm(), websiteA);
    EXPECT_EQ(websites[1].storedForm(), websiteB);
}

enum class Reader { libplist, python };

// Runs each stored-form test once per independent reader, so the file must be readable by both
// libplist and Python's plistlib.
class StoredFormTest : public SettingsKeysTest, public ::testing::WithParamInterface<Reader> {
  protected:
    std::optional<json> readBack() {
        if (GetParam() == Reader::libplist) return testing::readWithLibplist(file);
        return testing::readWithPython(file);
    }
    void SetUp() override {
        // Without python3 and plistlib, the Python run is skipped rather than failed.
        if (GetParam() == Reader::python && !testing::pythonIsAvailable()) {
            GTEST_SKIP() << "python3 with plistlib is not installed";
        }
    }
};

TEST_P(StoredFormTest, EveryKeyIsStoredInItsForm) {
    writeEveryKey(open());
    auto stored = readBack();
    ASSERT_TRUE(stored);
    // A set has no order in its stored array.
    auto& paths = (*stored)["disabled-bundle-paths"];
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(*stored, everyKeyStored);
}

TEST_P(StoredFormTest, WritingTheDefaultStoresItAndResetRemovesIt) {
    const SettingsKeys& settings = open();
    // Setting a key to its default still writes it, so the file ends up holding every key.
    settings.isDebugMode().set(false);
    settings.recentlyUsedGroupBaseCodepoints().set({});
    settings.checkForUpdatesAutomatically().set(true);
    settings.showMenubarIcon().set(true);
    settings.triggerKey().set("\\");
    settings.isGrid().set(false);
    settings.controlSize().set(EmojiControlSize::regular);
    settings.skinTone().set(SkinTone::standard);
    settings.disabledBundlePaths().set({});
    settings.disabledWebsites().set({});
    const json defaults = {
        {"is-debug-mode", false},
        {"recently-used-group-base-codepoints", json::array()},
        {"check-for-updates-automatically", true},
        {"show-menubar-icon", true},
        {"trigger-key", "\\"},
        {"is-grid", false},
        {"control-size", "Regular"},
        {"skin-tone", "standard tone"},
        {"disabled-bundle-paths", json::array()},
        {"disabled-websites", json::array()},
    };
    EXPECT_EQ(readBack(), defaults);

    settings.triggerKey().set(";");
    // reset removes the key from the file and reads fall back to the default, leaving no trace of
    // the earlier set.
    settings.triggerKey().reset();
    settings.showMenubarIcon().reset();
    EXPECT_EQ(settings.triggerKey().get(), "\\");
    EXPECT_TRUE(settings.showMenubarIcon().get());
    json remaining = defaults;
    remaining.erase("trigger-key");
    remaining.erase("show-menubar-icon");
    EXPECT_EQ(readBack(), remaining);
}

INSTANTIATE_TEST_SUITE_P(Readers, StoredFormTest,
                         ::testing::Values(Reader::libplist, Reader::python), [](const auto& info) {
                             return info.param == Reader::libplist ? "Libplist" : "Python";
                         });

TEST_F(SettingsKeysTest, EachKeyRegistersItsDefaultInStoredFormOnFirstUse) {
    const SettingsKeys& settings = open();
    EXPECT_FALSE(store->object("control-size"));
    EXPECT_FALSE(store->object("disabled-websites"));
    settings.controlSize();
    settings.disabledWebsites();
    settings.skinTone();
    // object() now reports each touched key's default in its stored form, yet storedKeys() stays
    // empty below, so registering a default writes nothing.
    EXPECT_EQ(store->object("control-size"), PropertyValue("Regular"));
    EXPECT_EQ(store->object("skin-tone"), PropertyValue("standard tone"));
    EXPECT_EQ(store->object("disabled-websites"), PropertyValue(PropertyValue::Array{}));
    EXPECT_FALSE(store->object("trigger-key")) << "a key not yet used registers nothing";
    EXPECT_TRUE(store->storedKeys().empty());
}

TEST_F(SettingsKeysTest, ControlSizesAndSkinTonesAreStoredAsTheirRawValues) {
    const SettingsKeys& settings = open();
    // Each size is written on its own, and the file holds only control-size with that raw value.
    const std::pair<EmojiControlSize, const char*> sizes[] = {
        {EmojiControlSize::small, "Small"},
        {EmojiControlSize::regular, "Regular"},
        {EmojiControlSize::large, "Large"},
    };
    for (const auto& [size, raw] : sizes) {
        settings.controlSize().set(size);
        EXPECT_EQ(testing::readWithLibplist(file), json({{"control-size", raw}}));
    }
    // Reset so the skin-tone loop sees a file holding skin-tone alone.
    settings.controlSize().reset();
    const std::pair<SkinTone, const char*> tones[] = {
        {SkinTone::standard, "standard tone"},
        {SkinTone::light, "light skin tone"},
        {SkinTone::mediumLight, "medium-light skin tone"},
        {SkinTone::medium, "medium skin tone"},
        {SkinTone::mediumDark, "medium-dark skin tone"},
        {SkinTone::dark, "dark skin tone"},
    };
    for (const auto& [tone, raw] : tones) {
        settings.skinTone().set(tone);
        EXPECT_EQ(testing::readWithLibplist(file), json({{"skin-tone", raw}}));
        // A second store on the same file reads the tone back, so each set has reached the file
        // before it returns.
        PreferencesStore another(file);
        EXPECT_EQ(SettingsKeys(another).skinTone().get(), tone);
    }
}

TEST_F(SettingsKeysTest, AFileWrittenByAnotherToolReadsBackThroughTheKeys) {
    // Mixed whitespace, a repeated bundle path and a key the app does not know must not stop the
    // file reading as every key set.
    writeXml(file,
             "\t<key>skin-tone</key>\n\t<string>medium-dark skin tone</string>\n"
             "\t<key>disabled-websites</key>\n\t<array>\n"
             "\t\t<string>" +
                 websiteA +
                 "</string>\n"
                 "\t\t<string>" +
                 websiteB +
                 "</string>\n\t</array>\n"
                 "\t<key>trigger-key</key>\t<string>;</string>\n"
                 "\t<key>is-debug-mode</key><true/>\n"
                 "\t<key>control-size</key> <string>Large</string>\n"
                 "\t<key>is-grid</key> <true/>\n"
                 "\t<key>check-for-updates-automatically</key> <false/>\n"
                 "\t<key>show-menubar-icon</key> <false/>\n"
                 "\t<key>recently-used-group-base-codepoints</key>\n"
                 "\t<array><string>1f44d</string><string>1f600</string>"
                 "<string>1f44d-1f3fd</string></array>\n"
                 "\t<key>disabled-bundle-paths</key>\n"
                 "\t<array><string>/Applications/Terminal.app</string>"
                 "<string>/Applications/Mail.app</string>"
                 "<string>/Applications/Terminal.app</string></array>\n"
                 "\t<key>some-other-setting</key><integer>3</integer>\n");
    expectEveryKeyRead(open());
}

TEST_F(SettingsKeysTest, ABinaryFileWrittenByPythonReadsBackThroughTheKeys) {
    if (!testing::pythonIsAvailable()) GTEST_SKIP() << "python3 with plistlib is not installed";
    // Python writes the binary format, so the store must read binary property lists as well as
    // XML.
    ASSERT_TRUE(testing::writeBinaryWithPython(everyKeyStored, file));
    expectEveryKeyRead(open());
}

TEST_F(SettingsKeysTest, WhatAnotherBuildWroteReadsTheSame) {
    writeEveryKey(open());
    // A second open of the file just written sees every value, as a later launch would.
    expectEveryKeyRead(open());
}

using Check = std::function<bool(const SettingsKeys&)>;

template <class T>
Check reads(const DefaultsKey<T>& (SettingsKeys::*key)() const, T expected) {
    return [key, expected](const SettingsKeys& settings) {
        return (settings.*key)().get() == expected;
    };
}

template <class T>
Check readsDefault(const DefaultsKey<T>& (SettingsKeys::*key)() const) {
    return [key](const SettingsKeys& settings) {
        return (settings.*key)().get() == (settings.*key)().defaultValue();
    };
}

struct StoredValueCase {
    std::string key;
    std::string xml;
    Check check;
};

TEST_F(SettingsKeysTest, StoredValuesThatCannotBeReadAsTheKeysTypeReadAsTheDefault) {
    // An empty list is the website key's default, as the fresh-install test shows.
    const Check noWebsites = [](const SettingsKeys& s) {
        return s.disabledWebsites().get().empty();
    };
    const std::string validWebsite = "<string>" + websiteA + "</string>";
    // A value of the wrong type, an array holding any item of the wrong type, or a raw value off
    // by case, spacing or wording reads as the default; a bad item drops the whole array, not just
    // itself.
    const StoredValueCase cases[] = {
        {"show-menubar-icon", "<integer>0</integer>", readsDefault(&SettingsKeys::showMenubarIcon)},
        {"check-for-updates-automatically", "<string>NO</string>",
         readsDefault(&SettingsKeys::checkForUpdatesAutomatically)},
        {"is-grid", "<integer>1</integer>", readsDefault(&SettingsKeys::isGrid)},
        {"is-debug-mode", "<real>1</real>", readsDefault(&SettingsKeys::isDebugMode)},
        {"trigger-key", "<integer>92</integer>", readsDefault(&SettingsKeys::triggerKey)},
        {"trigger-key", "<true/>", readsDefault(&SettingsKeys::triggerKey)},
        {"trigger-key", "<array><string>;</string></array>",
         readsDefault(&SettingsKeys::triggerKey)},
        {"recently-used-group-base-codepoints", "<string>1f600</string>",
         readsDefault(&SettingsKeys::recentlyUsedGroupBaseCodepoints)},
        {"recently-used-group-base-codepoints",
         "<array><string>1f600</string><integer>1</integer></array>",
         readsDefault(&SettingsKeys::recentlyUsedGroupBaseCodepoints)},
        {"recently-used-group-base-codepoints", "<dict><key>a</key><string>b</string></dict>",
         readsDefault(&SettingsKeys::recentlyUsedGroupBaseCodepoints)},
        {"disabled-bundle-paths", "<array><string>/A.app</string><true/></array>",
         readsDefault(&SettingsKeys::disabledBundlePaths)},
        {"disabled-bundle-paths", "<string>/A.app</string>",
         readsDefault(&SettingsKeys::disabledBundlePaths)},
        {"disabled-websites", "<array>" + validWebsite + "<dict/></array>", noWebsites},
        {"disabled-websites", validWebsite, noWebsites},
        {"control-size", "<string>large</string>", readsDefault(&SettingsKeys::controlSize)},
        {"control-size", "<string>Large </string>", readsDefault(&SettingsKeys::controlSize)},
        {"control-size", "<string/>", readsDefault(&SettingsKeys::controlSize)},
        {"control-size", "<integer>2</integer>", readsDefault(&SettingsKeys::controlSize)},
        {"skin-tone", "<string>Dark skin tone</string>", readsDefault(&SettingsKeys::skinTone)},
        {"skin-tone", "<string>medium light skin tone</string>",
         readsDefault(&SettingsKeys::skinTone)},
        {"skin-tone", "<string>dark</string>", readsDefault(&SettingsKeys::skinTone)},
        {"skin-tone", "<integer>5</integer>", readsDefault(&SettingsKeys::skinTone)},
        // What can be read is read, even where it differs from the default only a little.
        {"trigger-key", "<string></string>", reads(&SettingsKeys::triggerKey, std::string())},
        {"trigger-key", "<string/>", reads(&SettingsKeys::triggerKey, std::string())},
        {"control-size", "<string>Small</string>",
         reads(&SettingsKeys::controlSize, EmojiControlSize::small)},
        {"skin-tone", "<string>dark skin tone</string>",
         reads(&SettingsKeys::skinTone, SkinTone::dark)},
        {"disabled-bundle-paths",
         "<array><string>/A.app</string><string>/B.app</string><string>/A.app</string></array>",
         reads(&SettingsKeys::disabledBundlePaths, std::set<std::string>{"/A.app", "/B.app"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.xml);
        // Each case rewrites the file with only its key and reopens, so no case can leak into the
        // next.
        writeXml(file, "<key>" + c.key + "</key>" + c.xml + "\n");
        EXPECT_TRUE(c.check(open()));
    }
}

// Unlike a non-string item, which makes the whole list read as empty, a string that is not a valid
// stored form is skipped on its own.
TEST_F(SettingsKeysTest, AnUndecodableWebsiteStringIsDroppedAndTheOthersKeepTheirOrder) {
    writeXml(file, "<key>disabled-websites</key><array><string>" + websiteB +
                       "</string><string>{\"id\": not json</string><string>" + websiteA +
                       "</string></array>\n");
    const auto websites = open().disabledWebsites().get();
    ASSERT_EQ(websites.size(), 2u);
    EXPECT_EQ(websites[0].entry, "www.example.org");
    EXPECT_EQ(websites[1].entry, "b.c");
}

TEST_F(SettingsKeysTest, TheNextWriteReplacesAnUnreadableValue) {
    writeXml(file, "<key>trigger-key</key><integer>1</integer><key>is-grid</key><true/>\n");
    // The set replaces the unreadable integer with a string and leaves the unrelated is-grid entry
    // as it was.
    open().triggerKey().set("§");
    EXPECT_EQ(testing::readWithLibplist(file), json({{"trigger-key", "§"}, {"is-grid", true}}));
}

TEST_F(SettingsKeysTest, ChangeStreamsOfTheFollowedKeysCarryLaterValues) {
    const SettingsKeys& settings = open();
    settings.triggerKey().set("`");
    // Streams are taken after the first set, so "`" is never delivered; each stream holds only
    // values set later.
    auto triggerChanges = settings.triggerKey().changes();
    auto iconChanges = settings.showMenubarIcon().changes();
    settings.triggerKey().set(";");
    settings.triggerKey().set(";");  // an unchanged value is still a change
    settings.showMenubarIcon().set(false);
    settings.triggerKey().reset();
    EXPECT_EQ(triggerChanges->poll(), ";");
    EXPECT_EQ(triggerChanges->poll(), ";");
    // reset delivers the default to the stream.
    EXPECT_EQ(triggerChanges->poll(), "\\");
    // A drained stream polls as empty, and the trigger-key stream never sees the menubar change.
    EXPECT_FALSE(triggerChanges->poll());
    EXPECT_EQ(iconChanges->poll(), false);
    EXPECT_FALSE(iconChanges->poll());
}

TEST_F(SettingsKeysTest, KeysAreCreatedOnceAndReadSafelyWhileTheMainThreadWrites) {
    const SettingsKeys& settings = open();
    constexpr int readers = 6;
    std::atomic<bool> done = false;
    std::atomic<int> inconsistent = 0;
    std::vector<const void*> firstKeys(readers);
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r) {
        // Each reader records the address of the first key it gets; all must equal the main
        // thread's key afterwards, showing the key is created once.
        threads.emplace_back([&, r] {
            firstKeys[r] = &settings.disabledWebsites();
            while (!done) {
                // Each written list holds records e0.com … e<n-1>.com, whole.
                const auto websites = settings.disabledWebsites().get();
                for (std::size_t i = 0; i < websites.size(); ++i) {
                    // Any entry out of place means a reader saw a list in the middle of being
                    // written.
                    if (websites[i].entry != "e" + std::to_string(i) + ".com") ++inconsistent;
                }
                const SkinTone tone = settings.skinTone().get();
                // Only the two tones the writer alternates between may ever be read.
                if (tone != SkinTone::standard && tone != SkinTone::dark) ++inconsistent;
            }
        });
    }
    std::vector<ExceptionalWebsite> websites;
    // Each pass appends one record, so the list grows from 1 to 40, while the tone is standard for
    // even n and dark for odd n.
    for (int n = 0; n < 40; ++n) {
        websites.push_back(ExceptionalWebsite{Uuid::random(), "e" + std::to_string(n) + ".com",
                                              Date{static_cast<double>(n)}});
        settings.disabledWebsites().set(websites);
        settings.skinTone().set(n % 2 ? SkinTone::dark : SkinTone::standard);
    }
    // Readers stop only after the last write.
    done = true;
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(inconsistent, 0);
    for (const void* key : firstKeys) EXPECT_EQ(key, &settings.disabledWebsites());
    // Reopening shows that all 40 records reached the file.
    EXPECT_EQ(open().disabledWebsites().get().size(), 40u);
}

}  // namespace
}  // namespace quillop
