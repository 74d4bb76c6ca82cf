/*
 * Tests two background queues. ManualQueue stores submitted blocks and runs them only when the
 * test calls runNext (oldest first), runLast (newest first) or drain. ThreadPoolQueue runs blocks
 * on its worker threads, runs blocks concurrently, and finishes all submitted work before its
 * destructor returns.
 */
#include "platform/background_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quillop {
namespace {

TEST(ManualQueue, RunsNothingUntilTheTestRunsIt) {
    ManualQueue queue;
    std::vector<std::string> order;
    queue.async([&] { order.push_back("a"); });
    queue.async([&] { order.push_back("b"); });
    queue.async([&] { order.push_back("c"); });
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(queue.pendingCount(), 3u);

    // runLast takes "c" from the back and runNext takes "a" from the front, leaving only "b"
    // pending.
    EXPECT_TRUE(queue.runLast());
    EXPECT_TRUE(queue.runNext());
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(queue.pendingCount(), 1u);
}

TEST(ManualQueue, DrainRunsWorkSubmittedWhileDraining) {
    ManualQueue queue;
    std::vector<int> order;
    queue.async([&] {
        order.push_back(1);
        queue.async([&] { order.push_back(3); });
    });
    queue.async([&] { order.push_back(2); });
    // drain also runs the block queued by the first block, returning 3. The block is appended
    // behind "2", which gives the order 1, 2, 3.
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // On an empty queue both run calls return false instead of failing.
    EXPECT_FALSE(queue.runNext());
    EXPECT_FALSE(queue.runLast());
}

TEST(ThreadPoolQueue, RunsEveryBlockOffTheSubmittingThreadAndFinishesThemBeforeGoing) {
    std::atomic<int> ran = 0;
    std::atomic<int> onSubmitter = 0;
    const auto submitter = std::this_thread::get_id();
    {
        // The queue is destroyed at the end of this scope before the counts are read. Reaching 500
        // therefore shows that destruction waits for every block.
        ThreadPoolQueue queue(3);
        for (int i = 0; i < 500; ++i) {
            queue.async([&] {
                if (std::this_thread::get_id() == submitter) ++onSubmitter;
                ++ran;
            });
        }
    }
    EXPECT_EQ(ran, 500);
    EXPECT_EQ(onSubmitter, 0);
}

TEST(ThreadPoolQueue, BlocksSubmittedTogetherRunAtTheSameTime) {
    ThreadPoolQueue queue(2);
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    bool bothRanTogether = true;
    // Each block counts itself in and waits up to 20 seconds for the other. If the two blocks ran
    // one after the other, the first would time out and set bothRanTogether to false before the
    // second arrived.
    auto meet = [&] {
        std::unique_lock lock(mutex);
        ++arrived;
        // notify_all wakes both the other block and the test thread waiting below.
        changed.notify_all();
        if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return arrived == 2; })) {
            bothRanTogether = false;
        }
    };
    queue.async(meet);
    queue.async(meet);
    std::unique_lock lock(mutex);
    // The test thread waits with no time limit. Both blocks reach arrived == 2 even in the
    // sequential case, so the wait still ends.
    changed.wait(lock, [&] { return arrived == 2; });
    EXPECT_TRUE(bothRanTogether);
}

}  // namespace
}  // namespace quillop
