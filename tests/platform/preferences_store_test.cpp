/*
 * Tests for PreferencesStore, a file-backed map of property values with registered defaults that
 * are read but never written. The helpers read the file independently through libplist, set
 * environment variables and the working directory for one scope, and hold a directory's flock as
 * another writer would. The tests cover persistence and removal, moving unreadable files aside
 * under numbered ".corrupt" names, whole-file replacement under concurrent writers, observers, and
 * watching the file on a VirtualRunLoop for outside writes. They also cover merging outside writes
 * into the next write, symbolic links, background writes through a queue, and the rules for the
 * default file location.
 */
#include "platform/preferences_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "binary_plist_builder.h"
#include "platform/background_queue.h"
#include "platform/defaults_key.h"
#include "platform/log.h"
#include "platform/property_list.h"
#include "platform/virtual_run_loop.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

namespace fs = std::filesystem;
using Array = PropertyValue::Array;
using Dictionary = PropertyValue::Dictionary;

// Reads the whole file as raw bytes, with no text-mode translation, so results can be compared
// byte for byte.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates or truncates the file and writes the bytes unchanged; the temporary stream flushes and
// closes at the end of the statement.
void write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The file as the C library reads it, independently of the store.
bool isPropertyListDictionary(const std::string& bytes) {
    plist_t root = nullptr;
    // root starts null, so a failed parse reads as not a dictionary.
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    const bool dictionary = root && plist_get_node_type(root) == PLIST_DICT;
    // The parsed tree is owned here and freed before returning.
    if (root) plist_free(root);
    return dictionary;
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Reads through the store's own parser, so tests compare PropertyValue trees rather than
// serialized bytes.
std::optional<PropertyValue> storedDictionary(const fs::path& file) {
    return readPropertyListFile(file);
}

// Sets (or unsets, for no value) an environment variable for one scope.
class ScopedEnvironment {
  public:
    // Records any previous value first, so the destructor can restore it, or unset the variable
    // when there was none.
    ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        apply(value);
    }
    ~ScopedEnvironment() { apply(old_); }

  private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            // The overwrite flag 1 replaces any existing value.
            setenv(name_.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

// Another writer's hold on a directory's lock, as a store takes it, until release().
class HeldDirectoryLock {
  public:
    // Locks the directory itself with an exclusive flock, as the store does. A failure marks the
    // test failed but still constructs the object.
    explicit HeldDirectoryLock(const fs::path& directory)
        : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        struct stat status {};
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0 || ::fstat(fd_, &status) != 0) {
            ADD_FAILURE() << "cannot lock " << directory;
        }
        // If fstat was never reached or failed, status stays zeroed and inode_ is 0.
        inode_ = status.st_ino;
    }
    ~HeldDirectoryLock() { release(); }
    // Closing the descriptor drops the flock; fd_ becomes -1 so the destructor does not close it a
    // second time.
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Whether someone waits for the lock, as the kernel's table of locks shows it.
    bool hasWaiter() const {
        // Linux lists every lock in /proc/locks. A blocked request carries "->", and the locked
        // file appears as device numbers and an inode joined by colons.
        std::ifstream locks("/proc/locks");
        // The leading colon and trailing space make a match mean exactly this inode, not one that
        // merely ends or starts with the same digits.
        const std::string inode = ":" + std::to_string(inode_) + " ";
        for (std::string line; std::getline(locks, line);) {
            if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

  private:
    int fd_;
    ino_t inode_ = 0;
};

// Polls for a state another thread brings about, with a deadline no loaded machine reaches.
bool eventually(const std::function<bool()>& condition) {
    // The 60-second limit only keeps a broken test from hanging; a passing run returns as soon as
    // the condition holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // yield rather than sleep, so a change is noticed quickly.
        std::this_thread::yield();
    }
    return true;
}

// Changes the working directory for one scope.
class ScopedWorkingDirectory {
  public:
    // Remembers the current directory before changing it; the destructor changes back even when
    // the test fails.
    explicit ScopedWorkingDirectory(const fs::path& directory) : old_(fs::current_path()) {
        fs::current_path(directory);
    }
    ~ScopedWorkingDirectory() { fs::current_path(old_); }

  private:
    fs::path old_;
};

class PreferencesStoreTest : public ::testing::Test {
  protected:
    // Each test gets a fresh temporary directory. The prefs subdirectory does not exist yet, so
    // the first successful write has to create it.
    testing::TemporaryDirectory directory;
    fs::path file = directory.path() / "prefs" / "org.example.Test.plist";
};

TEST_F(PreferencesStoreTest, RegisteredDefaultsAreReadButNeverWritten) {
    PreferencesStore store(file);
    store.registerDefault("a", "default a");
    store.registerDefault("b", true);
    EXPECT_EQ(store.object("a"), PropertyValue("default a"));
    // storedObject reports only what the file holds, so a registered default is absent there while
    // object() returns it.
    EXPECT_FALSE(store.storedObject("a"));
    EXPECT_FALSE(store.object("unknown"));
    // Registering defaults and reading values creates no file.
    EXPECT_FALSE(fs::exists(file));

    ASSERT_TRUE(store.set("b", false));
    // Only the explicitly set key reaches the file; "a" stays a default in memory.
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

    // Registered after reopening: defaults live in memory only and never come from the file.
    reopened.registerDefault("key", "registered");
    // remove deletes the stored value, so object() falls back to the registered default.
    ASSERT_TRUE(reopened.remove("key"));
    EXPECT_EQ(reopened.object("key"), PropertyValue("registered"));
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"other", 7}}));
}

