#include "platform/virtual_run_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace quillop {
namespace {

TEST(VirtualRunLoop, RunsByDueTimeThenSubmissionOrder) {
    VirtualRunLoop loop;
    std::vector<std::string> order;
    loop.postAfter(0.5, [&] { order.push_back("b@0.5"); });
    loop.postAfter(0.1, [&] { order.push_back("a@0.1"); });
    loop.post([&] { order.push_back("now-1"); });
    loop.postAfter(0.5, [&] { order.push_back("c@0.5"); });
    loop.post([&] { order.push_back("now-2"); });

    EXPECT_EQ(loop.runUntilIdle(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"now-1", "now-2"}));
    EXPECT_EQ(loop.advance(0.49), 1u);
    EXPECT_EQ(loop.advance(0.01), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"now-1", "now-2", "a@0.1", "b@0.5", "c@0.5"}));
    EXPECT_DOUBLE_EQ(loop.now(), 0.5);
}

TEST(VirtualRunLoop, BlocksPostedWhileRunningRunInTheSameAdvanceWhenDue) {
    VirtualRunLoop loop;
    std::vector<double> times;
    loop.postAfter(0.1, [&] {
        times.push_back(loop.now());
        loop.postAfter(0.1, [&] { times.push_back(loop.now()); });
        loop.postAfter(1.0, [&] { times.push_back(loop.now()); });
    });
    loop.advance(0.5);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_DOUBLE_EQ(times[0], 0.1);
    EXPECT_DOUBLE_EQ(times[1], 0.2);
    EXPECT_EQ(loop.pendingCount(), 1u);
}

TEST(VirtualRunLoop, RepeatingTimerTicksUntilInvalidated) {
    VirtualRunLoop loop;
    int ticks = 0;
    auto timer = loop.scheduleRepeating(0.3, [&] { ++ticks; });
    loop.advance(0.29);
    EXPECT_EQ(ticks, 0);
    loop.advance(0.01);
    EXPECT_EQ(ticks, 1);
    loop.advance(0.9);
    EXPECT_EQ(ticks, 4);
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    loop.advance(3);
    EXPECT_EQ(ticks, 4);
}

TEST(VirtualRunLoop, TimerInvalidatedFromItsOwnBlockStops) {
    VirtualRunLoop loop;
    int ticks = 0;
    std::shared_ptr<Timer> timer;
    timer = loop.scheduleRepeating(1.0, [&] {
        if (++ticks == 2) timer->invalidate();
    });
    loop.advance(10);
    EXPECT_EQ(ticks, 2);
}

TEST(VirtualRunLoop, PostFromAnotherThreadRunsOnTheMainThread) {
    VirtualRunLoop loop;
    bool ranOnMain = false;
    std::thread worker([&] {
        EXPECT_FALSE(loop.isMainThread());
        loop.post([&] { ranOnMain = loop.isMainThread(); });
    });
    worker.join();
    loop.runUntilIdle();
    EXPECT_TRUE(ranOnMain);
}

}  // namespace
}  // namespace quillop
