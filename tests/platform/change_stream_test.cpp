/*
 * Tests DefaultsKey, a typed view of one key in a file-backed PreferencesStore, together with the
 * ChangeStream it hands out. A read gives the registered default whenever the stored value is
 * absent or of another type. changes() returns a stream that gets each later value as a read would
 * give it, while observe() registers a callback. Both stop once their handle is released, and a
 * stream also stops when closed. ChangeStream buffers pushed values for poll, which does not wait,
 * and next, which blocks.
 */
#include "platform/change_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/defaults_key.h"
#include "temporary_directory.h"

namespace quillop {
namespace {

class DefaultsKeyTest : public ::testing::Test {
  protected:
    testing::TemporaryDirectory directory;
    // Members are built in declaration order, so the directory exists before the store uses its
    // path, and the store exists before the key registers its default in it.
    PreferencesStore store{directory.path() / "prefs.plist"};
    DefaultsKey<std::string> key{store, "name", "default"};
};

TEST_F(DefaultsKeyTest, ReadsTheDefaultUntilAReadableValueIsWritten) {
    EXPECT_EQ(key.get(), "default");
    EXPECT_EQ(store.object("name"), PropertyValue("default"));  // registered in stored form
    store.set("name", 5);
    // An integer stored under the key is not a string, so get falls back to the default.
    EXPECT_EQ(key.get(), "default");
    // An empty string is a readable value in its own right and is returned, not replaced by the
    // default.
    key.set("");
    EXPECT_EQ(key.get(), "");
    key.reset();
    EXPECT_EQ(key.get(), "default");
    // reset removes the written value instead of writing the default, so storedObject finds
    // nothing even though object() still gives the registered default.
    EXPECT_FALSE(store.storedObject("name"));
}

TEST_F(DefaultsKeyTest, ChangeStreamDeliversLaterValuesInOrderButNotTheCurrentOne) {
    key.set("current");
    auto changes = key.changes();
    // A new stream starts empty: the value set before it was made is not replayed.
    EXPECT_FALSE(changes->poll());

    key.set("one");
    store.set("unrelated", true);
    store.set("name", 42);  // unreadable: the stream carries what a read gives, the default
    key.set("two");
    key.reset();
    std::vector<std::string> seen;
    while (auto value = changes->poll()) seen.push_back(*value);
    // The unrelated key sends nothing. The integer and the reset each send the default, because
    // the stream carries read values.
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "default", "two", "default"}));
}

TEST_F(DefaultsKeyTest, ChangesWrittenOnAnotherThreadReachAWaitingConsumerInOrder) {
    auto changes = key.changes();
    constexpr int count = 500;
    std::vector<std::string> received;
    // The consumer blocks in next for each value. If next returns empty early, the consumer stops
    // and the size check below fails.
    std::thread consumer([&] {
        for (int i = 0; i < count; ++i) {
            auto value = changes->next();
            if (!value) return;
            received.push_back(*value);
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < count; ++i) key.set(std::to_string(i));
    });
    writer.join();
    consumer.join();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(received[i], std::to_string(i));
}

TEST_F(DefaultsKeyTest, CloseEndsAWaitingNextAndDropsLaterChanges) {
    auto changes = key.changes();
    std::atomic<bool> waiting = false;
    // Starting from "unset" means an empty result can only come from next returning nullopt.
    std::optional<std::string> result = "unset";
    std::thread consumer([&] {
        waiting = true;
        result = changes->next();
    });
    while (!waiting) std::this_thread::yield();
    changes->close();
    consumer.join();
    EXPECT_FALSE(result);

    key.set("after close");
    EXPECT_FALSE(changes->poll());
    // After close, next returns at once instead of blocking; a blocking next would hang the test
    // here.
    EXPECT_FALSE(changes->next());
}

TEST_F(DefaultsKeyTest, ADroppedStreamOrObserverIsNoLongerCalled) {
    int calls = 0;
    auto changes = key.changes();
    auto subscription = key.observe([&](const std::string&) { ++calls; });
    key.set("one");
    changes.reset();
    subscription.reset();
    key.set("two");
    // Only "one" reached the observer. Releasing the stream and the subscription before "two" must
    // unregister both.
    EXPECT_EQ(calls, 1);
}

// Pushes with no waiter are queued in order. next returns the first without blocking, poll the
// second, and then poll finds nothing.
TEST(ChangeStream, ValuesWrittenWhileNobodyWaitsAreKeptForTheNextWait) {
    ChangeStream<int> stream;
    stream.push(1);
    stream.push(2);
    EXPECT_EQ(stream.next(), 1);
    EXPECT_EQ(stream.poll(), 2);
    EXPECT_FALSE(stream.poll());
}

}  // namespace
}  // namespace quillop