TEST_F(PreferencesStoreTest, UnreadableFileReadsAsEmptyAndIsKeptAsideBeforeTheFirstWrite) {
    // Cases: text that is no plist, an empty file, a valid plist whose root is an array instead of
    // a dictionary, and a truncated XML dictionary.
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
        // Clears the copy left by the previous case, so each case expects the plain ".corrupt"
        // name rather than a numbered one.
        fs::remove(aside);

        PreferencesStore store(file);
        EXPECT_TRUE(store.storedKeys().empty());
        EXPECT_EQ(contents(file), bytes) << "reading alone must not touch the file";

        ASSERT_TRUE(store.set("is-grid", true));
        // The first write moves the unreadable bytes aside unchanged, then writes a fresh
        // dictionary holding only the new value.
        EXPECT_EQ(contents(aside), bytes);
        EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"is-grid", true}}));

        ASSERT_TRUE(store.set("is-grid", false));
        EXPECT_EQ(contents(aside), bytes) << "only the first write moves the file aside";
    }
}

TEST_F(PreferencesStoreTest, WritesLeaveNoTemporaryFileBehind) {
    PreferencesStore store(file);
    // i % 3 cycles through three keys, so the 20 writes keep overwriting them. Each write's
    // temporary file must be gone afterwards.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(store.set("n" + std::to_string(i % 3), i));
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        entries.push_back(entry.path());
    }
    // Only the preferences file itself may remain in its directory.
    EXPECT_EQ(entries, std::vector<fs::path>{file});
}

TEST_F(PreferencesStoreTest, AFileThatCannotBeWrittenIsReportedAndTheValueStillHolds) {
    // A regular file where the parent directory should be makes every write fail.
    write(directory.path() / "blocker", "a file where a directory should be");
    PreferencesStore store(directory.path() / "blocker" / "prefs.plist");
    EXPECT_FALSE(store.set("key", "value"));
    // A failed set is reported but still updates the in-memory value.
    EXPECT_EQ(store.object("key"), PropertyValue("value"));
    // remove also fails to reach the file, yet the key leaves memory.
    EXPECT_FALSE(store.remove("key"));
    EXPECT_FALSE(store.object("key"));
}

