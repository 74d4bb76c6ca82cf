#pragma once

#include <functional>
#include <memory>

namespace quillop {

using Seconds = double;

// A repeating timer created by RunLoop::scheduleRepeating.
class Timer {
  public:
    virtual ~Timer() = default;
    // Stops the timer; its block never runs again. Safe to call more than once.
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

// The main thread's run loop: every timer, deferred block and user-interface callback runs on it.
class RunLoop {
  public:
    virtual ~RunLoop() = default;

    // Runs `block` on the main thread after the blocks posted before it. Safe from any thread.
    virtual void post(std::function<void()> block) = 0;
    // Runs `block` on the main thread once `delay` seconds have passed. Safe from any thread.
    virtual void postAfter(Seconds delay, std::function<void()> block) = 0;
    // Runs `block` on the main thread every `interval` seconds until the timer is invalidated.
    // Must be called on the main thread.
    virtual std::shared_ptr<Timer> scheduleRepeating(Seconds interval,
                                                     std::function<void()> block) = 0;
    // Monotonic time in seconds; only differences are meaningful.
    virtual Seconds now() const = 0;
    virtual bool isMainThread() const = 0;
};

}  // namespace quillop
