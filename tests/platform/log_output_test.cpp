/*
 * Tests for the logging and line-output sinks. A Logger tags each message with a subsystem, a
 * category and a level, then passes it to a log back end. The capturing log and capturing output
 * keep entries in memory for inspection, while the system log and standard output write text
 * directly. The tests check call order across loggers, that take() empties the buffer, capture
 * from several threads at once, and the exact text formats.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/output.h"

namespace quillop {
namespace {

// Two loggers share one capturing log, so entries come back in call order whichever logger wrote
// them.
TEST(Log, LoggerWritesItsSubsystemCategoryAndLevel) {
    CapturingLog log;
    Logger monitor(log, "com.quillop.Quillop", "TriggerKeyMonitor");
    Logger login(log, "com.wendlebrook.LaunchAtLogin", "main");
    monitor.info("matched");
    login.error("failed: 3");
    const auto entries = log.take();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].subsystem, "com.quillop.Quillop");
    EXPECT_EQ(entries[0].category, "TriggerKeyMonitor");
    EXPECT_EQ(entries[0].level, LogLevel::info);
    EXPECT_EQ(entries[0].message, "matched");
    EXPECT_EQ(entries[1].subsystem, "com.wendlebrook.LaunchAtLogin");
    EXPECT_EQ(entries[1].category, "main");
    EXPECT_EQ(entries[1].level, LogLevel::error);
    EXPECT_EQ(entries[1].message, "failed: 3");
    // take() hands over the entries and leaves the log empty.
    EXPECT_TRUE(log.entries().empty());
}

TEST(Log, SystemLogFallsBackToStandardErrorWithoutAJournal) {
    // The stderr fallback can only be seen when no journal socket exists, so the test skips on
    // machines that have one.
    if (access("/run/systemd/journal/socket", F_OK) == 0) GTEST_SKIP() << "a journal runs here";
    SystemLog log;
    ::testing::internal::CaptureStderr();
    Logger(log, "sub", "cat").error("it broke");
    // Expected format: the bracketed subsystem and category, the level name, then the message and
    // a newline.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[sub:cat] error: it broke\n");
}

TEST(Output, CapturesLinesFromEveryThreadAndHandsThemOver) {
    CapturingOutput output;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) output.line("line");
        });
    }
    for (auto& thread : threads) thread.join();
    // 4 threads times 100 lines gives 400, so no line is lost when lines are appended at the same
    // time.
    EXPECT_EQ(output.lines().size(), 400u);
    // take() returns everything captured, and the next line starts a fresh list.
    EXPECT_EQ(output.take().size(), 400u);
    output.line("after");
    EXPECT_EQ(output.lines(), std::vector<std::string>{"after"});
}

TEST(Output, StandardOutputWritesOneLinePerCall) {
    StandardOutput output;
    ::testing::internal::CaptureStdout();
    output.line("first");
    // An empty line still produces its newline.
    output.line("");
    output.line("third with ✓");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "first\n\nthird with ✓\n");
}

}  // namespace
}  // namespace quillop