TEST_F(PreferencesStoreTest, ConcurrentWritersAndReadersSeeWholeValuesAndAParseableFile) {
    PreferencesStore store(file);
    store.registerDefault("shared", "default");
    // 4 writers, each making 60 rounds of two sets, one on its own key and one on the shared key.
    constexpr int writers = 4;
    constexpr int writesEach = 60;
    std::atomic<bool> done = false;
    std::atomic<int> unparseable = 0;
    std::atomic<int> oddReads = 0;

    // Reads the raw file in a tight loop. Every read that is not a whole dictionary counts, so
    // writes must replace the file in one step rather than rewrite it in place.
    std::thread fileReader([&] {
        while (!done) {
            // Before the first write the file does not exist, which is not counted.
            if (!fs::exists(file)) continue;
            if (!isPropertyListDictionary(contents(file))) ++unparseable;
        }
    });
    std::thread valueReader([&] {
        while (!done) {
            auto value = store.object("shared");
            // The shared key must always read as a whole string, from its registered default
            // onward.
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
        // Each writer's last round is i = 59, and that value must be the one that persisted.
        EXPECT_EQ(reopened.object("writer" + std::to_string(w)), PropertyValue(writesEach - 1));
    }
    // Whichever writer set "shared" last, the reopened file and the running store agree.
    EXPECT_EQ(reopened.object("shared"), store.object("shared"));
}

TEST_F(PreferencesStoreTest, ObserversSeeLaterWritesOnlyUntilTheirSubscriptionEnds) {
    PreferencesStore store(file);
    store.registerDefault("key", "default");
    store.set("key", "before");
    std::vector<std::optional<PropertyValue>> seen;
    // observe calls back on each later change to one key; resetting the returned subscription
    // stops delivery.
    auto subscription = store.observe("key", [&](const auto& value) { seen.push_back(value); });
    // A write to a different key does not call this observer.
    store.set("other", 1);
    store.set("key", "first");
    // Removal reports the value that now reads, the registered default, rather than no value.
    store.remove("key");
    subscription.reset();
    // After reset no callback runs, so "after" is never seen.
    store.set("key", "after");
    EXPECT_EQ(seen, (std::vector<std::optional<PropertyValue>>{PropertyValue("first"),
                                                               PropertyValue("default")}));
}

// Another process's writes, made by a store of its own.
class PreferencesStoreSharingTest : public PreferencesStoreTest {
  protected:
    // Creates the preferences directory up front, so raw writes and the outside stores can put
    // files there.
    PreferencesStoreSharingTest() { fs::create_directories(file.parent_path()); }

    void writeOutside(const std::string& key, PropertyValue value) {
        // A separate store, destroyed at once, that shares no memory with the store under test.
        ASSERT_TRUE(PreferencesStore(file).set(key, std::move(value)));
    }
    std::vector<fs::path> entries(const fs::path& directory) {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(directory))
            names.push_back(entry.path().filename());
        // Sorted so directory iteration order does not affect comparisons.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Virtual time: the watcher runs only when a test advances the loop.
    VirtualRunLoop loop;
};

TEST_F(PreferencesStoreSharingTest, AnOutsideWriteReachesARunningStoreAndItsChangeStreams) {
    PreferencesStore store(file);
    store.set("kept", 1);
    // watch schedules a check of the file on the loop every watchInterval.
    store.watch(loop);
    // DefaultsKey reads one key as a bool with false as its default; changes() returns a stream
    // that is polled for new values.
    DefaultsKey<bool> flag(store, "flag", false);
    auto changes = flag.changes();
    std::vector<std::optional<PropertyValue>> seenKept;
    auto subscription = store.observe("kept", [&](const auto& value) {
        EXPECT_TRUE(loop.isMainThread());
        seenKept.push_back(value);
    });

    writeOutside("flag", true);
    EXPECT_FALSE(flag.get()) << "seen only when the watcher looks";
    loop.advance(PreferencesStore::watchInterval);
    EXPECT_TRUE(flag.get());
    // poll returns the change that arrived since the last poll, here true.
    EXPECT_EQ(changes->poll(), true);
    EXPECT_TRUE(seenKept.empty()) << "a key the outside write left alone is not reported";

    // A file no longer there reads as all defaults.
    fs::remove(file);
    loop.advance(PreferencesStore::watchInterval);
    EXPECT_FALSE(flag.get());
    EXPECT_EQ(changes->poll(), false);
    // With the file gone, "kept" loses its stored value too, so its observer gets exactly one
    // report of no value.
    EXPECT_EQ(seenKept, std::vector<std::optional<PropertyValue>>{std::nullopt});

    // Nothing changed: no second report.
    loop.advance(10 * PreferencesStore::watchInterval);
    // poll yields an empty optional when no change arrived.
    EXPECT_FALSE(changes->poll());
}

TEST_F(PreferencesStoreSharingTest, AWriteAfterAnOutsideWriteKeepsBothValues) {
    PreferencesStore store(file);
    ASSERT_TRUE(store.set("mine", "first"));
    std::vector<std::optional<PropertyValue>> seen;
    auto subscription = store.observe("theirs", [&](const auto& value) { seen.push_back(value); });

    writeOutside("theirs", 2);
    // The write rereads the file under the lock and merges it, so the outside "theirs" is kept and
    // reported to its observer with no watcher running.
    ASSERT_TRUE(store.set("mine", "second"));
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"mine", "second"}, {"theirs", 2}}));
    EXPECT_EQ(store.object("theirs"), PropertyValue(2));
    EXPECT_EQ(seen, std::vector<std::optional<PropertyValue>>{PropertyValue(2)});

    // A removal elsewhere holds as well.
    PreferencesStore(file).remove("theirs");
    // The outside removal is merged as well, leaving an empty dictionary.
    ASSERT_TRUE(store.remove("mine"));
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{}));
}

