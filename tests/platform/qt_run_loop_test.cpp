/*
 * Tests QtRunLoop against a real Qt event loop, covering blocks posted from the main thread and
 * from a worker thread, delayed blocks, and repeating timers. A global gtest environment creates
 * one QCoreApplication before the first test and destroys it after the last, so each test can
 * build its own QtRunLoop and an EventLoopRunner that spins a local QEventLoop. Each test posts
 * its blocks first and then calls run. One of the blocks quits the loop, and the guard timer
 * inside run turns a missing quit into a failure instead of a hang.
 */
#include "platform/qt/qt_run_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quillop {
namespace {

// One application object for the whole suite, as in the program.
class QtApplicationEnvironment : public ::testing::Environment {
  public:
    // QCoreApplication keeps a reference to argc and the argv pointers for its whole life, so both
    // are members that outlive application_ rather than locals of SetUp.
    void SetUp() override { application_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { application_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "qt_run_loop";
    // The argv array is null-terminated and points into name_, which the environment object itself
    // owns.
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> application_;
};

[[maybe_unused]] const auto* environment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Runs the event loop until `quit` is called, or fails after a generous guard time.
class EventLoopRunner {
  public:
    void quit() { loop_.quit(); }
    void run() {
        bool timedOut = false;
        // The guard uses loop_ as its context object and quits the loop only if no block has done
        // so within ten seconds; timedOut is a local captured by reference, which holds while exec
        // blocks.
        QTimer::singleShot(10000, &loop_, [&] {
            timedOut = true;
            loop_.quit();
        });
        loop_.exec();
        EXPECT_FALSE(timedOut) << "the event loop never reached its last block";
    }

  private:
    QEventLoop loop_;
};

TEST(QtRunLoop, PostedBlocksRunOnTheMainThreadInOrder) {
    QtRunLoop runLoop;
    EventLoopRunner runner;
    std::vector<std::string> order;
    bool workerBlockOnMain = false;
    // This is posted before the worker starts, so its block is queued ahead of the worker's block.
    runLoop.post([&] { order.push_back("first"); });
    std::thread worker([&] {
        EXPECT_FALSE(runLoop.isMainThread());
        runLoop.post([&] {
            workerBlockOnMain = runLoop.isMainThread();
            order.push_back("from worker");
        });
    });
    // Joining before "last" is posted makes the worker's block sit between "first" and "last" in
    // the queue, which fixes the expected order.
    worker.join();
    runLoop.post([&] {
        order.push_back("last");
        runner.quit();
    });
    EXPECT_TRUE(order.empty()) << "nothing runs before the event loop does";
    runner.run();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "from worker", "last"}));
    EXPECT_TRUE(workerBlockOnMain);
}

TEST(QtRunLoop, DelayedBlocksRunInOrderOfTheirDelays) {
    QtRunLoop runLoop;
    EventLoopRunner runner;
    std::vector<std::string> order;
    bool backgroundBlockOnMain = false;
    // The blocks are posted in the reverse order of their delays, 0.15 first, so the expected
    // order shows that blocks run by due time, not by posting order; the longest delay quits the
    // loop.
    runLoop.postAfter(0.15, [&] {
        order.push_back("0.15");
        runner.quit();
    });
    runLoop.postAfter(0.05, [&] { order.push_back("0.05"); });
    std::thread worker([&] {
        runLoop.postAfter(0.1, [&] {
            backgroundBlockOnMain = runLoop.isMainThread();
            order.push_back("0.1");
        });
    });
    worker.join();
    // Posted last with no delay, yet it is expected to run before all of the delayed blocks.
    runLoop.post([&] { order.push_back("now"); });
    const Seconds start = runLoop.now();
    runner.run();
    EXPECT_EQ(order, (std::vector<std::string>{"now", "0.05", "0.1", "0.15"}));
    EXPECT_TRUE(backgroundBlockOnMain);
    // At least 0.15 seconds pass during run, so now() must move forward.
    EXPECT_GT(runLoop.now(), start);
}

TEST(QtRunLoop, RepeatingTimerTicksUntilInvalidated) {
    QtRunLoop runLoop;
    EventLoopRunner runner;
    int ticks = 0;
    // The handle is declared before it is assigned so the lambda can capture it by reference and
    // invalidate its own timer from inside a tick.
    std::shared_ptr<Timer> timer;
    timer = runLoop.scheduleRepeating(0.01, [&] {
        if (++ticks == 3) {
            timer->invalidate();
            // Still within the same loop run: a later block proves no fourth tick came.
            runLoop.postAfter(0.1, [&] { runner.quit(); });
        }
    });
    EXPECT_TRUE(timer->isValid());
    runner.run();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer->isValid());
    // A second invalidate on a timer that is already invalid is part of what this test exercises.
    timer->invalidate();
}

TEST(QtRunLoop, DroppingTheLastTimerHandleStopsIt) {
    QtRunLoop runLoop;
    EventLoopRunner runner;
    int ticks = 0;
    auto timer = runLoop.scheduleRepeating(0.01, [&] { ++ticks; });
    // The handle is dropped in the first posted block, before the first 0.01-second tick is due,
    // so zero ticks shows that the last handle keeps the timer alive.
    runLoop.post([&] { timer.reset(); });
    runLoop.postAfter(0.1, [&] { runner.quit(); });
    runner.run();
    EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace quillop
