#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/run_loop.h"

namespace quillop {

// A run loop on a virtual clock for tests: time moves only when the test advances it.
// Blocks run in order of due time, then of submission. The thread that creates it is the
// main thread.
class VirtualRunLoop final : public RunLoop {
  public:
    VirtualRunLoop();
    ~VirtualRunLoop() override;

    void post(std::function<void()> block) override;
    void postAfter(Seconds delay, std::function<void()> block) override;
    std::shared_ptr<Timer> scheduleRepeating(Seconds interval,
                                             std::function<void()> block) override;
    Seconds now() const override;
    bool isMainThread() const override;

    // Runs every block due up to now + `delta`, moving the clock to each block's due time, and
    // leaves the clock at now + `delta`. Returns the number of blocks run.
    std::size_t advance(Seconds delta);
    // Moves the clock on by `delta` and runs nothing: the main thread was busy meanwhile. What
    // fell due runs at the next advance().
    void elapse(Seconds delta);
    // Runs the blocks that are due now (posted blocks included) without moving the clock.
    std::size_t runUntilIdle();
    // Number of blocks waiting, timers included.
    std::size_t pendingCount() const;

  private:
    struct Entry {
        Seconds due;
        std::uint64_t sequence;
        std::function<void()> block;
    };
    class RepeatingTimer;

    void schedule(Seconds due, std::function<void()> block);
    bool runNextDueBy(Seconds limit);
    void scheduleTick(const std::shared_ptr<RepeatingTimer>& timer);

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t nextSequence_ = 0;
    Seconds now_ = 0;
    std::thread::id mainThread_;
};

}  // namespace quillop