TEST_F(PreferencesStoreSharingTest, AnUnreadableOutsideWriteChangesNothingUntilAWriteKeepsItAside) {
    PreferencesStore store(file);
    store.set("key", "value");
    store.watch(loop);
    int reports = 0;
    auto subscription = store.observe("key", [&](const auto&) { ++reports; });
    // The watcher ignores unreadable bytes: memory keeps the last good values and no observer
    // fires.
    write(file, "half a file <?xml");
    loop.advance(PreferencesStore::watchInterval);
    EXPECT_EQ(store.object("key"), PropertyValue("value"));
    EXPECT_EQ(reports, 0);

    // The next write moves the bad file aside and writes back the in-memory values plus the new
    // one.
    ASSERT_TRUE(store.set("other", true));
    EXPECT_EQ(contents(fs::path(file) += ".corrupt"), "half a file <?xml");
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"key", "value"}, {"other", true}}));
}

TEST_F(PreferencesStoreSharingTest, ASecondUnreadableFileIsKeptBesideTheFirst) {
    // The first copy takes the plain ".corrupt" name; later copies take ".corrupt.2", ".corrupt.3"
    // and so on.
    fs::path first = file, second = file, third = file;
    first += ".corrupt";
    second += ".corrupt.2";
    third += ".corrupt.3";
    PreferencesStore store(file);
    for (const char* garbage : {"first garbage", "second garbage", "third garbage"}) {
        write(file, garbage);
        // Each round puts fresh garbage in place, which the following set moves aside before
        // writing.
        ASSERT_TRUE(store.set("key", garbage));
    }
    EXPECT_EQ(contents(first), "first garbage");
    EXPECT_EQ(contents(second), "second garbage");
    EXPECT_EQ(contents(third), "third garbage");
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"key", "third garbage"}}));
}

TEST_F(PreferencesStoreSharingTest, AnUnreadableFileFindsAFreeNameHoweverManyCopiesThereAre) {
    // With ".corrupt" through ".corrupt.1000" all taken, the next free name is ".corrupt.1001",
    // and the existing copies stay untouched.
    constexpr int copies = 1000;
    auto copy = [&](int n) {
        fs::path aside = file;
        // Copy 1 has no number, matching the store's naming.
        aside += n == 1 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
        return aside;
    };
    for (int n = 1; n <= copies; ++n) write(copy(n), "copy " + std::to_string(n));
    write(file, "newest garbage");
    PreferencesStore store(file);
    ASSERT_TRUE(store.set("key", true));
    EXPECT_EQ(contents(copy(copies + 1)), "newest garbage");
    EXPECT_EQ(contents(copy(copies)), "copy " + std::to_string(copies));
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"key", true}}));
}

