/*
 * A test run loop whose queue is a vector of entries stamped with a due time and a submission
 * number. Posting appends under the mutex; runNextDueBy() finds the earliest entry by linear scan,
 * moves the clock to it and runs its block with the lock released. Repeating timers re-post one
 * tick at a time through a weak pointer, so dropping or invalidating a timer ends its ticks.
 */
#include "platform/virtual_run_loop.h"

#include <algorithm>
#include <atomic>

namespace quillop {

class VirtualRunLoop::RepeatingTimer final : public Timer {
  public:
    RepeatingTimer(Seconds interval, std::function<void()> block)
        : interval(interval), block(std::move(block)) {}
    void invalidate() override { valid = false; }
    bool isValid() const override { return valid; }

    const Seconds interval;
    const std::function<void()> block;
    std::atomic<bool> valid = true;
};

VirtualRunLoop::VirtualRunLoop() : mainThread_(std::this_thread::get_id()) {}
VirtualRunLoop::~VirtualRunLoop() = default;

void VirtualRunLoop::post(std::function<void()> block) { postAfter(0, std::move(block)); }

void VirtualRunLoop::postAfter(Seconds delay, std::function<void()> block) {
    std::lock_guard lock(mutex_);
    // A negative delay is clamped to zero, so the block runs at the current time, after blocks
    // already due then.
    schedule(now_ + std::max<Seconds>(delay, 0), std::move(block));
}

void VirtualRunLoop::schedule(Seconds due, std::function<void()> block) {
    entries_.push_back({due, nextSequence_++, std::move(block)});
}

std::shared_ptr<Timer> VirtualRunLoop::scheduleRepeating(Seconds interval,
                                                         std::function<void()> block) {
    auto timer = std::make_shared<RepeatingTimer>(interval, std::move(block));
    scheduleTick(timer);
    return timer;
}

void VirtualRunLoop::scheduleTick(const std::shared_ptr<RepeatingTimer>& timer) {
    std::weak_ptr<RepeatingTimer> weak = timer;
    std::lock_guard lock(mutex_);
    // Inside a tick the clock sits at that tick's due time, so ticks stay on their grid: with
    // interval 2 from 0 they fall at 2, 4 and 6, and advance(5) runs the first two.
    schedule(now_ + timer->interval, [this, weak] {
        auto strong = weak.lock();
        // Returning without rescheduling lets the timer's entry leave the queue for good.
        if (!strong || !strong->isValid()) return;
        // Rescheduled before the block runs, so a block that invalidates its own timer stops the
        // next tick, which will find it invalid.
        scheduleTick(strong);
        strong->block();
    });
}

Seconds VirtualRunLoop::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool VirtualRunLoop::isMainThread() const { return std::this_thread::get_id() == mainThread_; }

bool VirtualRunLoop::runNextDueBy(Seconds limit) {
    std::function<void()> block;
    {
        std::lock_guard lock(mutex_);
        auto next = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (next == entries_.end() || next->due > limit) return false;
        // The clock never moves back: a block that fell due during elapse() runs at the current,
        // later time.
        now_ = std::max(now_, next->due);
        block = std::move(next->block);
        entries_.erase(next);
    }
    // Run outside the lock, so the block can post or read now() without deadlocking on the
    // non-recursive mutex.
    block();
    return true;
}

std::size_t VirtualRunLoop::advance(Seconds delta) {
    // The limit is fixed at the start, so blocks posted by running blocks also run in this call
    // when due by the limit.
    const Seconds limit = now() + delta;
    std::size_t count = 0;
    while (runNextDueBy(limit)) ++count;
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, limit);
    return count;
}

void VirtualRunLoop::elapse(Seconds delta) {
    std::lock_guard lock(mutex_);
    now_ += std::max<Seconds>(delta, 0);
}

// Posts made while these blocks run are due at the same time and so run in the same call.
std::size_t VirtualRunLoop::runUntilIdle() { return advance(0); }

std::size_t VirtualRunLoop::pendingCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace quillop
