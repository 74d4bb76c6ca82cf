#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillop {

// Work that must not run on the main thread. Results go back with RunLoop::post.
class BackgroundQueue {
  public:
    virtual ~BackgroundQueue() = default;
    // Submits `work`; blocks submitted together may run at the same time. Safe from any thread.
    virtual void async(std::function<void()> work) = 0;
};

// Production queue: a fixed pool of worker threads.
class ThreadPoolQueue final : public BackgroundQueue {
  public:
    explicit ThreadPoolQueue(unsigned threads = 4);
    ~ThreadPoolQueue() override;  // finishes the submitted work, then joins
    void async(std::function<void()> work) override;

  private:
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Test queue: nothing runs until the test runs it, so overlapping work can be ordered exactly.
class ManualQueue final : public BackgroundQueue {
  public:
    void async(std::function<void()> work) override;
    std::size_t pendingCount() const;
    // Runs the oldest submitted block on the calling thread; false when none is waiting.
    bool runNext();
    // Runs the newest submitted block first (to model a later task finishing before an
    // earlier one); false when none is waiting.
    bool runLast();
    // Runs blocks, including those submitted meanwhile, until none is waiting.
    std::size_t drain();

  private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

}  // namespace quillop