TEST_F(PreferencesStoreSharingTest, ARelativeFileNameIsLockedAndStaysWhereItWasOpened) {
    std::optional<PreferencesStore> store;
    {
        ScopedWorkingDirectory here(file.parent_path());
        // Opened by a relative name while the working directory is the prefs directory.
        store.emplace("p.plist");
    }
    const fs::path opened = file.parent_path() / "p.plist";
    // The store resolved the name to an absolute path when it opened, so leaving the directory
    // does not move it.
    EXPECT_EQ(store->file(), opened);

    // Holding the directory lock makes the writer thread block inside set().
    HeldDirectoryLock other(file.parent_path());
    std::atomic<bool> returned = false;
    bool written = false;
    std::thread writer([&] {
        written = store->set("key", 1);
        returned = true;
    });
    // Waits until the writer has either returned or shows up in /proc/locks as waiting for the
    // lock.
    EXPECT_TRUE(eventually([&] { return returned || other.hasWaiter(); }));
    // It must be found waiting, not finished.
    EXPECT_FALSE(returned) << "written while another writer held the lock";
    other.release();
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(storedDictionary(opened), PropertyValue(Dictionary{{"key", 1}}));
}

TEST_F(PreferencesStoreSharingTest, ALinkMadeWhileAWriteWaitsForTheLockIsFollowed) {
    const fs::path dotfiles = directory.path() / "dotfiles";
    fs::create_directories(dotfiles);
    const fs::path target = dotfiles / "prefs.plist";
    write(target, serializePropertyListXml(PropertyValue(Dictionary{{"old", 1}})));
    // The link target and the file start with different keys, so the result shows which one the
    // write read.
    write(file, serializePropertyListXml(PropertyValue(Dictionary{{"before the link", 1}})));
    PreferencesStore store(file);

    HeldDirectoryLock other(file.parent_path());
    // Blocks on the lock held above.
    std::thread writer([&] { EXPECT_TRUE(store.set("new", 2)); });
    ASSERT_TRUE(eventually([&] { return other.hasWaiter(); }));
    fs::path link = file;
    link += ".link";
    // While the writer waits, the file is replaced by a symlink in one step: the link is made
    // under another name and then renamed over the file.
    fs::create_symlink("../dotfiles/prefs.plist", link);
    fs::rename(link, file);
    other.release();
    writer.join();

    ASSERT_TRUE(fs::is_symlink(file));
    // The write, made once it holds the lock, reads and writes through the new link. The target's
    // old key is merged in and the link remains a link.
    EXPECT_EQ(storedDictionary(target), PropertyValue(Dictionary{{"old", 1}, {"new", 2}}));
}

TEST_F(PreferencesStoreSharingTest, ALinkPlantedUnderATemporaryNameIsNeverFollowed) {
    const fs::path victim = directory.path() / "victim";
    write(victim, "someone else's file");
    fs::path planted = file;
    // A symlink sits at the temporary name the store would use for this process's id.
    planted += ".tmp." + std::to_string(::getpid());
    fs::create_symlink(victim, planted);

    PreferencesStore store(file);
    ASSERT_TRUE(store.set("key", 1));
    // The store does not write through that link: the linked file is unchanged and the result is a
    // regular file.
    EXPECT_EQ(contents(victim), "someone else's file");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"key", 1}}));
}

TEST_F(PreferencesStoreSharingTest, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
    const fs::path dotfiles = directory.path() / "dotfiles";
    fs::create_directories(dotfiles);
    // Cases: a relative link to an existing target, an absolute link, and a relative link to a
    // target that does not exist yet.
    const struct {
        fs::path linkText;
        bool targetExists;
    } cases[] = {{"../dotfiles/prefs.plist", true},
                 {dotfiles / "absolute.plist", true},
                 {"../dotfiles/not-yet.plist", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkText);
        // A relative link resolves from the link's own directory, so the target is that directory
        // joined with the link text. An absolute link text replaces the directory altogether.
        const fs::path target = (file.parent_path() / c.linkText).lexically_normal();
        // Clears the previous case's link.
        fs::remove(file);
        if (c.targetExists) {
            write(target, serializePropertyListXml(PropertyValue(Dictionary{{"old", 1}})));
        }
        fs::create_symlink(c.linkText, file);

        PreferencesStore store(file);
        ASSERT_TRUE(store.set("new", 2));
        ASSERT_TRUE(fs::is_symlink(file));
        // The link text itself is kept as it was, not replaced by the resolved path.
        EXPECT_EQ(fs::read_symlink(file), c.linkText);
        const Dictionary expected =
            c.targetExists ? Dictionary{{"old", 1}, {"new", 2}} : Dictionary{{"new", 2}};
        EXPECT_EQ(storedDictionary(target), PropertyValue(expected));
        // No temporary or aside files remain beside the link.
        EXPECT_EQ(entries(file.parent_path()), std::vector<fs::path>{file.filename()});
    }
    // Every target ends up in dotfiles; the missing one was created by the write.
    EXPECT_EQ(entries(dotfiles),
              (std::vector<fs::path>{"absolute.plist", "not-yet.plist", "prefs.plist"}));
}

TEST_F(PreferencesStoreSharingTest, FilesThatWouldLoseDataAreKeptAsideNotCutShort) {
    const std::string nul(1, '\0');
    testing::BinaryPlistBuilder plist;
    const auto key = plist.ascii("name");
    // A binary plist string with a NUL inside, a value the store refuses to write, so reading it
    // would lose data.
    const auto value = plist.ascii("before" + nul + "after");
    // Cases: the NUL string, arrays nested 100,000 deep, keys whose text comes from external
    // entities, and a reference to an entity that is defined nowhere.
    const std::string cases[] = {
        plist.bytes(plist.dictionary({key}, {value})),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>deep</key>" +
            repeated("<array>", 100'000) + repeated("</array>", 100'000) + "</dict></plist>",
        // Entities whose text is elsewhere: the two keys would both read as "".
        R"(<?xml version="1.0"?>
<!DOCTYPE plist [<!ENTITY a SYSTEM "a.txt"><!ENTITY b SYSTEM "b.txt">]>
<plist version="1.0"><dict>
<key>&a;</key><string>first</string>
<key>&b;</key><string>second</string>
<key>trigger-key</key><string>&a;</string>
</dict></plist>)",
        R"(<?xml version="1.0"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>trigger-key</key><string>&backslash;</string></dict></plist>)",
    };
    for (const auto& bytes : cases) {
        write(file, bytes);
        fs::path aside = file;
        aside += ".corrupt";
        fs::remove(aside);
        PreferencesStore store(file);
        // Each of these reads as an empty store rather than a partial one.
        EXPECT_TRUE(store.storedKeys().empty());
        ASSERT_TRUE(store.set("other", 1));
        // The first write moves the original bytes aside unchanged.
        EXPECT_EQ(contents(aside), bytes);
    }

    PreferencesStore store(file);
    const std::string before = contents(file);
    EXPECT_FALSE(store.set("name", "a" + nul + "b")) << "a value the file cannot hold is refused";
    // Unlike a failed file write, a refused value is not kept in memory either.
    EXPECT_FALSE(store.object("name"));
    // The file is left exactly as it was.
    EXPECT_EQ(contents(file), before);
}

// Writes in the background: a queue the test drains and a log it reads.
class PreferencesStoreBackgroundTest : public PreferencesStoreSharingTest {
  protected:
    // Enables the file watcher and hands writes to the test's queue, with results delivered on the
    // loop and failures sent to the log.
    void writeInBackground(PreferencesStore& store) {
        store.watch(loop);
        store.writeInBackground(queue, loop, log);
    }

    // ManualQueue runs queued work only when the test drains it.
    ManualQueue queue;
    CapturingLog log;
};

TEST_F(PreferencesStoreBackgroundTest, AValueHoldsAtOnceAndReachesTheFileWithTheQueuedWrite) {
    PreferencesStore store(file);
    ASSERT_TRUE(store.set("kept", 1));
    writeInBackground(store);
    std::vector<std::optional<PropertyValue>> seen;
    auto subscription = store.observe("recents", [&](const auto& value) { seen.push_back(value); });

    // setInBackground updates memory and notifies observers at once; the file write waits on the
    // queue.
    ASSERT_TRUE(store.setInBackground("recents", Array{"a"}));
    EXPECT_EQ(store.object("recents"), PropertyValue(Array{"a"}));
    EXPECT_EQ(seen, std::vector<std::optional<PropertyValue>>{PropertyValue(Array{"a"})});
    ASSERT_TRUE(store.setInBackground("recents", Array{"a", "b"}));
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"kept", 1}}))
        << "written on the calling thread";
    // The second call joins the one pending write instead of queueing another.
    EXPECT_EQ(queue.pendingCount(), 1u) << "one write at a time";

    // The watcher finds no change of its own to report, before the write or after it.
    loop.advance(PreferencesStore::watchInterval);
    EXPECT_EQ(store.object("recents"), PropertyValue(Array{"a", "b"}));
    // drain returns the number of tasks run: one write that carries both values.
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(storedDictionary(file),
              PropertyValue(Dictionary{{"kept", 1}, {"recents", Array{"a", "b"}}}));
    // After the write, the watcher sees the store's own change to the file and reports nothing
    // new, so seen stays at 2.
    loop.advance(10 * PreferencesStore::watchInterval);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(log.entries().empty());

    // A value no file can hold is refused as by set().
    EXPECT_FALSE(store.setInBackground("recents", std::string(1, '\0')));
    EXPECT_EQ(store.object("recents"), PropertyValue(Array{"a", "b"}));
    // A refused value queues nothing.
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(PreferencesStoreBackgroundTest, OutsideWritesAreKeptAndReportedOnceOnTheMainQueue) {
    PreferencesStore store(file);
    writeInBackground(store);
    std::vector<std::string> seen;
    auto theirs = store.observe("theirs", [&](const auto&) { seen.push_back("theirs"); });
    auto later = store.observe("later", [&](const auto&) { seen.push_back("later"); });
    auto mine = store.observe("mine", [&](const auto&) { seen.push_back("mine"); });

    // Noticed by the watcher while a write waits: the pending value holds.
    ASSERT_TRUE(store.setInBackground("mine", 1));
    writeOutside("theirs", 2);
    loop.advance(PreferencesStore::watchInterval);
    EXPECT_EQ(store.object("mine"), PropertyValue(1));
    // "mine" was reported by setInBackground, and "theirs" when the watcher found the outside
    // write.
    EXPECT_EQ(seen, (std::vector<std::string>{"mine", "theirs"}));

    // Found by the write itself: reported on the main queue, not on the writing thread.
    writeOutside("later", 3);
    // The queued write rereads the file and picks up "later", but its observer fires only once the
    // loop runs.
    queue.drain();
    EXPECT_EQ(storedDictionary(file),
              PropertyValue(Dictionary{{"mine", 1}, {"theirs", 2}, {"later", 3}}));
    EXPECT_EQ(seen.size(), 2u);
    loop.runUntilIdle();
    // runUntilIdle delivers the report that the write posted to the loop.
    EXPECT_EQ(seen, (std::vector<std::string>{"mine", "theirs", "later"}));
    loop.advance(10 * PreferencesStore::watchInterval);
    // The watcher adds no duplicate report.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(store.object("later"), PropertyValue(3));
}

TEST_F(PreferencesStoreBackgroundTest, AFailedWriteIsLoggedAndTriedAgainWithTheNext) {
    const fs::path blocker = directory.path() / "blocker";
    write(blocker, "a file where a directory should be");
    // The blocker file keeps the directory from being created, so the queued write fails.
    PreferencesStore store(blocker / "prefs.plist");
    writeInBackground(store);

    ASSERT_TRUE(store.setInBackground("first", 1));
    queue.drain();
    const auto entries = log.take();
    // Exactly one error entry, for the one failed write.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::error);
    // The value stays in memory after the failure.
    EXPECT_EQ(store.object("first"), PropertyValue(1));

    fs::remove(blocker);
    ASSERT_TRUE(store.setInBackground("second", 2));
    // Once the path is writable, the next write also carries the earlier value that never reached
    // the file.
    queue.drain();
    EXPECT_EQ(storedDictionary(blocker / "prefs.plist"),
              PropertyValue(Dictionary{{"first", 1}, {"second", 2}}));
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(PreferencesStoreBackgroundTest, PendingWritesAreFinishedBeforeTheStoreEnds) {
    {
        PreferencesStore store(file);
        writeInBackground(store);
        ASSERT_TRUE(store.setInBackground("first", 1));
        writeOutside("theirs", 2);
        // finishWrites completes the pending write without the queue being drained, merging the
        // outside write into it.
        EXPECT_TRUE(store.finishWrites());
        EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"first", 1}, {"theirs", 2}}));
        // A synchronous write takes what waits for the queue along.
        ASSERT_TRUE(store.setInBackground("second", 2));
        ASSERT_TRUE(store.set("third", 3));
        EXPECT_EQ(
            storedDictionary(file),
            PropertyValue(Dictionary{{"first", 1}, {"theirs", 2}, {"second", 2}, {"third", 3}}));
        // Left pending when the store is destroyed.
        ASSERT_TRUE(store.setInBackground("last", 4));
    }
    const PropertyValue expected =
        Dictionary{{"first", 1}, {"theirs", 2}, {"second", 2}, {"third", 3}, {"last", 4}};
    // The destructor wrote the pending value.
    EXPECT_EQ(storedDictionary(file), expected);
    // What was queued finds the store gone and does nothing.
    queue.drain();
    loop.runUntilIdle();
    EXPECT_EQ(storedDictionary(file), expected);
}

TEST_F(PreferencesStoreBackgroundTest, WritesOnWorkerThreadsKeepTheLastValue) {
    // A real thread pool, so background writes run while the loop below keeps setting values.
    ThreadPoolQueue pool;
    PreferencesStore store(file);
    store.writeInBackground(pool, loop, log);
    std::atomic<bool> done = false;
    std::atomic<int> unparseable = 0;
    std::thread fileReader([&] {
        while (!done) {
            if (fs::exists(file) && !isPropertyListDictionary(contents(file))) ++unparseable;
        }
    });
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(store.setInBackground("count", i));
        // Each value reads back at once, whatever the background writes are doing.
        ASSERT_EQ(store.object("count"), PropertyValue(i));
    }
    EXPECT_TRUE(store.finishWrites());
    done = true;
    fileReader.join();
    // Only the last value, 199, may end up in the file.
    EXPECT_EQ(storedDictionary(file), PropertyValue(Dictionary{{"count", 199}}));
    EXPECT_EQ(unparseable, 0);
    EXPECT_TRUE(log.entries().empty());
}

TEST(PreferencesStoreFiles, DefaultFileFollowsXdgConfigHomeElseHome) {
    {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", "/xdg/config");
        ScopedEnvironment home("HOME", "/home/someone");
        // With XDG_CONFIG_HOME set, the file is that directory joined with the name plus ".plist".
        EXPECT_EQ(PreferencesStore::defaultFile("org.example.App"),
                  fs::path("/xdg/config/org.example.App.plist"));
    }
    // An unset and an empty XDG_CONFIG_HOME both fall back to the .config directory under HOME.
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
        // Without the override variable, applicationFile is the default location.
        ScopedEnvironment override("QUILLOP_PREFERENCES_FILE", std::nullopt);
        EXPECT_EQ(PreferencesStore::applicationFile("org.example.App"),
                  directory.path() / "org.example.App.plist");
    }
    {
        // An empty override counts as unset.
        ScopedEnvironment override("QUILLOP_PREFERENCES_FILE", "");
        EXPECT_EQ(PreferencesStore::applicationFile("org.example.App"),
                  directory.path() / "org.example.App.plist");
    }
    const fs::path elsewhere = directory.path() / "elsewhere.plist";
    ScopedEnvironment override("QUILLOP_PREFERENCES_FILE", elsewhere.string());
    // With the override set, the store opens that path and the default file is never created.
    auto store = PreferencesStore::openApplicationStore("org.example.App");
    EXPECT_EQ(store->file(), elsewhere);
    ASSERT_TRUE(store->set("key", true));
    EXPECT_EQ(storedDictionary(elsewhere), PropertyValue(Dictionary{{"key", true}}));
    EXPECT_FALSE(fs::exists(directory.path() / "org.example.App.plist"));
}

}  // namespace
}  // namespace quillop
